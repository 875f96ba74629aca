/**
 * The call queues live: key figures as tiles, and each queue as a row, bar or card. The calls waiting are
 * in callersWidget.
 */
import { memo, useEffect, useState, type ReactElement } from 'react';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { useSessionStore } from '../../session/sessionStore';
import { IconButton } from '../../core/ui/IconButton';
import { evaluateAlerts, strongestAlert, type AlertHit } from '../alerts/alertRules';
import {
  AlertPill,
  ServiceLevelPill,
  alertBlinkClass,
  alertInk,
  alertStyle,
  goalStatus,
} from '../alerts/alertStyle';
import { HBarChart } from '../charts/HBarChart';
import type { BarRow, ChartSeries } from '../charts/types';
import { CALL_KPI_BY_KEY, DEFAULT_KPI_METRICS } from '../catalogues/metrics';
import { slaGoal, widgetQueueNumbers, widgetQueuesTitle } from '../data/metrics';
import { queueMetrics, type QueueMetrics } from '../data/queueMetrics';
import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';
import {
  ANSWERED_COLOR,
  LOST_COLOR,
  TABLE_CELL_CLASS,
  formatCallMetric,
  formatWidgetCount,
  formatWidgetDuration,
  formatWidgetPercent,
  metricAllowed,
  sortRows,
  TABLE_CLASS,
} from './formats';
import type { WidgetProps } from './widgetProps';
import { ChartBox, ChartTableSplit, KpiTileGrid, SortableHeader, sameHit, queueTableColumns } from './shared';

export const KPI_ROTATE_MS = 8_000;

export const queueName = (data: DashboardData, q: string) => data.queueNames[q] || q;

export function kpiKeys(widget: Widget, data: DashboardData): string[] {
  const keys = Array.isArray(widget.metrics) && widget.metrics.length ? widget.metrics : DEFAULT_KPI_METRICS;
  return keys.filter((k) => metricAllowed(data, CALL_KPI_BY_KEY[k]));
}

export function KpisWidget({ widget, data, width, height }: WidgetProps) {
  const set = widgetQueueNumbers(widget, data);
  const keys = kpiKeys(widget, data);
  const goal = slaGoal(data);
  const rotating = widget.rotate === true && set.length > 1;
  const [counter, setCounter] = useState(0);
  useEffect(() => {
    if (!rotating) return;
    const timer = setInterval(() => setCounter((c) => c + 1), KPI_ROTATE_MS);
    return () => clearInterval(timer);
  }, [rotating]);

  if (!rotating) {
    return (
      <KpiTileGrid
        widget={widget}
        values={queueMetrics(data, set)}
        keys={keys}
        width={width}
        height={height}
        goal={goal}
      />
    );
  }
  const pages = [
    { title: widgetQueuesTitle(widget, data), queues: set },
    ...set.map((q) => ({ title: queueName(data, q), queues: [q] })),
  ];
  const page = ((counter % pages.length) + pages.length) % pages.length;
  const current = pages[page];
  return (
    <div>
      <div className="flex h-10 items-center gap-2 px-3">
        <IconButton size={28} title="Anterior" aria-label="Anterior" onClick={() => setCounter((c) => c - 1)}>
          <ChevronLeft size={16} />
        </IconButton>
        <span className="min-w-0 flex-1 truncate text-[13px] font-semibold" data-testid="kpi-page-title">
          {current.title}
        </span>
        <IconButton size={28} title="Próxima" aria-label="Próxima" onClick={() => setCounter((c) => c + 1)}>
          <ChevronRight size={16} />
        </IconButton>
        <span className="flex gap-1" aria-hidden="true">
          {pages.map((p, i) => (
            <span
              key={p.title + i}
              className={cn('h-1.5 w-1.5 rounded-full', i === page ? 'bg-primary-500' : 'bg-line-strong')}
            />
          ))}
        </span>
      </div>
      <KpiTileGrid
        widget={widget}
        values={queueMetrics(data, current.queues)}
        keys={keys}
        width={width}
        height={height}
        goal={goal}
        reserveTop={40}
      />
    </div>
  );
}

interface MetricCellProps {
  widget: Widget;
  k: string;
  value: number;
  goal: number;
  bold?: boolean;
  /** Alerted cells take their colours from the theme when drawn, so a theme change must draw them again. */
  theme: string;
}

const METRIC_CELL_CLASSES = [false, true].map((mono) =>
  [false, true].map((bold) =>
    cn(TABLE_CELL_CLASS, 'text-center', mono && 'font-mono', bold && 'font-semibold'),
  ),
);
const metricCellClass = (mono: boolean, bold: boolean) => METRIC_CELL_CLASSES[+mono][+bold];

function MetricCellView({ widget, k, value, goal, bold }: MetricCellProps) {
  const hit = evaluateAlerts(widget, k, value);
  const def = CALL_KPI_BY_KEY[k];
  const text = formatCallMetric(k, value);
  return (
    <td className={metricCellClass(def.kind === 'duration', bold === true)}>
      {hit ? (
        <AlertPill hit={hit}>{text}</AlertPill>
      ) : k === 'sl' && Number.isFinite(value) ? (
        <ServiceLevelPill v={value} goal={goal} />
      ) : (
        text
      )}
    </td>
  );
}

/**
 * Whether a queue figure reads the same at two values: its text, its alert and, for the service level, its
 * place against the goal. Averages and shares move with every answered call while their rounded text stays.
 */
function showsSame(widget: Widget, k: string, a: number, b: number, goal: number): boolean {
  if (Object.is(a, b)) return true;
  if (formatCallMetric(k, a) !== formatCallMetric(k, b)) return false;
  if (k === 'waiting' && a > 0 !== b > 0) return false;
  if (!sameHit(evaluateAlerts(widget, k, a), evaluateAlerts(widget, k, b))) return false;
  return k !== 'sl' || goalStatus(a, goal).label === goalStatus(b, goal).label;
}

// Most queue figures read the same from one feed second to the next; a cell draws only when what it shows
// can differ (its text, the card's rules, the goal, the theme).
const MetricCell = memo(
  MetricCellView,
  (a, b) =>
    a.widget === b.widget &&
    a.k === b.k &&
    a.goal === b.goal &&
    a.bold === b.bold &&
    a.theme === b.theme &&
    showsSame(a.widget, a.k, a.value, b.value, a.goal),
);

const NAME_CELL_CLASS = cn(TABLE_CELL_CLASS, 'text-left');

const sameKeys = (a: readonly string[], b: readonly string[]) =>
  a === b || (a.length === b.length && a.every((k, i) => k === b[i]));

const figureOf = (m: QueueMetrics, k: string) => (m as unknown as Record<string, number>)[k];

function QueueNameCellView({ q, name }: { q: string; name: string }) {
  return (
    <td className={NAME_CELL_CLASS}>
      <span className="font-semibold">{name}</span>{' '}
      <span className="font-mono text-[11px] text-fg-3">{q}</span>
    </td>
  );
}

const QueueNameCell = memo(QueueNameCellView);

interface QueueTableRowProps {
  widget: Widget;
  columns: readonly string[];
  /** The queue's number, or null for the row of all the card's queues. */
  q: string | null;
  name: string;
  m: QueueMetrics;
  goal: number;
  theme: string;
}

function sameQueueRow(a: QueueTableRowProps, b: QueueTableRowProps): boolean {
  return (
    a.widget === b.widget &&
    a.q === b.q &&
    a.name === b.name &&
    a.goal === b.goal &&
    a.theme === b.theme &&
    sameKeys(a.columns, b.columns) &&
    (a.m === b.m ||
      a.columns.every((k) => showsSame(a.widget, k, figureOf(a.m, k), figureOf(b.m, k), a.goal)))
  );
}

function QueueTableRowView({ widget, columns, q, name, m, goal, theme }: QueueTableRowProps) {
  // One flat list of cells: a nested list would add a fragment to every row React walks.
  const cells: ReactElement[] = [
    q == null ? (
      <td key="" className={NAME_CELL_CLASS}>
        {name}
      </td>
    ) : (
      <QueueNameCell key="" q={q} name={name} />
    ),
  ];
  for (const k of columns) {
    const value = figureOf(m, k);
    cells.push(
      <MetricCell
        key={k}
        widget={widget}
        k={k}
        value={value}
        goal={goal}
        bold={q != null && k === 'waiting' && value > 0}
        theme={theme}
      />,
    );
  }
  return q == null ? (
    <tr className="bg-selected font-semibold" data-row="total">
      {cells}
    </tr>
  ) : (
    <tr data-row={q}>{cells}</tr>
  );
}

const QueueTableRow = memo(QueueTableRowView, sameQueueRow);

interface QueueTableHeadProps {
  widget: Widget;
  columns: readonly string[];
  onChange: WidgetProps['onChange'];
}

// The headers change only with the card's sort, columns or edit callback, not with the feed.
function QueueTableHeadView({ widget, columns, onChange }: QueueTableHeadProps) {
  return (
    <thead>
      <tr>
        <SortableHeader label="Fila" colKey="name" left defaultDir={1} widget={widget} onChange={onChange} />
        {columns.map((k) => (
          <SortableHeader
            key={k}
            label={CALL_KPI_BY_KEY[k].label}
            title={CALL_KPI_BY_KEY[k].long}
            colKey={k}
            widget={widget}
            onChange={onChange}
          />
        ))}
      </tr>
    </thead>
  );
}

const QueueTableHead = memo(
  QueueTableHeadView,
  (a, b) => a.widget === b.widget && a.onChange === b.onChange && sameKeys(a.columns, b.columns),
);

interface QueueRow {
  q: string;
  name: string;
  m: QueueMetrics;
}

export function QueueTable({ widget, data, onChange }: Pick<WidgetProps, 'widget' | 'data' | 'onChange'>) {
  const theme = useSessionStore((s) => s.theme);
  const set = widgetQueueNumbers(widget, data);
  const columns = queueTableColumns(widget, data);
  const goal = slaGoal(data);
  const rows: QueueRow[] = set.map((q) => ({ q, name: queueName(data, q), m: queueMetrics(data, [q]) }));
  const sorted = sortRows(rows, widget.sort, (r, key) => (key === 'name' ? r.name : figureOf(r.m, key)));
  const total = set.length > 1 ? queueMetrics(data, set) : null;
  const row = { widget, columns, goal, theme };
  return (
    <table className={TABLE_CLASS}>
      <QueueTableHead widget={widget} columns={columns} onChange={onChange} />
      <tbody>
        {total && <QueueTableRow {...row} q={null} name="Todas as filas" m={total} />}
        {sorted.map((r) => (
          <QueueTableRow key={r.q} {...row} q={r.q} name={r.name} m={r.m} />
        ))}
      </tbody>
    </table>
  );
}

function QueueCards({ widget, data }: Pick<WidgetProps, 'widget' | 'data'>) {
  const set = widgetQueueNumbers(widget, data);
  const figures = queueTableColumns(widget, data).filter((k) => k !== 'waiting' && k !== 'inService');
  const goal = slaGoal(data);
  return (
    <div className="grid gap-3 p-3" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(230px, 1fr))' }}>
      {set.map((q) => {
        const m = queueMetrics(data, [q]);
        const rec = m as unknown as Record<string, number>;
        const waitingHit = evaluateAlerts(widget, 'waiting', m.waiting);
        const serviceHit = evaluateAlerts(widget, 'inService', m.inService);
        const figureHits = figures.map((k) => evaluateAlerts(widget, k, rec[k]));
        const strongest = strongestAlert([waitingHit, serviceHit, ...figureHits]);
        const inkOf = (hit: AlertHit | null) => (hit ? alertInk(hit) : undefined);
        return (
          <div
            key={q}
            title={strongest?.title}
            className={cn('rounded-lg border border-line bg-surface-2 p-3', alertBlinkClass(strongest))}
            style={strongest ? alertStyle(strongest) : undefined}
          >
            <div className="truncate">
              <span className="font-semibold">{queueName(data, q)}</span>{' '}
              <span className="font-mono text-[11px] text-fg-3">{q}</span>
            </div>
            <div className="mt-2 flex items-end gap-4">
              <div style={{ color: inkOf(waitingHit) }}>
                <div className="text-[32px] font-semibold leading-none tabular-nums">
                  {formatWidgetCount(m.waiting)}
                </div>
                <div className="text-[11.5px] text-fg-3">esperando</div>
              </div>
              <div style={{ color: inkOf(serviceHit) }}>
                <div className="text-[20px] font-semibold leading-none tabular-nums">
                  {formatWidgetCount(m.inService)}
                </div>
                <div className="text-[11.5px] text-fg-3">em atendimento</div>
              </div>
            </div>
            {figures.length > 0 && (
              <div className="mt-3 grid grid-cols-3 gap-2 border-t border-line pt-2">
                {figures.map((k, i) => {
                  const hit = figureHits[i];
                  const status =
                    !hit && k === 'sl' && Number.isFinite(rec[k]) ? goalStatus(rec[k], goal) : null;
                  const Icon = hit ? hit.color.Icon : status?.Icon;
                  return (
                    <div key={k} title={hit?.title ?? CALL_KPI_BY_KEY[k].long} style={{ color: inkOf(hit) }}>
                      <div className="flex items-center gap-1 truncate text-[11px] text-fg-3">
                        {Icon && (
                          <Icon size={12} aria-hidden="true" style={{ color: inkOf(hit) ?? status?.color }} />
                        )}
                        {CALL_KPI_BY_KEY[k].label}
                      </div>
                      <div className="text-[13px] font-semibold tabular-nums">
                        {formatCallMetric(k, rec[k])}
                      </div>
                    </div>
                  );
                })}
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}

const solidOf = (hit: AlertHit | null) => (hit ? `var(${hit.color.solid})` : undefined);

export function QueueChart({
  widget,
  data,
  width,
  height,
}: Pick<WidgetProps, 'widget' | 'data' | 'width' | 'height'>) {
  const set = widgetQueueNumbers(widget, data);
  const kind = widget.chart || 'volume';
  const goal = slaGoal(data);
  const rows: BarRow[] = [];
  let series: ChartSeries[];
  let fmt = formatWidgetCount;
  let target: number | undefined;
  let integer = true;
  if (kind === 'volume') {
    series = [
      { label: 'Atendidas', color: ANSWERED_COLOR },
      { label: 'Não atendidas', color: LOST_COLOR },
    ];
    for (const q of set) {
      const m = queueMetrics(data, [q]);
      rows.push({
        label: queueName(data, q),
        values: [m.answered, m.lost],
        note: `Total ${m.answered + m.lost}`,
      });
    }
  } else if (kind === 'waiting' || kind === 'tme' || kind === 'tma') {
    const label = kind === 'waiting' ? 'Esperando agora' : CALL_KPI_BY_KEY[kind].long;
    series = [{ label, color: ANSWERED_COLOR }];
    if (kind !== 'waiting') fmt = formatWidgetDuration;
    for (const q of set) {
      const m = queueMetrics(data, [q]);
      const value = kind === 'waiting' ? m.waiting : Math.round(m[kind]);
      const hit = evaluateAlerts(widget, kind, value);
      const solid = solidOf(hit);
      rows.push({
        label: queueName(data, q),
        values: [value],
        ...(solid ? { colors: [solid] } : {}),
        note: hit
          ? hit.phrase
          : kind === 'waiting'
            ? `${m.inService} em atendimento`
            : `${m.answered} atendidas hoje`,
      });
    }
  } else {
    series = [{ label: 'Nível de serviço', color: 'var(--viz-good)' }];
    fmt = formatWidgetPercent;
    target = goal;
    integer = false;
    for (const q of set) {
      const m = queueMetrics(data, [q]);
      const hit = evaluateAlerts(widget, 'sl', m.sl);
      const status = goalStatus(m.sl, goal);
      rows.push({
        label: queueName(data, q),
        values: [Number.isFinite(m.sl) ? m.sl : 0],
        colors: [solidOf(hit) ?? status.color],
        note: hit ? hit.phrase : status.label,
      });
    }
  }
  return (
    <HBarChart
      rows={rows}
      series={series}
      width={width}
      height={height}
      fmt={fmt}
      integer={integer}
      target={target}
      totalLabel={kind === 'volume' ? 'Total' : undefined}
    />
  );
}

export function QueuesWidget(props: WidgetProps) {
  const { widget, data, width, height } = props;
  if (widget.format === 'cards') return <QueueCards widget={widget} data={props.data} />;
  if (widget.format === 'chart') {
    return (
      <ChartBox
        width={width}
        height={height}
        chart={(w, h) => <QueueChart {...props} width={w} height={h} />}
      />
    );
  }
  if (widget.format === 'both') {
    return (
      <ChartTableSplit
        width={width}
        height={height}
        chart={(w, h) => <QueueChart {...props} width={w} height={h} />}
        table={<QueueTable {...props} />}
        tableWidth={QUEUE_NAME_COLUMN_PX + QUEUE_FIGURE_COLUMN_PX * queueTableColumns(widget, data).length}
      />
    );
  }
  return <QueueTable {...props} />;
}

// About what the queue table's columns take: a queue's name and number, and a figure under its head.
const QUEUE_NAME_COLUMN_PX = 150;
const QUEUE_FIGURE_COLUMN_PX = 84;
