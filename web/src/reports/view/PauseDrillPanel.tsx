import { Coffee, Plus, X } from 'lucide-react';
import { useRef } from 'react';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import {
  formatCount,
  formatDayWeekday,
  formatDurationOrDash,
  timePart,
} from '../../supervisor/data/formatters';
import type { ReportDefinition } from '../model/definition';
import type { ReportResult } from '../run/run';
import { pauseDrillReport, pauseDrillView } from './pauseDrill';
import type { PauseDrillTarget } from './tableRules';
import { useTopmostEscape } from '../../core/ui/useTopmostEscape';
import { useDialogFocus } from '../../core/ui/useDialogFocus';

export interface PauseDrillPanelProps {
  result: ReportResult;
  target: PauseDrillTarget;
  onClose: () => void;
  onSaveAsReport: (definition: ReportDefinition) => void;
}

export function PauseDrillPanel({ result, target, onClose, onSaveAsReport }: PauseDrillPanelProps) {
  const view = pauseDrillView(result, target);
  // The panel's Escape reaches no other handler of the page.
  useTopmostEscape(onClose);
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);

  const total = view.pauses.reduce((a, p) => a + (Number(p.duration_sec) || 0), 0);
  const longest = view.pauses.length ? Math.max(...view.pauses.map((p) => Number(p.duration_sec) || 0)) : NaN;
  const titleId = 'pause-drill-title';
  const tiles: [string, string][] = [
    ['Pausas', formatCount(view.pauses.length)],
    ['Tempo em pausa', formatDurationOrDash(total)],
    ['Maior pausa', formatDurationOrDash(longest)],
  ];
  return (
    <>
      <div className="fixed inset-0 z-40 bg-black/10 dark:bg-black/30" aria-hidden="true" onClick={onClose} />
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="fixed inset-y-0 right-0 z-50 flex w-[520px] max-w-full flex-col border-l border-line bg-surface shadow-xl"
      >
        <div className="flex items-start gap-3 px-5 pb-3 pt-4">
          <div className="min-w-0 flex-1">
            <div id={titleId} className="truncate text-[15px] font-semibold">
              {view.title}
            </div>
            <div className="text-[12.5px] text-fg-3">{view.subtitle}</div>
          </div>
          <IconButton size={30} title="Fechar" aria-label="Fechar" data-dialog-close onClick={onClose}>
            <X size={16} />
          </IconButton>
        </div>
        <div className="grid grid-cols-3 gap-2 px-5 pb-3">
          {tiles.map(([label, value]) => (
            <div key={label} className="rounded-lg border border-line bg-surface-2 px-3 py-2">
              <div className="text-[11px] text-fg-3">{label}</div>
              <div className="text-[17px] font-semibold tabular-nums">{value}</div>
            </div>
          ))}
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto border-t border-line">
          {view.pauses.length === 0 ? (
            <EmptyState icon={Coffee} title="Nenhuma pausa neste período" />
          ) : (
            <table className="w-full text-[13px]">
              <thead>
                <tr className="bg-surface-2 text-left text-[11px] font-semibold text-fg-3">
                  {!view.oneDay && <th className="px-3 py-2 pl-5">Dia</th>}
                  {view.agentColumn && <th className="px-3 py-2">Agente</th>}
                  <th className="px-3 py-2">Início</th>
                  <th className="px-3 py-2">Fim</th>
                  <th className="px-3 py-2 text-right">Duração</th>
                  {view.reasonColumn && <th className="px-3 py-2 pr-5">Motivo</th>}
                </tr>
              </thead>
              <tbody>
                {view.pauses.map((p, i) => (
                  <tr key={i} className="border-t border-line hover:bg-hover">
                    {!view.oneDay && <td className="px-3 py-2 pl-5">{formatDayWeekday(p.day ?? '')}</td>}
                    {view.agentColumn && (
                      <td className="px-3 py-2">{p.agent_name || `Agente ${p.agent_number ?? ''}`}</td>
                    )}
                    <td className="px-3 py-2 font-mono tabular-nums">{timePart(p.start ?? '')}</td>
                    <td className="px-3 py-2 font-mono tabular-nums">
                      {typeof p.end === 'string' ? timePart(p.end) : <Chip tone="info">em andamento</Chip>}
                    </td>
                    <td className="px-3 py-2 text-right font-mono tabular-nums">
                      {formatDurationOrDash(p.duration_sec)}
                    </td>
                    {view.reasonColumn && <td className="px-3 py-2 pr-5">{p.reason}</td>}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
        <div className="flex h-14 items-center justify-end gap-2 border-t border-line px-5">
          <Button
            size="sm"
            icon={<Plus size={14} />}
            onClick={() => onSaveAsReport(pauseDrillReport(result, target))}
          >
            Salvar como relatório
          </Button>
          <Button size="sm" variant="primary" onClick={onClose}>
            Fechar
          </Button>
        </div>
      </div>
    </>
  );
}
