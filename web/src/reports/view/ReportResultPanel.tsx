/**
 * The shown report's result: its chart and its table (greyed while a new run is under way), or, before a
 * first result, the running notice or the invitation to run it.
 */
import { useMemo } from 'react';
import { LoaderCircle, Play, Table2 } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { EmptyState } from '../../core/ui/EmptyState';
import { cn } from '../../core/ui/cn';
import type { ReportCatalog } from '../model/catalog';
import type { ReportDefinition, SortCriterion } from '../model/definition';
import type { ResultRow } from '../model/types';
import { resolvePeriod, type ReportResult } from '../run/run';
import { ReportChartCard } from './ReportChart';
import { ReportTable } from './ReportTable';
import { buildChartModel, hasChartData } from './chartModel';
import type { PauseDrillTarget } from './tableRules';

export interface ReportResultPanelProps {
  cat: ReportCatalog;
  report: ReportDefinition;
  result: ReportResult | undefined;
  running: boolean;
  lead: SortCriterion | null;
  page: number;
  onSort: (lead: SortCriterion) => void;
  onPage: (page: number) => void;
  onDrill: (result: ReportResult, target: PauseDrillTarget) => void;
  onOpenSession: (row: ResultRow, type: 'chats' | 'bots') => void;
  onOpenRun: (row: ResultRow) => void;
  onRun: () => void;
}

export function ReportResultPanel({
  cat,
  report,
  result,
  running,
  lead,
  page,
  onSort,
  onPage,
  onDrill,
  onOpenSession,
  onOpenRun,
  onRun,
}: ReportResultPanelProps) {
  return (
    <>
      {result ? (
        <div
          className={cn('flex flex-col gap-4', running && 'pointer-events-none opacity-60')}
          data-testid="report-result"
        >
          {running && (
            <div className="flex items-center gap-2 text-[13px] text-fg-3">
              <LoaderCircle size={15} className="animate-spin" aria-hidden="true" />
              Executando…
            </div>
          )}
          <ReportChartSection cat={cat} result={result} />
          <ReportTable
            cat={cat}
            result={result}
            lead={lead}
            onSort={onSort}
            page={page}
            onPage={onPage}
            onDrill={(target) => onDrill(result, target)}
            onOpenSession={(row) => {
              const type = result.report.type;
              if (type === 'chats' || type === 'bots') onOpenSession(row, type);
            }}
            onOpenRun={onOpenRun}
          />
        </div>
      ) : (
        <div className="rounded-xl border border-line bg-surface">
          {running ? (
            <EmptyState
              icon={({ size }) => <LoaderCircle size={size} className="animate-spin text-primary-500" />}
              title="Executando…"
            />
          ) : (
            <EmptyState
              icon={Table2}
              title="Relatório pronto para executar"
              text={`Os dados de ${resolvePeriod(report.period).label.toLowerCase()} aparecem aqui.`}
              action={
                <Button variant="primary" icon={<Play size={15} />} onClick={onRun}>
                  Executar
                </Button>
              }
            />
          )}
        </div>
      )}
    </>
  );
}

export function ReportChartSection({ cat, result }: { cat: ReportCatalog; result: ReportResult }) {
  const model = useMemo(() => (result.data.rows.length ? buildChartModel(cat, result) : null), [cat, result]);
  if (!model || !hasChartData(model)) return null;
  return <ReportChartCard model={model} />;
}
