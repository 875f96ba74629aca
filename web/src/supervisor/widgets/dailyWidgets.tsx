/** How today's calls of the chosen queues spread over the hours, the wait bands and the service level. */
import type { ReactNode } from 'react';
import { ChartColumn, Timer } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import { mixColors } from '../../core/theme/alertColors';
import { useDocumentTheme } from '../../core/theme/useDocumentTheme';
import { goalStatus } from '../alerts/alertStyle';
import { ColumnChart } from '../charts/ColumnChart';
import { LineChart } from '../charts/LineChart';
import { describeSlaFormula, pad2, slaBaseLabel } from '../data/formatters';
import { waitBandLabels } from '../data/labels';
import { finiteOrNaN, slaGoal, widgetQueueNumbers } from '../data/metrics';
import { hourlyCalls, waitBandCounts } from '../data/queueMetrics';
import {
  ANSWERED_COLOR,
  LOST_COLOR,
  TABLE_CELL_CLASS,
  TABLE_HEAD_CLASS,
  formatWidgetCount,
  formatWidgetPercent,
  TABLE_CLASS,
} from './formats';
import type { WidgetProps } from './widgetProps';
import { ChartBox, ChartTableSplit, ServerUpdateNotice, TodayLoading } from './shared';

const head = (label: string, left = false, title?: string) => (
  <th
    scope="col"
    title={title}
    className={cn(TABLE_HEAD_CLASS, left ? 'text-left' : 'text-center')}
    data-clip-check
  >
    {label}
  </th>
);
const share = (part: number, whole: number) => (whole > 0 ? formatWidgetPercent((part * 100) / whole) : '—');

function withFormat(props: WidgetProps, chart: (w: number, h: number) => ReactNode, table: ReactNode) {
  const { widget, width, height } = props;
  if (widget.format === 'table') return table;
  if (widget.format === 'both')
    return <ChartTableSplit width={width} height={height} chart={chart} table={table} />;
  return <ChartBox width={width} height={height} chart={chart} />;
}

export function HourlyWidget(props: WidgetProps) {
  const { widget, data } = props;
  if (data.todayUnavailable) return <ServerUpdateNotice />;
  if (!data.today) return <TodayLoading />;
  const hours = hourlyCalls(data, widgetQueueNumbers(widget, data));
  if (hours.length === 0)
    return <EmptyState compact icon={ChartColumn} title="Nenhuma chamada hoje" className="h-full" />;
  const chart = (w: number, h: number) => (
    <LineChart
      cats={hours.map((r) => ({
        label: `${r.hour}h`,
        title: `${pad2(r.hour)}:00 às ${pad2(r.hour + 1)}:00`,
        values: [r.answered, r.lost],
        foot: `Recebidas ${r.received}`,
      }))}
      series={[
        { label: 'Atendidas', color: ANSWERED_COLOR },
        { label: 'Não atendidas', color: LOST_COLOR },
      ]}
      width={w}
      height={h}
      fmt={formatWidgetCount}
    />
  );
  const table = (
    <table className={TABLE_CLASS}>
      <thead>
        <tr>
          {head('Hora', true)}
          {head('Recebidas')}
          {head('Atendidas')}
          {head('Não atendidas')}
          {head('Taxa de atendimento', false, 'Atendidas ÷ recebidas')}
        </tr>
      </thead>
      <tbody>
        {[...hours].reverse().map((r) => (
          <tr key={r.hour} data-hour={r.hour}>
            <td className={cn(TABLE_CELL_CLASS, 'text-left font-semibold')}>{pad2(r.hour)}:00</td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center')}>{formatWidgetCount(r.received)}</td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center')}>{formatWidgetCount(r.answered)}</td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center', r.lost === 0 && 'text-fg-3')}>
              {formatWidgetCount(r.lost)}
            </td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center')}>{share(r.answered, r.received)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
  return withFormat(props, chart, table);
}

export function WaitBandsWidget(props: WidgetProps) {
  const { widget, data } = props;
  if (data.todayUnavailable) return <ServerUpdateNotice />;
  if (!data.today) return <TodayLoading />;
  const bands = waitBandCounts(data, widgetQueueNumbers(widget, data));
  if (!bands) return <ServerUpdateNotice />;
  const labels = waitBandLabels(bands.limits);
  const answered = bands.answered.reduce((a, b) => a + b, 0);
  const abandoned = bands.abandoned.reduce((a, b) => a + b, 0);
  if (answered + abandoned === 0)
    return <EmptyState compact icon={Timer} title="Nenhuma chamada hoje" className="h-full" />;
  const chart = (w: number, h: number) => (
    <ColumnChart
      cats={labels.map((label, i) => ({
        label,
        title: `Espera ${label}`,
        values: [bands.answered[i], bands.abandoned[i]],
      }))}
      series={[
        { label: 'Atendidas', color: ANSWERED_COLOR },
        { label: 'Abandonadas', color: LOST_COLOR },
      ]}
      width={w}
      height={h}
      fmt={formatWidgetCount}
      totalLabel="Na faixa"
    />
  );
  const table = (
    <table className={TABLE_CLASS}>
      <thead>
        <tr>
          {head('Espera', true)}
          {head('Atendidas')}
          {head('% das atendidas', false, 'Parte das atendidas de hoje que esperou esse tempo')}
          {head('Abandonadas')}
          {head('% das abandonadas', false, 'Parte das abandonadas de hoje que desistiu depois desse tempo')}
        </tr>
      </thead>
      <tbody>
        {labels.map((label, i) => (
          <tr key={label}>
            <td className={cn(TABLE_CELL_CLASS, 'text-left font-semibold')}>{label}</td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center', bands.answered[i] === 0 && 'text-fg-3')}>
              {formatWidgetCount(bands.answered[i])}
            </td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center')}>{share(bands.answered[i], answered)}</td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center', bands.abandoned[i] === 0 && 'text-fg-3')}>
              {formatWidgetCount(bands.abandoned[i])}
            </td>
            <td className={cn(TABLE_CELL_CLASS, 'text-center')}>{share(bands.abandoned[i], abandoned)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
  return withFormat(props, chart, table);
}

/** A CSS colour as the document resolves it, for mixing in code (the web view has no color-mix()). */
function resolveColor(value: string): string {
  const m = /^var\((--[\w-]+)\)$/.exec(value.trim());
  if (!m || typeof document === 'undefined') return value;
  return getComputedStyle(document.documentElement).getPropertyValue(m[1]).trim() || value;
}

/** The track of a service-level bar: 18 % of the status colour in the surface colour. */
export function trackTint(statusColor: string): string {
  const mixed = mixColors(resolveColor(statusColor), resolveColor('var(--c-surface)'), 0.18);
  return mixed ?? 'rgb(var(--c-surface-3))';
}

/** Narrower than this, a queue's line keeps its figure and status icon and gives its status words to the tooltip. */
const SERVICE_WORDS_MIN_WIDTH = 360;

export function ServiceLevelWidget({ widget, data, width }: WidgetProps) {
  // The tracks' tints are mixed from the theme's colours when drawn: a theme change must draw them again,
  // also while no figure moves, once the document has the new theme's colours.
  useDocumentTheme();
  if (data.todayUnavailable) return <ServerUpdateNotice />;
  if (!data.today) return <TodayLoading />;
  const set = widgetQueueNumbers(widget, data);
  const goal = slaGoal(data);
  const formula = data.sla ? describeSlaFormula(data.sla) : 'atendidas dentro do prazo de cada fila';
  const rows = (data.today.queues ?? [])
    .filter((q) => set.includes(String(q.queue_number)))
    .map((q) => {
      const pct = finiteOrNaN(q.sl_pct);
      const level = pct >= 0 ? pct : NaN;
      const base = q.sl_base !== undefined ? finiteOrNaN(q.sl_base) : finiteOrNaN(q.answered);
      return {
        key: String(q.queue_number),
        name: (typeof q.queue_name === 'string' && q.queue_name) || String(q.queue_number),
        inSla: finiteOrNaN(q.answered_in_sla),
        base,
        level,
        status: goalStatus(level, goal),
      };
    });
  const words = width >= SERVICE_WORDS_MIN_WIDTH;
  if (widget.format === 'table') {
    return (
      <table className={TABLE_CLASS}>
        <thead>
          <tr>
            {head('Fila', true)}
            {head('No prazo')}
            {head(slaBaseLabel(data.sla ?? null), false, formula)}
            {head('Nível de serviço', false, formula)}
            {head('Situação', true)}
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.key}>
              <td className={cn(TABLE_CELL_CLASS, 'text-left font-semibold')}>{r.name}</td>
              <td className={cn(TABLE_CELL_CLASS, 'text-center')}>{formatWidgetCount(r.inSla)}</td>
              <td className={cn(TABLE_CELL_CLASS, 'text-center')}>{formatWidgetCount(r.base)}</td>
              <td className={cn(TABLE_CELL_CLASS, 'text-center font-semibold')}>
                {formatWidgetPercent(r.level)}
              </td>
              <td className={cn(TABLE_CELL_CLASS, 'text-left')}>
                <span className="inline-flex items-center gap-1 rounded-full bg-surface-2 px-2 py-0.5 text-[12px]">
                  <r.status.Icon size={13} aria-hidden="true" style={{ color: r.status.color }} />
                  {r.status.label}
                </span>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  }
  return (
    <div className="flex flex-col gap-3 p-3">
      <div
        className="grid items-center gap-x-3 gap-y-3"
        // The name keeps a few letters and the bar some length whatever the card's width.
        style={{ gridTemplateColumns: 'minmax(min(4.5em, 30%), 140px) minmax(32px, 1fr) auto' }}
      >
        {rows.map((r) => {
          const rounded = Number.isFinite(r.level) ? Math.round(r.level) : 0;
          return (
            <div key={r.key} className="contents" data-queue={r.key}>
              <span className="truncate text-[12.5px]" title={r.name}>
                {r.name}
              </span>
              <div
                role="meter"
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={rounded}
                aria-label={`${r.name}: ${formatWidgetPercent(r.level)}`}
                title={`${formatWidgetCount(r.inSla)} de ${formatWidgetCount(r.base)} no prazo`}
                className="relative h-2.5 rounded-full"
                style={{ background: trackTint(r.status.color) }}
              >
                <div
                  data-fill
                  className="h-full rounded-full"
                  style={{
                    width: `${Number.isFinite(r.level) ? Math.min(100, Math.max(0, r.level)) : 0}%`,
                    background: r.status.color,
                  }}
                />
                <span
                  aria-hidden="true"
                  className="absolute -bottom-1 -top-1 w-0.5 bg-fg-2"
                  style={{ left: `${Math.min(100, goal)}%` }}
                />
              </div>
              <span
                className="flex items-center gap-1.5 whitespace-nowrap text-[12.5px]"
                title={words ? undefined : r.status.label}
              >
                <b>{formatWidgetPercent(r.level)}</b>
                <r.status.Icon size={13} aria-hidden="true" style={{ color: r.status.color }} />
                {words ? r.status.label : <span className="sr-only">{r.status.label}</span>}
              </span>
            </div>
          );
        })}
      </div>
      <div className="flex items-center gap-2 text-[11.5px] text-fg-3">
        <span aria-hidden="true" className="inline-block h-3 w-0.5 bg-fg-2" />
        Meta de {goal}% · {formula}
      </div>
    </div>
  );
}
