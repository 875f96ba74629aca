/** The agents of the chosen queues: their live state and their day. */
import { memo, useEffect, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { MessagesSquare, Users } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { EmptyState } from '../../core/ui/EmptyState';
import {
  evaluateAgentTimeAlerts,
  evaluateAlerts,
  hasAlertRule,
  strongestAlert,
  type AlertHit,
} from '../alerts/alertRules';
import { AlertPill, alertBlinkClass, alertInk, alertStyle } from '../alerts/alertStyle';
import { HBarChart } from '../charts/HBarChart';
import { ShareBar } from '../charts/ShareBar';
import type { ShareSegment } from '../charts/types';
import {
  AGENT_COLUMNS,
  AGENT_STAT_BY_KEY,
  DEFAULT_AGENT_COLUMNS,
  DEFAULT_AGENT_STAT_COLUMNS,
  type MetricDef,
} from '../catalogues/metrics';
import { formatSigned } from '../data/formatters';
import type { DashboardData } from '../data/dashboardTypes';
import {
  agentAdherence,
  agentDayStats,
  agentLiveOf,
  agentSurveyMetrics,
  agentsOfChatQueues,
  agentsOfQueues,
  countAgentStates,
  elapsedSeconds,
  widgetAgents,
  widgetChatQueueIds,
  widgetQueueNumbers,
  AGENT_DAY_CLOCKED,
  dayStatsBase,
  type AgentDayStats,
  type AgentKind,
  type AgentLiveSummary,
} from '../data/metrics';
import { agentChatStats } from '../data/omniMetrics';
import type { Widget } from '../model/dashboardModel';
import type { ScopeAgent } from '../data/supervisorScopeStore';
import type { AgentLiveState } from '../../agent/session/liveState';
import { AgentStatePill } from './AgentStatePill';
import { ListClock, useListSeconds, WIDE_TIME_SECS } from './listClock';
import {
  AGENT_STATE_LEGEND,
  AGENT_STATE_ORDER,
  ANSWERED_COLOR,
  LOST_COLOR,
  TABLE_CELL_CLASS,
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
import { useRowWindow } from './rowWindow';
import { ChartBox, ChartTableSplit, ServerUpdateNotice, SortableHeader, TodayLoading } from './shared';

export interface AgentRow {
  live: AgentLiveSummary;
  name: string;
  number: string;
  ext: string;
  queues: string;
  state: number;
  reason: string;
  /** Start of the state and of the session; null when logged out. The seconds since are the clock's. */
  since: string | null;
  loggedInAt: string | null;
  chats: string;
  wfmExpected: string;
  wfmOut: number;
  wfmIn: boolean;
  wfmPct: number;
  surveyNps: number;
  surveyAnswers: number;
  /** Everything the row shows but its times, as one text. */
  sig: string;
}

export const AGENT_CHAT_STAT_KEYS = ['chatsAnswered', 'chatFirstReply', 'chatsOpen'];
const rank = (kind: AgentKind) => AGENT_STATE_ORDER.indexOf(kind);

/** Seconds in the state (`time`) or since logging in (`connected`) at `now`; -1 when logged out. */
export function rowSeconds(r: AgentRow, key: 'time' | 'connected', now: number): number {
  return elapsedSeconds(key === 'time' ? r.since : r.loggedInAt, now);
}

/** A row's value for sorting: its times taken at `now`. */
const rowValue = (r: AgentRow, key: string, now: number): unknown =>
  key === 'time' || key === 'connected'
    ? rowSeconds(r, key, now)
    : (r as unknown as Record<string, unknown>)[key];

/** What a row was built from: while these stay, the row (and its signature) is the same object. */
interface RowSource {
  state: AgentLiveState | undefined;
  queueNames: DashboardData['queueNames'];
  wfm: DashboardData['wfmAgents'][string] | undefined;
  surveys: DashboardData['surveys'];
  now: number;
  row: AgentRow;
}

// Keyed by the scope's agent objects, which stay the same until the scope is loaded again. A frame moves a few
// agents; the others keep their rows.
const rowSources = new WeakMap<ScopeAgent, RowSource>();

function buildAgentRow(data: DashboardData, agent: ScopeAgent): AgentRow {
  const live = agentLiveOf(data, agent);
  const number = String(agent.agent_number);
  const state = data.states[number];
  const adherence = agentAdherence(data, number);
  const survey = agentSurveyMetrics(data, number);
  const out = live.kind === 'logged_out';
  const row: AgentRow = {
    live,
    name: agent.name,
    number,
    ext: live.ext,
    queues: (agent.queues ?? []).map((q) => data.queueNames[String(q)] || String(q)).join(', '),
    state: rank(live.kind),
    reason: live.kind === 'paused' ? live.reason : '',
    since: out ? null : live.since,
    loggedInAt: out ? null : live.loggedInAt,
    chats:
      !out && typeof state?.chatsCapacity === 'number'
        ? `${state.chatsActive ?? 0}/${state.chatsCapacity}`
        : '',
    wfmExpected: adherence.expected,
    wfmOut: adherence.outSecs,
    wfmIn: adherence.inAdherence,
    wfmPct: adherence.pct,
    surveyNps: survey.nps,
    surveyAnswers: survey.npsAnswers,
    sig: '',
  };
  row.sig = agentRowSignature(row);
  return row;
}

/** The rows of one list of agents, as last built: the table and the cards of the same queues share them. */
interface RowList {
  states: DashboardData['states'];
  queueNames: DashboardData['queueNames'];
  wfmAgents: DashboardData['wfmAgents'];
  surveys: DashboardData['surveys'];
  now: number;
  rows: AgentRow[];
}

const rowLists = new WeakMap<readonly ScopeAgent[], RowList>();

export function agentRows(widget: Widget, data: DashboardData): AgentRow[] {
  const agents = widgetAgents(widget, data);
  const { states, queueNames, wfmAgents, surveys, now } = data;
  const list = rowLists.get(agents);
  if (
    list &&
    list.states === states &&
    list.queueNames === queueNames &&
    list.wfmAgents === wfmAgents &&
    list.surveys === surveys &&
    list.now === now
  )
    return list.rows;
  const rows = agents.map((agent) => {
    const number = String(agent.agent_number);
    const state = states[number];
    const wfm = wfmAgents[number];
    const known = rowSources.get(agent);
    if (
      known &&
      known.state === state &&
      known.queueNames === queueNames &&
      known.wfm === wfm &&
      known.surveys === surveys &&
      // Only time out of the schedule depends on the clock.
      (known.row.wfmOut < 0 || known.now === now)
    )
      return known.row;
    const row = buildAgentRow(data, agent);
    rowSources.set(agent, { state, queueNames, wfm, surveys, now, row });
    return row;
  });
  rowLists.set(agents, { states, queueNames, wfmAgents, surveys, now, rows });
  return rows;
}

const sortedLists = new WeakMap<readonly AgentRow[], Map<string, AgentRow[]>>();

/** `rows` in the order of `sort`, once per list and order (the times in them taken at `now`). */
function sortedAgentRows(
  rows: readonly AgentRow[],
  sort: { key: string; dir: 1 | -1 },
  now: number,
): AgentRow[] {
  const timed = sort.key === 'time' || sort.key === 'connected';
  const key = `${sort.key}|${sort.dir}${timed ? `|${now}` : ''}`;
  let byKey = sortedLists.get(rows);
  if (!byKey) {
    byKey = new Map();
    sortedLists.set(rows, byKey);
  }
  let sorted = byKey.get(key);
  if (!sorted) {
    sorted = sortRows(rows, sort, (r, k) => rowValue(r, k, now));
    byKey.set(key, sorted);
  }
  return sorted;
}

/** What a time's seconds decide besides its digits: no time to show, or more room for the hours. */
const NO_TIME = 'none';
const WIDE_TIME = 'wide';
const noTime = (secs: number) => secs < 0;

/**
 * What a time's seconds decide besides its digits: no time, the rule that holds at `ruleAt`, or for a copy in
 * a sizing row (`still`) the room a third digit of hours takes.
 */
const timeLook = (secs: number, still: boolean | undefined, ruleAt: (secs: number) => AlertHit | null) =>
  secs < 0 ? NO_TIME : still && secs >= WIDE_TIME_SECS ? WIDE_TIME : (ruleAt(secs)?.rule ?? null);

/**
 * Seconds since `since` at the list's clock, as hh:mm:ss, with the card's rule as a pill when one holds.
 * `still`: a copy in a sizing row, whose width moves with the pill and the hours' digits only (the digits are
 * all as wide), so its text is left as drawn until one of those changes.
 */
function AgentSeconds({
  since,
  kind,
  metric,
  widget,
  still,
}: {
  since: string | null;
  kind: AgentKind;
  metric: 'time' | 'connected';
  widget: Widget;
  still?: boolean;
}) {
  const hitAt = (secs: number) =>
    metric === 'time'
      ? evaluateAgentTimeAlerts(widget, kind, secs)
      : evaluateAlerts(widget, 'connected', secs);
  const { secs, textRef } = useListSeconds(
    since,
    (s) => timeLook(s, still, hitAt),
    still ? null : formatWidgetDuration,
  );
  if (secs < 0) return <span className={dim}>—</span>;
  const hit = hitAt(secs);
  const text = <span ref={textRef}>{formatWidgetDuration(secs)}</span>;
  return hit ? <AlertPill hit={hit}>{text}</AlertPill> : text;
}

/** A card's time in its state, without rules on it. */
function AgentElapsed({ since }: { since: string | null }) {
  const { secs, textRef } = useListSeconds(since, noTime, formatWidgetDuration);
  return secs < 0 ? '—' : <span ref={textRef}>{formatWidgetDuration(secs)}</span>;
}

const hasTimeRule = (widget: Widget) =>
  Array.isArray(widget.alerts) &&
  widget.alerts.some((r) => {
    const metric = (r as { metric?: unknown } | null)?.metric;
    return typeof metric === 'string' && (metric === 'time' || metric.startsWith('time:'));
  });

function AgentNameButtonView({
  name,
  number,
  onAgent,
  children,
}: {
  name: string;
  number: string;
  onAgent?: (n: string) => void;
  children?: ReactNode;
}) {
  if (!onAgent) {
    return (
      <span>
        {name}
        {children}
      </span>
    );
  }
  return (
    <button
      type="button"
      title="Ações do agente"
      className="text-left text-primary-600 hover:underline dark:text-primary-300"
      onClick={() => onAgent(number)}
    >
      {name}
      {children}
    </button>
  );
}

export const AgentNameButton = memo(AgentNameButtonView);

export function NoAgentsNotice() {
  return <EmptyState compact icon={Users} title="Nenhum agente nas filas escolhidas" className="h-full" />;
}

export function stateSegments(counts: Record<AgentKind, number>): ShareSegment[] {
  return AGENT_STATE_ORDER.map((kind) => ({
    key: kind,
    label: AGENT_STATE_LEGEND[kind].label,
    color: AGENT_STATE_LEGEND[kind].color,
    count: counts[kind] ?? 0,
  }));
}

const dim = 'text-fg-3';

const tableColumns = new WeakMap<
  Widget,
  { surveys: boolean; columns: Array<(typeof AGENT_COLUMNS)[number]> }
>();

/** The table's columns; the same list while the card and the survey switch stay, so rows compare it at once. */
export function agentTableColumns(widget: Widget, data: DashboardData) {
  const surveys = !!data.surveysEnabled;
  const known = tableColumns.get(widget);
  if (known && known.surveys === surveys) return known.columns;
  const chosen =
    Array.isArray(widget.columns) && widget.columns.length ? widget.columns : DEFAULT_AGENT_COLUMNS;
  const columns = AGENT_COLUMNS.filter((c) => chosen.includes(c.key) && (!c.survey || surveys));
  tableColumns.set(widget, { surveys, columns });
  return columns;
}

/**
 * What a row shows, as one text: a feed frame moves a few agents, and the rows of the others are left as they
 * are instead of being drawn again.
 */
export function agentRowSignature(r: AgentRow): string {
  let sig: string = r.live.kind;
  for (const [key, value] of Object.entries(r))
    if (key !== 'live' && key !== 'sig') sig += `|${String(value)}`;
  return sig;
}

const sameList = <T,>(a: readonly T[], b: readonly T[]) =>
  a === b || (a.length === b.length && a.every((x, i) => x === b[i]));

// A table cell's classes come in a few mixes that every row of every frame asks for again: each is merged once.
const cellClasses: string[] = [];

function cellClass(slot: number, merge: () => string): string {
  let found = cellClasses[slot];
  if (found === undefined) {
    found = merge();
    cellClasses[slot] = found;
  }
  return found;
}

const BORDER = 'border-l border-line';

const liveCellClass = (left?: boolean, mono?: boolean) =>
  cellClass((left ? 1 : 0) | (mono ? 2 : 0), () =>
    cn(TABLE_CELL_CLASS, left ? 'text-left' : 'text-center', mono && 'font-mono'),
  );

const statLeftCellClass = (border: boolean) =>
  cellClass(4 | (border ? 1 : 0), () => cn(TABLE_CELL_CLASS, 'text-left', border && BORDER));

const stampCellClass = (border: boolean, empty: boolean) =>
  cellClass(8 | (border ? 1 : 0) | (empty ? 2 : 0), () =>
    cn(TABLE_CELL_CLASS, 'text-center font-mono', border && BORDER, empty && dim),
  );

const statCellClass = (border: boolean, mono: boolean, dimmed: boolean) =>
  cellClass(16 | (border ? 1 : 0) | (mono ? 2 : 0) | (dimmed ? 4 : 0), () =>
    cn(TABLE_CELL_CLASS, 'text-center', border && BORDER, mono && 'font-mono', dimmed && dim),
  );

/**
 * Sorted rows cut where the state changes. Each state's rows get a container of their own: an agent whose
 * state changes leaves one and enters another, where one list in state order would make the browser move
 * every row between the agent's old and new places.
 */
function stateRuns(sorted: AgentRow[]): Array<{ kind: string; rows: AgentRow[] }> {
  const runs: Array<{ kind: string; rows: AgentRow[] }> = [];
  for (const r of sorted) {
    const last = runs[runs.length - 1];
    if (last && last.kind === r.live.kind) last.rows.push(r);
    else runs.push({ kind: r.live.kind, rows: [r] });
  }
  return runs;
}

interface AgentTableRowProps {
  row: AgentRow;
  columns: ReturnType<typeof agentTableColumns>;
  widget: Widget;
  onAgent?: (n: string) => void;
  /** Place in the whole list (header rows counted), told to assistive technology while rows are left out. */
  rowIndex?: number;
  /** A copy that only gives the columns their widths: no agent mark, never seen. */
  sizer?: boolean;
}

function AgentTableRowView({ row: r, columns, widget, onAgent, rowIndex, sizer }: AgentTableRowProps) {
  return (
    <tr
      data-agent={sizer ? undefined : r.number}
      aria-rowindex={rowIndex}
      className={r.live.kind === 'logged_out' ? 'opacity-60' : undefined}
    >
      <AgentTableCells row={r} columns={columns} widget={widget} onAgent={onAgent} sizer={sizer} />
    </tr>
  );
}

type AgentTableCellsProps = Omit<AgentTableRowProps, 'rowIndex'>;

/** A row's cells, apart from the row: an agent moving above it changes its place, not what it shows. */
function AgentTableCellsView({ row: r, columns, widget, onAgent, sizer }: AgentTableCellsProps) {
  const wfmRule = hasAlertRule(widget, 'wfmOut');
  const cell = (r: AgentRow, key: string): ReactNode => {
    switch (key) {
      case 'state':
        return <AgentStatePill kind={r.live.kind} />;
      case 'name':
        return (
          <span className="font-semibold">
            <AgentNameButton name={r.name} number={r.number} onAgent={onAgent} />
          </span>
        );
      case 'time':
      case 'connected':
        return (
          <AgentSeconds
            since={key === 'time' ? r.since : r.loggedInAt}
            kind={r.live.kind}
            metric={key}
            widget={widget}
            still={sizer}
          />
        );
      case 'wfmOut': {
        if (r.wfmOut < 0)
          return (
            <span className={dim} title={r.wfmIn ? 'Dentro da escala' : 'Sem escala hoje'}>
              —
            </span>
          );
        const hit = evaluateAlerts(widget, 'wfmOut', r.wfmOut);
        const text = formatWidgetDuration(r.wfmOut);
        if (hit) return <AlertPill hit={hit}>{text}</AlertPill>;
        return (
          <span
            className={wfmRule ? undefined : 'font-semibold'}
            style={wfmRule ? undefined : { color: 'rgb(var(--c-danger))' }}
            title={r.wfmExpected ? `Previsto na escala: ${r.wfmExpected}` : undefined}
          >
            {text}
          </span>
        );
      }
      case 'wfmPct': {
        if (r.wfmPct < 0) return <span className={dim}>—</span>;
        const hit = evaluateAlerts(widget, 'wfmPct', r.wfmPct);
        return hit ? <AlertPill hit={hit}>{`${r.wfmPct}%`}</AlertPill> : `${r.wfmPct}%`;
      }
      case 'surveyNps':
      case 'surveyAnswers': {
        const v = r[key];
        if (!Number.isFinite(v)) return <span className={dim}>—</span>;
        const text = key === 'surveyNps' ? formatSigned(v) : formatWidgetCount(v);
        const hit = evaluateAlerts(widget, key, v);
        if (hit) return <AlertPill hit={hit}>{text}</AlertPill>;
        return key === 'surveyAnswers' && v === 0 ? <span className={dim}>{text}</span> : text;
      }
      default: {
        const text = String((r as unknown as Record<string, unknown>)[key] ?? '');
        return text ? text : <span className={dim}>—</span>;
      }
    }
  };
  return columns.map((c) => (
    <td key={c.key} className={liveCellClass(c.left, c.mono)}>
      {cell(r, c.key)}
    </td>
  ));
}

const sameCells = (a: AgentTableCellsProps, b: AgentTableCellsProps) =>
  (a.row === b.row || a.row.sig === b.row.sig) &&
  a.widget === b.widget &&
  a.onAgent === b.onAgent &&
  a.sizer === b.sizer &&
  sameList(a.columns, b.columns);

const AgentTableCells = memo(AgentTableCellsView, sameCells);

const AgentTableRow = memo(AgentTableRowView, (a, b) => sameCells(a, b) && a.rowIndex === b.rowIndex);

/** A table row's height (h-9) until one has been measured on screen. */
const ROW_PX = 36;

const topLists = new Map<string, readonly number[]>();

/** Tops of `count` rows of `rowPx` and the end of the last, made once per count and height. */
function rowTops(count: number, rowPx: number): readonly number[] {
  const key = `${count}|${rowPx}`;
  let tops = topLists.get(key);
  if (!tops) {
    if (topLists.size > 16) topLists.clear();
    const made: number[] = [];
    for (let i = 0; i <= count; i++) made.push(i * rowPx);
    tops = made;
    topLists.set(key, tops);
  }
  return tops;
}

// Names and queue lists hardly change from one frame to the next: their widths are worked out once.
const proportionalCache = new Map<string, number>();

/** A text's width in em in a proportional face, closer than a count of characters for telling names apart. */
function proportionalEm(text: string): number {
  const known = proportionalCache.get(text);
  if (known !== undefined) return known;
  let em = 0;
  for (const ch of text) {
    if ("iljtfrI.,:;!|' ()-".includes(ch)) em += 0.3;
    else if ('mwMW'.includes(ch)) em += 0.85;
    else if (ch >= 'A' && ch <= 'Z') em += 0.68;
    else em += 0.56;
  }
  if (proportionalCache.size > 5000) proportionalCache.clear();
  proportionalCache.set(text, em);
  return em;
}

/** Width in em of a duration as hh:mm:ss (more hour digits past 99 hours), without formatting it. */
function durationEm(secs: number): number {
  const hours = Math.floor(secs / 3600);
  return (Math.max(2, digitCount(hours)) + 4) * 0.62 + 0.68;
}

/** Digits of a whole number of 0 or more, as `String(n).length` counts them. */
function digitCount(n: number): number {
  let digits = 1;
  for (let v = n; v >= 10; v = Math.floor(v / 10)) digits += 1;
  return digits;
}

/** Width in em of a whole count with its thousands separators, without formatting it. */
function countEm(value: number): number {
  const digits = digitCount(Math.round(Math.abs(value)));
  return digits * 0.62 + Math.floor((digits - 1) / 3) * 0.34 + (value < 0 ? 0.62 : 0);
}

const hasRules = (widget: Widget) => Array.isArray(widget.alerts) && widget.alerts.length > 0;

/**
 * The rows to copy into the hidden sizing rows: per column, the three whose text looks widest. The table sizes
 * its columns by what it holds, and a drawn window holds only some rows: without these, the columns would
 * change width as the list scrolls or the feed moves agents in and out of the window.
 */
function widestRows<T>(
  rows: readonly T[],
  columnCount: number,
  widthsOf: (row: T, widths: number[]) => void,
): T[] {
  // One pass over the rows, each column keeping its widest so far (widest first, earlier rows first among
  // equals): asking per cell and column would go through the rows once per column.
  const topWidth = new Float64Array(columnCount * SIZER_ROWS);
  const topRow = new Int32Array(columnCount * SIZER_ROWS);
  const kept = new Int32Array(columnCount);
  const widths: number[] = new Array<number>(columnCount).fill(0);
  for (let i = 0; i < rows.length; i++) {
    widthsOf(rows[i], widths);
    for (let c = 0; c < columnCount; c++) {
      const w = widths[c];
      const base = c * SIZER_ROWS;
      const n = kept[c];
      if (n === SIZER_ROWS && w <= topWidth[base + n - 1]) continue;
      let at = n;
      while (at > 0 && topWidth[base + at - 1] < w) at--;
      for (let j = Math.min(n, SIZER_ROWS - 1); j > at; j--) {
        topWidth[base + j] = topWidth[base + j - 1];
        topRow[base + j] = topRow[base + j - 1];
      }
      if (at < SIZER_ROWS) {
        topWidth[base + at] = w;
        topRow[base + at] = i;
      }
      if (n < SIZER_ROWS) kept[c] = n + 1;
    }
  }
  const chosen = new Set<T>();
  for (let c = 0; c < columnCount; c++)
    for (let k = 0; k < kept[c]; k++) chosen.add(rows[topRow[c * SIZER_ROWS + k]]);
  return [...chosen];
}

const SIZER_ROWS = 3;

/** Room an alert pill or a state pill takes beside its text, in em. */
const PILL_EM = 2.4;

const statePillEms = new Map<AgentKind, number>();

/** Width in em of a state's pill. */
function statePillEm(kind: AgentKind): number {
  let em = statePillEms.get(kind);
  if (em === undefined) {
    em = textWidthEm(AGENT_STATE_LEGEND[kind].label) + PILL_EM;
    statePillEms.set(kind, em);
  }
  return em;
}

// A row stays the same object while its agent does not change; of its widths only the times move.
const rowWidths = new WeakMap<AgentRow, { columns: readonly { key: string }[]; em: Float64Array }>();

/** The row's widths in the columns but the two times, which come from the clock. */
function fixedWidths(widget: Widget, r: AgentRow, columns: readonly { key: string }[]): Float64Array {
  const known = rowWidths.get(r);
  if (known && known.columns === columns) return known.em;
  const em = new Float64Array(columns.length);
  columns.forEach((c, i) => {
    if (c.key !== 'time' && c.key !== 'connected') em[i] = rowCellWidth(widget, r, c.key, 0);
  });
  rowWidths.set(r, { columns, em });
  return em;
}

function rowCellWidth(widget: Widget, r: AgentRow, key: string, now: number): number {
  switch (key) {
    case 'state':
      return statePillEm(r.live.kind);
    case 'name':
      return proportionalEm(r.name) * 1.06;
    case 'time':
    case 'connected': {
      const secs = rowSeconds(r, key, now);
      if (secs < 0) return 1;
      const hit =
        hasRules(widget) &&
        (key === 'time'
          ? evaluateAgentTimeAlerts(widget, r.live.kind, secs)
          : evaluateAlerts(widget, 'connected', secs));
      return durationEm(secs) + (hit ? PILL_EM : 0);
    }
    case 'wfmOut':
      return r.wfmOut < 0 ? 1 : durationEm(r.wfmOut) + PILL_EM;
    case 'wfmPct':
      return r.wfmPct < 0 ? 1 : textWidthEm(`${r.wfmPct}%`) + PILL_EM;
    case 'surveyNps':
    case 'surveyAnswers':
      return Number.isFinite(r[key]) ? textWidthEm(String(r[key])) + 1 + PILL_EM : 1;
    default:
      return proportionalEm(String((r as unknown as Record<string, unknown>)[key] ?? ''));
  }
}

/** Empty space standing in for the rows left out above or below the drawn ones. */
function SpacerBody({ height, span }: { height: number; span: number }) {
  return (
    <tbody aria-hidden="true">
      <tr>
        <td colSpan={span} style={{ height, padding: 0 }} />
      </tr>
    </tbody>
  );
}

/** Keeps `px` at the height of the first element `selector` finds under `root` while the list is drawn in part. */
function useRowHeight(
  root: RefObject<HTMLElement | null>,
  selector: string,
  windowed: boolean,
  px: number,
  setPx: (px: number) => void,
): void {
  // Once per list: reading the layout after every commit would lay the page out again in the middle of it.
  const measured = useRef(false);
  useEffect(() => {
    if (!windowed || measured.current) return;
    const el = root.current?.querySelector(selector);
    const h = el ? el.getBoundingClientRect().height : 0;
    if (h <= 0) return;
    measured.current = true;
    if (Math.abs(h - px) > 0.01) setPx(h);
  });
}

/** A long table drawn only near what is seen: its refs, the row height it measures and the rows to draw. */
function useTableWindow<T>(sorted: T[], width: number, height: number) {
  const tableRef = useRef<HTMLTableElement>(null);
  const headRef = useRef<HTMLTableSectionElement>(null);
  const [rowPx, setRowPx] = useState(ROW_PX);
  const win = useRowWindow(headRef, rowTops(sorted.length, rowPx), height, `${width}x${height}`);
  useRowHeight(tableRef, 'tr[data-agent]', win.windowed, rowPx, setRowPx);
  const shown = win.windowed ? sorted.slice(win.start, win.end) : sorted;
  return { tableRef, headRef, rowPx, win, shown };
}

export function AgentTable(props: WidgetProps) {
  const rows = agentRows(props.widget, props.data);
  if (rows.length === 0) return <NoAgentsNotice />;
  return <AgentTableView {...props} rows={rows} />;
}

function AgentTableView({
  widget,
  data,
  width,
  height,
  onChange,
  onAgent,
  rows,
}: WidgetProps & { rows: AgentRow[] }) {
  const columns = agentTableColumns(widget, data);
  const sort = widget.sort ?? { key: 'state', dir: 1 as const };
  const now = data.now;
  const sorted = sortedAgentRows(rows, sort, now);
  const { tableRef, headRef, rowPx, win, shown } = useTableWindow(sorted, width, height);
  const placeOf = new Map(shown.map((r, i) => [r, i]));
  const clocked = columns.map((c) => (c.key === 'time' || c.key === 'connected' ? c.key : null));
  const sizers = win.windowed
    ? widestRows(sorted, columns.length, (r, widths) => {
        const fixed = fixedWidths(widget, r, columns);
        for (let c = 0; c < columns.length; c++) {
          const key = clocked[c];
          widths[c] = key ? rowCellWidth(widget, r, key, now) : fixed[c];
        }
      })
    : [];
  return (
    <ListClock now={now}>
      <table
        ref={tableRef}
        className={TABLE_CLASS}
        aria-rowcount={win.windowed ? sorted.length + 1 : undefined}
      >
        <thead ref={headRef}>
          <tr>
            {columns.map((c) => (
              <SortableHeader
                key={c.key}
                label={c.label}
                title={c.title}
                colKey={c.key}
                left={c.left}
                defaultDir={c.left ? 1 : -1}
                widget={widget}
                onChange={onChange}
              />
            ))}
          </tr>
        </thead>
        {win.start > 0 && <SpacerBody height={win.start * rowPx} span={columns.length} />}
        {(sort.key === 'state' ? stateRuns(shown) : [{ kind: 'all', rows: shown }]).map((run) => (
          <tbody key={run.kind}>
            {run.rows.map((r) => (
              <AgentTableRow
                key={r.number}
                row={r}
                columns={columns}
                widget={widget}
                onAgent={onAgent}
                rowIndex={win.windowed ? win.start + placeOf.get(r)! + 2 : undefined}
              />
            ))}
          </tbody>
        ))}
        {win.end < sorted.length && (
          <SpacerBody height={(sorted.length - win.end) * rowPx} span={columns.length} />
        )}
        {sizers.length > 0 && (
          <tbody aria-hidden="true" style={{ visibility: 'collapse' }}>
            {sizers.map((r, slot) => (
              // Keyed by place: a new widest row takes an old one's elements instead of new ones.
              <AgentTableRow key={slot} row={r} columns={columns} widget={widget} sizer />
            ))}
          </tbody>
        )}
      </table>
    </ListClock>
  );
}

interface AgentCardProps {
  row: AgentRow;
  widget: Widget;
  onAgent?: (n: string) => void;
}

function AgentCardView(props: AgentCardProps) {
  return hasTimeRule(props.widget) ? (
    <ClockedAgentCard {...props} />
  ) : (
    <AgentCardBody {...props} time={null} />
  );
}

/** A rule on the time colours the whole card: the card is drawn again when the rule's verdict changes. */
function ClockedAgentCard(props: AgentCardProps) {
  const { row: r, widget } = props;
  const { secs, textRef } = useListSeconds(
    r.since,
    (s) => timeLook(s, false, (t) => evaluateAgentTimeAlerts(widget, r.live.kind, t)),
    formatWidgetDuration,
  );
  return <AgentCardBody {...props} time={secs} timeRef={textRef} />;
}

/**
 * `time`: the seconds in the state when a rule reads them, their text in `timeRef`; null leaves the clock to
 * the time text alone.
 */
function AgentCardBody({
  row: r,
  widget,
  onAgent,
  time,
  timeRef,
}: AgentCardProps & { time: number | null; timeRef?: RefObject<HTMLSpanElement | null> }) {
  const wfmRule = hasAlertRule(widget, 'wfmOut');
  const timeHit = time != null && time >= 0 ? evaluateAgentTimeAlerts(widget, r.live.kind, time) : null;
  const wfmHit = r.wfmOut >= 0 ? evaluateAlerts(widget, 'wfmOut', r.wfmOut) : null;
  const hit: AlertHit | null = strongestAlert([timeHit, wfmHit]);
  const Icon = hit?.color.Icon;
  const open = () => onAgent?.(r.number);
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      open();
    }
  };
  return (
    <div
      key={r.number}
      data-agent={r.number}
      title={hit?.title}
      role={onAgent ? 'button' : undefined}
      tabIndex={onAgent ? 0 : undefined}
      onClick={onAgent ? open : undefined}
      onKeyDown={onAgent ? onKey : undefined}
      className={cn(
        'relative overflow-hidden rounded-lg border border-line bg-surface-2 py-2 pl-3.5 pr-2.5',
        onAgent &&
          'cursor-pointer hover:ring-2 hover:ring-primary-400 focus:outline-none focus-visible:ring-2 focus-visible:ring-primary-400',
        r.live.kind === 'logged_out' && 'opacity-60',
        alertBlinkClass(hit),
      )}
      style={hit ? alertStyle(hit) : undefined}
    >
      <span
        aria-hidden="true"
        className="absolute inset-y-0 left-0 w-1"
        style={{ background: AGENT_STATE_LEGEND[r.live.kind].color }}
      />
      <div className="flex items-center gap-1 truncate font-semibold" title={r.name}>
        <span className="truncate">{r.name}</span>
        {Icon && hit && <Icon size={13} aria-hidden="true" style={{ color: alertInk(hit) }} />}
      </div>
      <div className="truncate text-[11.5px] text-fg-3">
        {r.number}
        {r.ext ? ` · Ramal ${r.ext}` : ''}
      </div>
      <div className="mt-1.5 flex items-center justify-between gap-2">
        <AgentStatePill kind={r.live.kind} />
        <span
          className={cn('shrink-0 whitespace-nowrap font-mono text-[12.5px]', hit && 'font-semibold')}
          style={hit ? { color: alertInk(hit) } : undefined}
          data-clip-check
        >
          {time == null ? (
            <AgentElapsed since={r.since} />
          ) : time < 0 ? (
            '—'
          ) : (
            <span ref={timeRef}>{formatWidgetDuration(time)}</span>
          )}
        </span>
      </div>
      <div className="mt-1 truncate text-[11.5px] text-fg-2">
        {r.live.kind === 'paused' ? r.reason || 'Pausa' : r.queues}
      </div>
      {r.wfmOut >= 0 && (
        <div
          className="mt-0.5 truncate text-[11.5px]"
          title={r.wfmExpected ? `Previsto na escala: ${r.wfmExpected}` : undefined}
          style={
            wfmHit ? { color: alertInk(wfmHit) } : wfmRule ? undefined : { color: 'rgb(var(--c-danger))' }
          }
        >
          Fora da escala há {formatWidgetDuration(r.wfmOut)}
        </div>
      )}
    </div>
  );
}

const AgentCard = memo(
  AgentCardView,
  (a, b) => (a.row === b.row || a.row.sig === b.row.sig) && a.widget === b.widget && a.onAgent === b.onAgent,
);

// The card grid: its padding (p-3), its gap (gap-2.5), the narrowest card, and a card's height with and
// without the schedule line until cards have been measured on screen.
const GRID_PAD_PX = 12;
const GRID_GAP_PX = 10;
const CARD_MIN_PX = 176;
const CARD_PX = { plain: 100, wfm: 118 };

const hasWfmLine = (r: AgentRow) => r.wfmOut >= 0;

function AgentCards(props: WidgetProps) {
  const rows = agentRows(props.widget, props.data);
  if (rows.length === 0) return <NoAgentsNotice />;
  return <AgentCardGrid {...props} rows={rows} />;
}

function AgentCardGrid({ widget, data, width, height, onAgent, rows }: WidgetProps & { rows: AgentRow[] }) {
  const gridRef = useRef<HTMLDivElement>(null);
  const ordered = sortedAgentRows(rows, { key: 'state', dir: 1 }, data.now);
  // A first guess from the card's width (a scrollbar's room taken off), corrected from the drawn grid.
  const [perLine, setPerLine] = useState(() =>
    Math.max(1, Math.floor((width - 16 - 2 * GRID_PAD_PX + GRID_GAP_PX) / (CARD_MIN_PX + GRID_GAP_PX))),
  );
  const [cardPx, setCardPx] = useState(CARD_PX);
  const lines = Math.ceil(ordered.length / perLine);
  const tops = [0];
  for (let line = 0; line < lines; line++) {
    let wfm = false;
    for (let i = line * perLine; i < Math.min(ordered.length, (line + 1) * perLine) && !wfm; i++)
      wfm = hasWfmLine(ordered[i]);
    tops.push(tops[line] + (wfm ? cardPx.wfm : cardPx.plain) + GRID_GAP_PX);
  }
  const layoutKey = `${width}x${height}`;
  const win = useRowWindow(gridRef, tops, height, layoutKey, 'top', GRID_PAD_PX);
  const measured = useRef({ key: '', plain: false, wfm: false });
  const shown = win.windowed ? ordered.slice(win.start * perLine, win.end * perLine) : ordered;

  useEffect(() => {
    const grid = gridRef.current;
    if (!win.windowed || !grid) return;
    // Measured once per card size: reading the layout after every commit would lay the page out again.
    const done = measured.current;
    if (done.key !== layoutKey) {
      measured.current = { key: layoutKey, plain: false, wfm: false };
      const columns = getComputedStyle(grid).gridTemplateColumns.split(' ').filter(Boolean).length;
      if (columns > 0 && columns !== perLine) {
        setPerLine(columns);
        return;
      }
    }
    if (done.plain && done.wfm) return;
    // Cards stretch to their line's height: a line's first card tells the height of its kind of line.
    const drawn = grid.querySelectorAll('[data-agent]');
    const next = { ...cardPx };
    for (let i = 0; i < shown.length; i += perLine) {
      const kind = shown.slice(i, i + perLine).some(hasWfmLine) ? 'wfm' : 'plain';
      if (measured.current[kind]) continue;
      const h = drawn[i]?.getBoundingClientRect().height ?? 0;
      if (h > 0) {
        next[kind] = h;
        measured.current[kind] = true;
      }
    }
    if (Math.abs(next.plain - cardPx.plain) > 0.01 || Math.abs(next.wfm - cardPx.wfm) > 0.01) setCardPx(next);
  }, [win.windowed, layoutKey, perLine, cardPx, shown]);

  return (
    <ListClock now={data.now}>
      <div
        ref={gridRef}
        className="grid gap-2.5 p-3"
        // 196 px, not less: the longest state ("Conversando") and a running time must both read on one line.
        style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(196px, 1fr))' }}
      >
        {win.start > 0 && (
          <div aria-hidden="true" style={{ gridColumn: '1 / -1', height: tops[win.start] - GRID_GAP_PX }} />
        )}
        {stateRuns(shown).map((run) => (
          <div key={run.kind} className="contents">
            {run.rows.map((r) => (
              <AgentCard key={r.number} row={r} widget={widget} onAgent={onAgent} />
            ))}
          </div>
        ))}
        {win.end < lines && (
          <div
            aria-hidden="true"
            style={{ gridColumn: '1 / -1', height: tops[lines] - tops[win.end] - GRID_GAP_PX }}
          />
        )}
      </div>
    </ListClock>
  );
}

/** One state in the legend; the frame changes a few states' counts, not all. */
function LegendItemView({ kind, count }: { kind: AgentKind; count: number }) {
  return (
    <span className="inline-flex items-center gap-1.5" data-state={kind}>
      <span
        aria-hidden="true"
        className="h-2.5 w-2.5 rounded-sm"
        style={{ background: AGENT_STATE_LEGEND[kind].color }}
      />
      {AGENT_STATE_LEGEND[kind].label} <b data-count>{count}</b>
    </span>
  );
}

const LegendItem = memo(LegendItemView);

// A queue's name and its number of agents stay while its bar moves with the frames.
function LineNameView({ name, title, chat }: { name: string; title: string; chat: boolean }) {
  return (
    <span className="flex items-center gap-1 truncate text-[12px]" title={title}>
      {chat && <MessagesSquare size={13} aria-hidden="true" />}
      <span className="truncate">{name}</span>
    </span>
  );
}

const LineName = memo(LineNameView);

function LineCountView({ agents }: { agents: number }) {
  return (
    <span className="text-[11.5px] text-fg-3">
      {agents} {agents === 1 ? 'agente' : 'agentes'}
    </span>
  );
}

const LineCount = memo(LineCountView);

interface StateLineProps {
  name: string;
  title: string;
  chat: boolean;
  agents: number;
  segments: ReturnType<typeof stateSegments>;
}

function StateLineView({ name, title, chat, agents, segments }: StateLineProps) {
  return (
    <div className="contents">
      <LineName name={name} title={title} chat={chat} />
      <ShareBar segments={segments} title={title} />
      <LineCount agents={agents} />
    </div>
  );
}

// A frame moves the states of a few queues' agents: the other lines keep their name, bar and count.
const StateLine = memo(
  StateLineView,
  (a, b) =>
    a.name === b.name &&
    a.title === b.title &&
    a.chat === b.chat &&
    a.agents === b.agents &&
    (a.segments === b.segments ||
      (a.segments.length === b.segments.length &&
        a.segments.every((s, i) => {
          const t = b.segments[i];
          return s.key === t.key && s.count === t.count && s.label === t.label && s.color === t.color;
        }))),
);

// The counts of a list are kept while none of its agents moves: so are its segments.
const segmentsByCounts = new WeakMap<Record<AgentKind, number>, ReturnType<typeof stateSegments>>();
function stateSegmentsOf(counts: Record<AgentKind, number>): ReturnType<typeof stateSegments> {
  let segments = segmentsByCounts.get(counts);
  if (!segments) {
    segments = stateSegments(counts);
    segmentsByCounts.set(counts, segments);
  }
  return segments;
}

function AgentStateChart({ widget, data }: Pick<WidgetProps, 'widget' | 'data'>) {
  const counts = countAgentStates(data, widgetAgents(widget, data));
  const queues = widgetQueueNumbers(widget, data);
  const chats = data.chatEnabled ? widgetChatQueueIds(widget, data) : [];
  const lines =
    queues.length + chats.length > 1
      ? [
          ...queues.map((q) => ({
            key: `q${q}`,
            name: data.queueNames[q] || q,
            title: data.queueNames[q] || q,
            chat: false,
            agents: agentsOfQueues(data, [q]),
          })),
          ...chats.map((id) => {
            const name = data.chatQueues.find((c) => c.queue_id === id)?.queue_name || `Fila de chat ${id}`;
            return {
              key: `c${id}`,
              name,
              title: `${name} (fila de chat)`,
              chat: true,
              agents: agentsOfChatQueues(data, [id]),
            };
          }),
        ]
      : [];
  return (
    <div className="flex flex-col gap-3 p-3">
      <div className="flex flex-wrap gap-x-4 gap-y-1 text-[12px]" data-testid="agent-state-legend">
        {AGENT_STATE_ORDER.map((kind) => (
          <LegendItem key={kind} kind={kind} count={counts[kind]} />
        ))}
      </div>
      <ShareBar segments={stateSegmentsOf(counts)} title="Todos os agentes" className="h-[22px]" />
      {lines.length > 0 && (
        <div
          className="grid items-center gap-x-3 gap-y-2"
          style={{ gridTemplateColumns: 'minmax(0, 160px) 1fr auto' }}
        >
          {lines.map((line) => (
            <StateLine
              key={line.key}
              name={line.name}
              title={line.title}
              chat={line.chat}
              agents={line.agents.length}
              segments={stateSegmentsOf(countAgentStates(data, line.agents))}
            />
          ))}
        </div>
      )}
    </div>
  );
}

export function AgentsWidget(props: WidgetProps) {
  const { widget, width, height } = props;
  if (widget.format === 'cards') return <AgentCards {...props} />;
  if (widget.format === 'chart') return <AgentStateChart {...props} />;
  if (widget.format === 'both') {
    return (
      <ChartTableSplit
        width={width}
        height={height}
        chart={() => <AgentStateChart {...props} />}
        table={<AgentTable {...props} />}
      />
    );
  }
  return <AgentTable {...props} />;
}

// ---- agent statistics ----

const numberOf = (row: AgentDayStats) => String(row.agent.agent_number);

function statValue(row: AgentDayStats, key: string, data: DashboardData): unknown {
  switch (key) {
    case 'name':
      return row.agent.name;
    case 'state':
      return rank(row.live.kind);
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
