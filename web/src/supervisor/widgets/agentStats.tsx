/**
 * The agents' day card: each agent's figures of the day (calls, pauses, chats, surveys) in a table grouped
 * by kind, or the calls of the busiest agents in a chart. Figures that come from the clock or from other
 * records than the day's row are worked out again each render; the others once per row.
 */
import { memo, type RefObject } from 'react';
import { cn } from '../../core/ui/cn';
import { evaluateAgentTimeAlerts, evaluateAlerts } from '../alerts/alertRules';
import { AlertPill } from '../alerts/alertStyle';
import { HBarChart } from '../charts/HBarChart';
import { AGENT_STAT_BY_KEY, DEFAULT_AGENT_STAT_COLUMNS, type MetricDef } from '../catalogues/metrics';
import { formatSigned } from '../data/formatters';
import type { DashboardData } from '../data/dashboardTypes';
import { agentDayStats, AGENT_DAY_CLOCKED, dayStatsBase, type AgentDayStats } from '../data/agentDayStats';
import { elapsedSeconds, widgetQueueNumbers, type AgentKind } from '../data/metrics';
import { agentSurveyMetrics } from '../data/surveyMetrics';
import { agentChatStats } from '../data/omniMetrics';
import type { Widget } from '../model/dashboardModel';
import { AgentStatePill } from './AgentStatePill';
import { ListClock, useListSeconds } from './listClock';
import {
  ANSWERED_COLOR,
  LOST_COLOR,
  TABLE_HEAD_CLASS,
  formatWidgetCount,
  formatWidgetDuration,
  formatWidgetPercent,
  metricAllowed,
  sortRows,
  textWidthEm,
  TABLE_CLASS,
} from './formats';
import type { WidgetProps } from './widgetProps';
import { ChartBox, ChartTableSplit, ServerUpdateNotice, SortableHeader, TodayLoading } from './shared';
import { stateRank } from './agentRows';
import {
  timeLook,
  AgentNameButton,
  NoAgentsNotice,
  sameList,
  statLeftCellClass,
  stampCellClass,
  statCellClass,
} from './agentCells';
import {
  proportionalEm,
  durationEm,
  countEm,
  hasRules,
  widestRows,
  PILL_EM,
  statePillEm,
} from './cellWidths';
import { SpacerBody, useTableWindow } from './tableWindow';

export const AGENT_CHAT_STAT_KEYS = ['chatsAnswered', 'chatFirstReply', 'chatsOpen'];

const numberOf = (row: AgentDayStats) => String(row.agent.agent_number);

function statValue(row: AgentDayStats, key: string, data: DashboardData): unknown {
  switch (key) {
    case 'name':
      return row.agent.name;
    case 'state':
      return stateRank(row.live.kind);
    case 'time':
      return row.live.kind === 'logged_out' ? -1 : elapsedSeconds(row.live.since, data.now);
    case 'firstLogin':
      return row.firstLogin ?? '';
    case 'chatsAnswered':
      return agentChatStats(data, numberOf(row)).answered;
    case 'chatFirstReply':
      return agentChatStats(data, numberOf(row)).firstReply;
    case 'chatsOpen':
      return agentChatStats(data, numberOf(row)).openNow;
    case 'surveyNps':
      return agentSurveyMetrics(data, numberOf(row)).nps;
    case 'surveyAnswers':
      return agentSurveyMetrics(data, numberOf(row)).npsAnswers;
    default: {
      const v = (row as unknown as Record<string, unknown>)[key];
      return typeof v === 'number' ? v : NaN;
    }
  }
}

const statColumnLists = new WeakMap<Widget, MetricDef[]>();

export function agentStatColumns(widget: Widget, data: DashboardData, rows: AgentDayStats[]): MetricDef[] {
  const columns = statColumnsOf(widget, data, rows);
  // The card's last list while it holds the same columns, so that every row compares it at once.
  const known = statColumnLists.get(widget);
  if (known && sameList(known, columns)) return known;
  statColumnLists.set(widget, columns);
  return columns;
}

function statColumnsOf(widget: Widget, data: DashboardData, rows: AgentDayStats[]): MetricDef[] {
  const pauseData = rows.some((r) => r.pauseSec != null);
  const keys =
    Array.isArray(widget.columns) && widget.columns.length ? widget.columns : DEFAULT_AGENT_STAT_COLUMNS;
  return keys
    .map((k) => AGENT_STAT_BY_KEY[k])
    .filter((def): def is MetricDef => !!def)
    .filter((def) => pauseData || (def.key !== 'pauses' && def.key !== 'pauseSec'))
    .filter((def) => data.chatEnabled || !AGENT_CHAT_STAT_KEYS.includes(def.key))
    .filter((def) => metricAllowed(data, def));
}

function statText(def: MetricDef, value: unknown): string | null {
  if (typeof value !== 'number' || !Number.isFinite(value)) return null;
  if (value < 0 && def.kind !== 'nps') return null;
  if (def.kind === 'duration') return formatWidgetDuration(value);
  if (def.kind === 'percent') return formatWidgetPercent(value);
  if (def.kind === 'nps') return formatSigned(value);
  return formatWidgetCount(value);
}

interface AgentStatsRowProps {
  row: AgentDayStats;
  values: unknown[];
  sig: string;
  columns: MetricDef[];
  widget: Widget;
  onAgent?: (n: string) => void;
  rowIndex?: number;
  sizer?: boolean;
}

function AgentStatsRowView({
  row: r,
  values,
  columns,
  widget,
  onAgent,
  rowIndex,
  sizer,
}: AgentStatsRowProps) {
  const number = String(r.agent.agent_number);
  const startsRun = (i: number) => i === 0 || columns[i - 1].cat !== columns[i].cat;
  return (
    <tr data-agent={sizer ? undefined : number} aria-rowindex={rowIndex}>
      <td className={statLeftCellClass(false)}>
        <AgentNameButton name={r.agent.name} number={number} onAgent={onAgent} />{' '}
        <span className="font-mono text-[11px] text-fg-3">{number}</span>
      </td>
      {columns.map((c, i) => {
        const border = startsRun(i);
        if (c.kind === 'state') {
          return (
            <td key={c.key} className={statLeftCellClass(border)}>
              <AgentStatePill kind={r.live.kind} />
            </td>
          );
        }
        if (c.kind === 'stamp') {
          const stamp = r.firstLogin ? r.firstLogin.slice(11, 19) : '';
          return (
            <td key={c.key} className={stampCellClass(border, !stamp)}>
              {stamp || '—'}
            </td>
          );
        }
        if (c.key === 'time') {
          return (
            <StatTimeCell
              key={c.key}
              def={c}
              since={r.live.since}
              kind={r.live.kind}
              widget={widget}
              border={border}
              still={sizer}
            />
          );
        }
        return statCell(c, values[i], r.live.kind, widget, border);
      })}
    </tr>
  );
}

/** `textRef`: where a time the clock rewrites holds its text. */
function statCell(
  def: MetricDef,
  value: unknown,
  kind: AgentKind,
  widget: Widget,
  border: boolean,
  textRef?: RefObject<HTMLSpanElement | null>,
) {
  const text = statText(def, value);
  const hit =
    text == null
      ? null
      : def.key === 'time'
        ? evaluateAgentTimeAlerts(widget, kind, value as number)
        : evaluateAlerts(widget, def.key, value as number);
  const dimmed = text == null || (value === 0 && def.kind !== 'nps');
  const shown = textRef && text != null ? <span ref={textRef}>{text}</span> : text;
  return (
    <td key={def.key} className={statCellClass(border, def.kind === 'duration', dimmed)}>
      {text == null ? '—' : hit ? <AlertPill hit={hit}>{shown}</AlertPill> : shown}
    </td>
  );
}

/** The time in the state, on the list's clock so that the row around it is not drawn every second. */
function StatTimeCell({
  def,
  since,
  kind,
  widget,
  border,
  still,
}: {
  def: MetricDef;
  since: string | null;
  kind: AgentKind;
  widget: Widget;
  border: boolean;
  /** A copy in a sizing row (see `AgentSeconds`). */
  still?: boolean;
}) {
  // Zero is drawn dimmed, so it is a look of its own.
  const { secs, textRef } = useListSeconds(
    kind === 'logged_out' ? null : since,
    (s) => (s === 0 ? 0 : timeLook(s, still, (t) => evaluateAgentTimeAlerts(widget, kind, t))),
    still ? null : (s) => statText(def, s) ?? '—',
  );
  return statCell(def, secs, kind, widget, border, textRef);
}

const AgentStatsRow = memo(
  AgentStatsRowView,
  (a, b) =>
    a.sig === b.sig &&
    a.widget === b.widget &&
    a.onAgent === b.onAgent &&
    a.rowIndex === b.rowIndex &&
    sameList(a.columns, b.columns),
);

const nameCellWidths = new WeakMap<AgentDayStats['agent'], number>();

/** Figures that come from the clock or from other records than the agent's row of the day. */
const MOVING_STATS = new Set([
  'time',
  ...AGENT_DAY_CLOCKED,
  ...AGENT_CHAT_STAT_KEYS,
  'surveyNps',
  'surveyAnswers',
]);

// Kept on the row the day's row was made from, which stays while its agent's state and the day's figures
// do (the row itself is made again each second while its pause or login runs).
const statWidths = new WeakMap<
  AgentDayStats,
  { widget: Widget; columns: readonly MetricDef[]; em: Float64Array }
>();

/** The row's widths in the columns whose figures are its own (the others are left at 0). */
function fixedStatWidths(
  widget: Widget,
  r: AgentDayStats,
  columns: readonly MetricDef[],
  data: DashboardData,
): Float64Array {
  const base = dayStatsBase(r);
  const known = statWidths.get(base);
  if (known && known.widget === widget && known.columns === columns) return known.em;
  const em = new Float64Array(columns.length);
  columns.forEach((c, i) => {
    if (!MOVING_STATS.has(c.key)) em[i] = statCellWidth(widget, base, c, statValue(base, c.key, data));
  });
  statWidths.set(base, { widget, columns, em });
  return em;
}

function statCellWidth(widget: Widget, r: AgentDayStats, def: MetricDef | null, value: unknown): number {
  if (!def) {
    let em = nameCellWidths.get(r.agent);
    if (em === undefined) {
      em = proportionalEm(r.agent.name) + 0.3 + textWidthEm(String(r.agent.agent_number)) * 0.9;
      nameCellWidths.set(r.agent, em);
    }
    return em;
  }
  if (def.kind === 'state') return statePillEm(r.live.kind);
  if (def.kind === 'stamp') return 0;
  if (typeof value !== 'number' || !Number.isFinite(value) || (value < 0 && def.kind !== 'nps')) return 1;
  const hit =
    hasRules(widget) &&
    (def.key === 'time'
      ? evaluateAgentTimeAlerts(widget, r.live.kind, value)
      : evaluateAlerts(widget, def.key, value));
  const em =
    def.kind === 'duration'
      ? durationEm(value)
      : def.kind === 'percent' || def.kind === 'nps'
        ? textWidthEm(statText(def, value) ?? '')
        : countEm(value);
  return em + (hit ? PILL_EM : 0);
}

function AgentStatsTable({
  widget,
  data,
  width,
  height,
  onChange,
  onAgent,
  rows,
}: WidgetProps & { rows: AgentDayStats[] }) {
  const columns = agentStatColumns(widget, data, rows);
  const sorted = sortRows(rows, widget.sort, (r, key) => statValue(r, key, data));
  const { tableRef, headRef, rowPx, win, shown } = useTableWindow(sorted, width, height);
  const valuesOf = new Map<AgentDayStats, unknown[]>();
  const values = (r: AgentDayStats) => {
    let v = valuesOf.get(r);
    if (!v) {
      v = columns.map((c) => statValue(r, c.key, data));
      valuesOf.set(r, v);
    }
    return v;
  };
  // Asked once per column, not per row and column: the pass goes through every agent at each render.
  const moving = columns.map((c) => MOVING_STATS.has(c.key));
  const sizers = win.windowed
    ? widestRows(sorted, columns.length + 1, (r, widths) => {
        const fixed = fixedStatWidths(widget, r, columns, data);
        widths[0] = statCellWidth(widget, r, null, null);
        for (let c = 0; c < columns.length; c++) {
          widths[c + 1] = moving[c]
            ? statCellWidth(widget, r, columns[c], statValue(r, columns[c].key, data))
            : fixed[c];
        }
      })
    : [];
  // `slot`: a sizing row's place, its key, so that a new widest row takes an old one's elements.
  const rowOf = (r: AgentDayStats, rowIndex: number | undefined, slot?: number) => {
    const sizer = slot !== undefined;
    const v = values(r);
    // The time in the state is left out: its cell reads the clock itself.
    let sig = `${r.agent.agent_number}|${r.agent.name}|${r.live.kind}|${r.live.since}|${r.firstLogin}`;
    for (let i = 0; i < v.length; i++) if (columns[i].key !== 'time') sig += `|${String(v[i])}`;
    return (
      <AgentStatsRow
        key={sizer ? `s${slot}` : String(r.agent.agent_number)}
        row={r}
        values={v}
        sig={sig}
        columns={columns}
        widget={widget}
        onAgent={sizer ? undefined : onAgent}
        rowIndex={rowIndex}
        sizer={sizer}
      />
    );
  };
  const runs: Array<{ cat: string; span: number }> = [];
  for (const c of columns) {
    const last = runs[runs.length - 1];
    if (last && last.cat === c.cat) last.span += 1;
    else runs.push({ cat: c.cat, span: 1 });
  }
  const startsRun = (i: number) => i === 0 || columns[i - 1].cat !== columns[i].cat;
  return (
    <ListClock now={data.now}>
      <table
        ref={tableRef}
        className={TABLE_CLASS}
        aria-rowcount={win.windowed ? sorted.length + 2 : undefined}
      >
        <thead ref={headRef}>
          <tr>
            <th className={TABLE_HEAD_CLASS} />
            {runs.map((run, i) => (
              <th
                key={`${run.cat}-${i}`}
                colSpan={run.span}
                className={cn(TABLE_HEAD_CLASS, 'border-l border-line text-center')}
              >
                {run.cat}
              </th>
            ))}
          </tr>
          <tr>
            <SortableHeader
              label="Agente"
              colKey="name"
              left
              defaultDir={1}
              widget={widget}
              onChange={onChange}
              className="top-8"
            />
            {columns.map((c, i) => (
              <SortableHeader
                key={c.key}
                label={c.label}
                title={c.long}
                colKey={c.key}
                left={c.kind === 'state'}
                defaultDir={c.kind === 'state' || c.kind === 'stamp' ? 1 : -1}
                widget={widget}
                onChange={onChange}
                className={cn('top-8', startsRun(i) && 'border-l border-line')}
              />
            ))}
          </tr>
        </thead>
        {win.start > 0 && <SpacerBody height={win.start * rowPx} span={columns.length + 1} />}
        <tbody>{shown.map((r, i) => rowOf(r, win.windowed ? win.start + i + 3 : undefined))}</tbody>
        {win.end < sorted.length && (
          <SpacerBody height={(sorted.length - win.end) * rowPx} span={columns.length + 1} />
        )}
        {sizers.length > 0 && (
          <tbody aria-hidden="true" style={{ visibility: 'collapse' }}>
            {sizers.map((r, slot) => rowOf(r, undefined, slot))}
          </tbody>
        )}
      </table>
    </ListClock>
  );
}

function AgentStatsChart({ rows, width, height }: { rows: AgentDayStats[]; width: number; height: number }) {
  const report = rows.some((r) => Number.isFinite(r.canceled));
  const top = sortRows(rows, { key: 'total', dir: -1 }, (r) => r.total).slice(0, 14);
  const series = report
    ? [
        { label: 'Atendidas', color: ANSWERED_COLOR },
        { label: 'Tocou e não atendeu', color: LOST_COLOR },
        { label: 'Cliente desligou tocando', color: 'var(--viz-s3)' },
      ]
    : [
        { label: 'Atendidas', color: ANSWERED_COLOR },
        { label: 'Não atendidas', color: LOST_COLOR },
      ];
  return (
    <HBarChart
      rows={top.map((r) => ({
        label: r.agent.name,
        values: report ? [r.answered, r.noAnswer, r.canceled] : [r.answered, r.missed],
      }))}
      series={series}
      width={width}
      height={height}
      fmt={formatWidgetCount}
      integer
      totalLabel="Recebidas"
    />
  );
}

export function AgentStatsWidget(props: WidgetProps) {
  const { widget, data, width, height } = props;
  if (data.todayUnavailable) return <ServerUpdateNotice />;
  if (!data.today) return <TodayLoading />;
  const rows = agentDayStats(data, widgetQueueNumbers(widget, data));
  if (rows.length === 0) return <NoAgentsNotice />;
  const chart = (w: number, h: number) => <AgentStatsChart rows={rows} width={w} height={h} />;
  if (widget.format === 'chart') return <ChartBox width={width} height={height} chart={chart} />;
  if (widget.format === 'both') {
    return (
      <ChartTableSplit
        width={width}
        height={height}
        chart={chart}
        table={<AgentStatsTable {...props} rows={rows} />}
      />
    );
  }
  return <AgentStatsTable {...props} rows={rows} />;
}
