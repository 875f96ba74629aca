/**
 * The page's list of saved reports, grouped by type: each with its period, what its rows are, whether it
 * has a chart, when it last ran here, and a mark when it is sent by e-mail.
 */
import { CalendarClock, Plus } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { pad2 } from '../../supervisor/data/formatters';
import type { ReportDefinition } from '../model/definition';
import { PERIOD_LABELS } from '../model/labels';
import { REPORT_TYPES, REPORT_TYPE_ORDER, describeRows } from '../model/types';
import type { ReportResult } from '../run/run';
import { scheduleSummaryText, type ReportSchedule } from '../schedule/scheduleModel';
import { typeIcon } from './ReportFacts';
import { resultKey } from './pageModel';

const clockText = (d: Date) => `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;

export interface SavedReportListProps {
  reports: ReportDefinition[];
  results: Record<string, ReportResult>;
  schedules: Record<number, ReportSchedule>;
  /** The report shown, marked as the current one; null while a draft is. */
  currentId: number | null;
  /** Its width and whether it is hidden, which the page's layout decides. */
  className?: string;
  onSelect: (report: ReportDefinition) => void;
  onNew: () => void;
}

export function SavedReportList({
  reports,
  results,
  schedules,
  currentId,
  className,
  onSelect,
  onNew,
}: SavedReportListProps) {
  return (
    <aside className={cn('flex min-h-0 shrink-0 flex-col bg-surface', className)}>
      <div className="flex h-14 shrink-0 items-center justify-between border-b border-line px-4">
        <h2 className="text-[14px] font-semibold text-fg">Meus relatórios</h2>
        <Button size="sm" variant="primary" icon={<Plus size={14} />} onClick={onNew}>
          Novo
        </Button>
      </div>
      <nav aria-label="Relatórios salvos" className="min-h-0 flex-1 overflow-y-auto px-2 py-2">
        {reports.length === 0 ? (
          <p className="px-2 py-3 text-[12.5px] text-fg-3">Nenhum relatório salvo. Crie um em “Novo”.</p>
        ) : (
          REPORT_TYPE_ORDER.filter((type) => reports.some((r) => r.type === type)).map((type) => {
            const Icon = typeIcon(type);
            return (
              <div key={type} className="mb-2" data-testid={`report-group-${type}`}>
                <div className="flex items-center gap-1.5 px-2 pb-1 pt-2 text-[11px] font-semibold uppercase tracking-wide text-fg-3">
                  <Icon size={12} aria-hidden="true" />
                  {REPORT_TYPES[type].label}
                </div>
                {reports
                  .filter((r) => r.type === type)
                  .map((r) => {
                    const current = r.id === currentId;
                    const held = results[resultKey(r)];
                    const sch = schedules[r.id];
                    const line = [
                      PERIOD_LABELS[r.period.kind],
                      describeRows(r.type, r.rowsBy),
                      r.chart.kind !== 'none' ? 'com gráfico' : '',
                      held ? `executado ${clockText(held.ranAt)}` : '',
                    ]
                      .filter((p) => p)
                      .join(' · ');
                    return (
                      <button
                        key={r.id}
                        type="button"
                        aria-current={current ? 'true' : undefined}
                        onClick={() => onSelect(r)}
                        className={cn(
                          'flex w-full flex-col rounded-lg px-2 py-1.5 text-left hover:bg-hover',
                          current && 'bg-selected',
                        )}
                      >
                        <span className="flex w-full items-center gap-1.5">
                          <span
                            className={cn(
                              'min-w-0 flex-1 truncate text-[13px] font-medium',
                              current ? 'text-primary-600 dark:text-primary-300' : 'text-fg',
                            )}
                          >
                            {r.name}
                          </span>
                          {sch && (
                            <span title={`Enviado ${scheduleSummaryText(sch)}`} className="shrink-0">
                              <CalendarClock
                                size={13}
                                aria-label={`Enviado ${scheduleSummaryText(sch)}`}
                                className={
                                  sch.enabled && !sch.paused_by_admin ? 'text-primary-500' : 'text-fg-3'
                                }
                              />
                            </span>
                          )}
                        </span>
                        <span
                          className={cn('w-full truncate text-[11.5px]', current ? 'text-fg-2' : 'text-fg-3')}
                          title={line}
                        >
                          {line}
                        </span>
                      </button>
                    );
                  })}
              </div>
            );
          })
        )}
      </nav>
    </aside>
  );
}
