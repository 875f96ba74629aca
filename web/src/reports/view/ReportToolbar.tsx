/**
 * The shown report's title and what can be done with it: run it again, edit, duplicate, send by e-mail,
 * export and delete; for a draft's preview, back to editing or save. Beside it, the line of its e-mail
 * schedule and the question before it is deleted.
 */
import { CalendarClock, Copy, Pencil, Play, Plus, Trash2 } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import type { ReportDefinition } from '../model/definition';
import { recipientsText, scheduleSummaryText, type ReportSchedule } from '../schedule/scheduleModel';
import { ExportMenu, type ExportMenuProps } from './DuplicateReportDialog';

export interface ReportToolbarProps {
  report: ReportDefinition;
  /** A draft's preview, not a saved report. */
  preview: boolean;
  saving: boolean;
  running: boolean;
  /** It has a result here already. */
  ran: boolean;
  scheduled: boolean;
  canSchedule: boolean;
  exportMenu: ExportMenuProps;
  onEditAgain: () => void;
  onSave: () => void;
  onRun: () => void;
  onEdit: () => void;
  onDuplicate: () => void;
  onSchedule: () => void;
  onDelete: () => void;
}

export function ReportToolbar({
  report,
  preview,
  saving,
  running,
  ran,
  scheduled,
  canSchedule,
  exportMenu,
  onEditAgain,
  onSave,
  onRun,
  onEdit,
  onDuplicate,
  onSchedule,
  onDelete,
}: ReportToolbarProps) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <h1 className="mr-auto min-w-0 truncate text-[18px] font-semibold text-fg">
        {report.name || 'Relatório sem nome'}
      </h1>
      {preview ? (
        <>
          <Button icon={<Pencil size={15} />} onClick={onEditAgain}>
            Voltar a editar
          </Button>
          <Button variant="primary" icon={<Plus size={15} />} loading={saving} onClick={onSave}>
            Salvar relatório
          </Button>
        </>
      ) : (
        <>
          <Button variant="primary" icon={<Play size={15} />} disabled={running} onClick={onRun}>
            {ran ? 'Executar de novo' : 'Executar'}
          </Button>
          <Button icon={<Pencil size={15} />} onClick={onEdit}>
            Editar
          </Button>
          <Button icon={<Copy size={15} />} onClick={onDuplicate}>
            Duplicar
          </Button>
          {canSchedule && (
            <Button icon={<CalendarClock size={15} />} onClick={onSchedule}>
              {scheduled ? 'Envio por e-mail' : 'Enviar por e-mail'}
            </Button>
          )}
          <ExportMenu {...exportMenu} />
          <IconButton
            size={36}
            tone="danger"
            aria-label="Excluir relatório"
            title="Excluir relatório"
            onClick={onDelete}
          >
            <Trash2 size={16} />
          </IconButton>
        </>
      )}
    </div>
  );
}

/** The line that tells where and when a report is sent; a button to its schedule where the user may change it. */
export function ScheduleLine({ schedule, onOpen }: { schedule: ReportSchedule; onOpen?: () => void }) {
  return (
    <button
      type="button"
      title={onOpen ? 'Ver ou mudar o envio por e-mail' : undefined}
      onClick={() => onOpen?.()}
      className="flex w-fit items-center gap-1.5 text-[12.5px] text-primary-600 hover:underline dark:text-primary-300"
      data-testid="schedule-line"
    >
      <CalendarClock size={14} aria-hidden="true" />
      Enviado {scheduleSummaryText(schedule)} para {recipientsText(schedule.recipients)}
    </button>
  );
}

export interface DeleteConfirmProps {
  name: string;
  deleting: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

export function DeleteConfirm({ name, deleting, onCancel, onConfirm }: DeleteConfirmProps) {
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-lg bg-danger-soft px-3 py-2 text-[13px] text-fg">
      <span className="mr-auto">Excluir “{name}”? Esta ação não pode ser desfeita.</span>
      <Button size="sm" variant="ghost" onClick={onCancel}>
        Cancelar
      </Button>
      <Button size="sm" variant="danger" icon={<Trash2 size={14} />} loading={deleting} onClick={onConfirm}>
        Excluir
      </Button>
    </div>
  );
}
