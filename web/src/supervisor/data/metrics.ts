/**
 * Finished numbers for the widgets from the dashboard data: each function decides, number by number,
 * whether the polled day figures or the live feed count. NaN marks a number that cannot be computed (the
 * formatters show "—"); a count known to be zero is 0; elapsed times without a start are -1.
 */
import { serverTimeToLocalIso } from '../../realtime/serverClock';
import type { DashboardData, HistorySample, QueueMetricValues, WfmAgentRecord } from './dashboardTypes';
import type { ScopeAgent } from './supervisorScopeStore';
import { TRANSFERRED_OUTSIDE_AGENTS } from './labels';

type Row = Record<string, unknown>;

export interface WidgetChoice {
  queues?: readonly string[];
  chatQueues?: readonly number[];
  bots?: readonly number[];
}

export function finiteOrNaN(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : NaN;
}

/** The value when finite, else 0. */
export function orZero(value: unknown): number {
  const n = finiteOrNaN(value);
  return Number.isNaN(n) ? 0 : n;
}

export function percentOf(part: number, whole: number): number {
  return whole > 0 ? (part * 100) / whole : NaN;
}

/** Half away from zero: −12.5 → −13, 12.5 → 13. */
export function roundAwayFromZero(value: number): number {
  const r = Math.sign(value) * Math.round(Math.abs(value));
  return r === 0 ? 0 : r;
}

const text = (value: unknown) => (value == null ? '' : String(value));
const rowsOf = (value: unknown): Row[] =>
  Array.isArray(value) ? value.filter((r): r is Row => typeof r === 'object' && r !== null) : [];

// ---- goal and choices ----

export function slaGoal(data: DashboardData): number {
  const goal = data.sla?.goal_pct;
  return typeof goal === 'number' && Number.isFinite(goal) ? goal : 80;
}

function chosen<T>(picked: readonly T[] | undefined, scope: readonly T[]): T[] {
  const inScope = (picked ?? []).filter((x) => scope.includes(x));
  return inScope;
}

export function widgetQueueNumbers(widget: WidgetChoice, data: DashboardData): string[] {
  const scope = data.queues.map((q) => String(q.queue_number));
  const picked = chosen((widget.queues ?? []).map(String), scope);
  return picked.length ? picked : scope;
}

export function widgetChatQueueIds(widget: WidgetChoice, data: DashboardData): number[] {
  const scope = data.chatQueues.map((q) => q.queue_id);
  const picked = chosen(widget.chatQueues, scope);
  return picked.length ? picked : scope;
}

export function widgetBotIds(widget: WidgetChoice, data: DashboardData): number[] {
  const scope = data.bots.map((b) => b.flow_id);
  const picked = chosen(widget.bots, scope);
  return picked.length ? picked : scope;
}

export function widgetQueuesTitle(widget: WidgetChoice, data: DashboardData): string {
  const picked = chosen(
    (widget.queues ?? []).map(String),
    data.queues.map((q) => String(q.queue_number)),
  );
  if (picked.length === 0) return 'Todas as filas';
  if (picked.length === 1) return data.queueNames[picked[0]] || picked[0];
  return `${picked.length} filas`;
}

export function widgetChatQueuesTitle(widget: WidgetChoice, data: DashboardData): string {
  const picked = chosen(
    widget.chatQueues,
    data.chatQueues.map((q) => q.queue_id),
  );
  if (picked.length === 0) return 'Todas as filas de chat';
  if (picked.length === 1) {
    return data.chatQueues.find((q) => q.queue_id === picked[0])?.queue_name || `Fila ${picked[0]}`;
  }
  return `${picked.length} filas de chat`;
}

export function widgetBotsTitle(widget: WidgetChoice, data: DashboardData): string {
  const picked = chosen(
    widget.bots,
    data.bots.map((b) => b.flow_id),
  );
  if (picked.length === 0) return 'Todos os bots';
  if (picked.length === 1)
    return data.bots.find((b) => b.flow_id === picked[0])?.flow_name || `Bot ${picked[0]}`;
  return `${picked.length} bots`;
}

// ---- agents ----

// The scope's agent list stays the same object until the scope is loaded again; each render asks for the
// agents of the same queues many times over (every queue figure counts its agents' states).
const agentsByQueues = new WeakMap<readonly ScopeAgent[], Map<string, ScopeAgent[]>>();

/** The agents of any of the queues, in scope order. The list is shared: never change it. */
export function agentsOfQueues(data: DashboardData, queueNumbers: readonly string[]): ScopeAgent[] {
  const agents = data.agents;
  let byKey = agentsByQueues.get(agents);
  if (!byKey) {
    byKey = new Map();
    agentsByQueues.set(agents, byKey);
  }
  const key = queueNumbers.join('\u0000');
  let found = byKey.get(key);
  if (!found) {
    found = agents.filter((a) => (a.queues ?? []).some((q) => queueNumbers.includes(String(q))));
    byKey.set(key, found);
  }
  return found;
}

const agentsByChatQueues = new WeakMap<readonly ScopeAgent[], Map<string, ScopeAgent[]>>();

/** The agents of the chat queues; the list is kept while the agents' list stays: never change it. */
export function agentsOfChatQueues(data: DashboardData, ids: readonly number[]): ScopeAgent[] {
  const agents = data.agents;
  let byKey = agentsByChatQueues.get(agents);
  if (!byKey) {
    byKey = new Map();
    agentsByChatQueues.set(agents, byKey);
  }
  const key = ids.join(',');
  let found = byKey.get(key);
  if (!found) {
    found = agents.filter((a) => (a.chat_queues ?? []).some((q) => ids.includes(q)));
    byKey.set(key, found);
  }
  return found;
}

const agentsByChoice = new WeakMap<readonly ScopeAgent[], Map<string, ScopeAgent[]>>();

/** The agents of the card's queues and chat queues, in scope order. The list is shared: never change it. */
export function widgetAgents(widget: WidgetChoice, data: DashboardData): ScopeAgent[] {
  const queues = widgetQueueNumbers(widget, data);
  const chats = data.chatEnabled ? widgetChatQueueIds(widget, data) : [];
  const agents = data.agents;
  let byKey = agentsByChoice.get(agents);
  if (!byKey) {
    byKey = new Map();
    agentsByChoice.set(agents, byKey);
  }
  const key = `${queues.join('\u0000')}\u0001${chats.join('\u0000')}`;
  let found = byKey.get(key);
  if (!found) {
    found = agents.filter(
      (a) =>
        (a.queues ?? []).some((q) => queues.includes(String(q))) ||
        (a.chat_queues ?? []).some((q) => chats.includes(q)),
    );
    byKey.set(key, found);
  }
  return found;
}

export type AgentKind = 'available' | 'ringing' | 'in_call' | 'paused' | 'logged_out';

export interface AgentLiveSummary {
  kind: AgentKind;
  since: string | null;
  reason: string;
  ext: string;
  loggedInAt: string | null;
}

export function agentLiveOf(data: DashboardData, agent: ScopeAgent): AgentLiveSummary {
  const live = data.states[String(agent.agent_number)];
  if (!live)
    return {
      kind: 'logged_out',
      since: null,
      reason: '',
      ext: text(agent.extension_number),
      loggedInAt: null,
    };
  return {
    kind: live.state,
    since: live.stateSince,
    reason: live.pauseReason,
    ext: live.extensionNumber || text(agent.extension_number),
    loggedInAt: live.loggedInAt,
  };
}

type LiveStates = DashboardData['states'];

// The lists come from the caches above, so one list is counted once per change of the states, however many
// cards and rows ask; the feed keeps the record of every agent it did not move, so a list none of whose
// agents moved keeps its counts (the same record) without counting again.
const stateCounts = new WeakMap<
  readonly ScopeAgent[],
  { states: LiveStates; counts: Record<AgentKind, number>; lives: Array<LiveStates[string] | undefined> }
>();

/** How many of the agents are in each state. The record is shared: never change it. */
export function countAgentStates(
  data: DashboardData,
  agents: readonly ScopeAgent[],
): Record<AgentKind, number> {
  const states = data.states;
  const known = stateCounts.get(agents);
  if (known) {
    if (known.states === states) return known.counts;
    if (sameLives(known.lives, states, agents)) {
      known.states = states;
      return known.counts;
    }
  }
  const lives = agents.map((agent) => states[String(agent.agent_number)]);
  const counts = tallyAgentStates(lives);
  stateCounts.set(agents, { states, counts, lives });
  return counts;
}

function sameLives(
  lives: ReadonlyArray<LiveStates[string] | undefined>,
  states: LiveStates,
  agents: readonly ScopeAgent[],
): boolean {
  for (let i = 0; i < agents.length; i += 1) {
    if (states[String(agents[i].agent_number)] !== lives[i]) return false;
  }
  return true;
}

function tallyAgentStates(lives: ReadonlyArray<LiveStates[string] | undefined>): Record<AgentKind, number> {
  const counts: Record<AgentKind, number> = {
    available: 0,
    ringing: 0,
    in_call: 0,
    paused: 0,
    logged_out: 0,
  };
  for (const live of lives) counts[live ? live.state : 'logged_out'] += 1;
  return counts;
}

// The same start times come back every clock second for every agent of every list.
const parsedTimes = new Map<string, number>();

function parseTime(time: string): number {
  let ms = parsedTimes.get(time);
  if (ms === undefined) {
    if (parsedTimes.size > 20_000) parsedTimes.clear();
    ms = Date.parse(time);
    parsedTimes.set(time, ms);
  }
  return ms;
}

export function elapsedSeconds(time: string | null | undefined, now: number): number {
  if (!time) return -1;
  const start = parseTime(time);
  if (!Number.isFinite(start)) return -1;
  return Math.max(0, Math.floor((now - start) / 1000));
}

// ---- schedule adherence ----

export interface AgentAdherence {
  expected: string;
  outSecs: number;
  inAdherence: boolean;
  pct: number;
}

export const NO_ADHERENCE: AgentAdherence = Object.freeze({
  expected: '',
  outSecs: -1,
  inAdherence: false,
  pct: -1,
});

export const WFM_EXPECTED_LABELS: Record<string, string> = {
  work: 'Atendendo',
  break: 'Pausa planejada',
  off: 'Fora do turno',
};

export function agentAdherence(data: DashboardData, agentNumber: string): AgentAdherence {
  const record: WfmAgentRecord | undefined = data.wfmAgents[String(agentNumber)];
  if (!record) return NO_ADHERENCE;
  const live = data.states[String(agentNumber)];
  const kind: AgentKind = live ? live.state : 'logged_out';
  const expected = record.expected;
  const inAdherence =
    expected === 'off' ||
    (expected === 'work' && (kind === 'available' || kind === 'ringing' || kind === 'in_call')) ||
    (expected === 'break' && kind === 'paused');
  let outSecs = -1;
  if (!inAdherence) {
    const start =
      record.in_adherence === true ? (live?.stateSince ?? null) : serverTimeToLocalIso(record.out_since);
    outSecs = Math.max(0, elapsedSeconds(start, data.now));
  }
  const scheduled = record.adherence?.scheduled_sec;
  const rawPct = record.adherence?.pct;
  const pct =
    typeof scheduled === 'number' && scheduled > 0 && typeof rawPct === 'number' && Number.isFinite(rawPct)
      ? Math.round(rawPct)
      : -1;
  return { expected: (expected && WFM_EXPECTED_LABELS[expected]) || '', outSecs, inAdherence, pct };
}

// ---- call queues ----

export interface QueueMetrics {
  total: number;
  answered: number;
  abandoned: number;
  lost: number;
  waiting: number;
  inService: number;
  available: number;
  busy: number;
  paused: number;
  loggedOut: number;
  tme: number;
  tma: number;
  waitMax: number;
  abandonTime: number;
  timeout: number;
  exitKey: number;
  exitEmpty: number;
  transferred: number;
  waitMaxAnswered: number;
  waitMaxAbandoned: number;
  talkTotal: number;
  talkMax: number;
  peakWaiting: number;
  answeredPct: number;
  abandonedPct: number;
  sl: number;
  answeredInSla: number;
  surveyNps: number;
  surveyAnswers: number;
}

export function reportQueuesOf(data: DashboardData, queueNumbers: readonly string[]): Row[] {
  return rowsOf(data.today?.report_queues).filter((r) => queueNumbers.includes(text(r.queue_number)));
}

export interface ReportQueueExtras {
  timeout: number;
  exit_key: number;
  exit_empty: number;
  transferred: number;
  talk_total: number;
  wait_max_answered: number;
  wait_max_abandoned: number;
  talk_max: number;
  peak_waiting: number;
}

const EXTRA_SUMS = ['timeout', 'exit_key', 'exit_empty', 'transferred', 'talk_total'] as const;
const EXTRA_MAXIMA = ['wait_max_answered', 'wait_max_abandoned', 'talk_max', 'peak_waiting'] as const;

export function reportQueueExtras(data: DashboardData, queueNumbers: readonly string[]): ReportQueueExtras {
  const out = {} as ReportQueueExtras;
  const present = Array.isArray(data.today?.report_queues);
  const rows = reportQueuesOf(data, queueNumbers);
  for (const key of EXTRA_SUMS) out[key] = present ? rows.reduce((s, r) => s + orZero(r[key]), 0) : NaN;
  for (const key of EXTRA_MAXIMA) {
    const values = rows.map((r) => finiteOrNaN(r[key])).filter((v) => !Number.isNaN(v));
    out[key] = present && values.length ? Math.max(...values) : NaN;
  }
  return out;
}

type QueueLive = NonNullable<DashboardData['live']>[string];

// Every card and row showing queue figures asks for the same queue sets at each render; the figures only
// change with the records they are made of, so each set is computed once per change of any of them. A feed
// frame brings every queue's live figures anew, but moves few of them: a set whose own live figures, agents'
// counts and day figures stay keeps its record from before.
interface QueueFigureEntry {
  polled: PolledQueueFigures;
  counts: Record<AgentKind, number>;
  lives: Array<QueueLive | undefined>;
  figures: QueueMetrics;
}
interface QueueFigureCache {
  today: DashboardData['today'];
  live: DashboardData['live'];
  states: DashboardData['states'];
  agents: DashboardData['agents'];
  surveys: DashboardData['surveys'];
  bySet: Map<string, QueueFigureEntry>;
  before: Map<string, QueueFigureEntry> | null;
}
let queueFigures: QueueFigureCache | null = null;

/** The live fields the figures are made of. */
const sameLiveFigures = (a: QueueLive | undefined, b: QueueLive | undefined) =>
  a === b ||
  (a != null &&
    b != null &&
    a.total === b.total &&
    a.answered === b.answered &&
    a.abandoned === b.abandoned &&
    Object.is(a.avg_wait_sec, b.avg_wait_sec) &&
    Object.is(a.avg_service_sec, b.avg_service_sec) &&
    Object.is(a.avg_abandon_sec, b.avg_abandon_sec) &&
    a.waiting === b.waiting &&
    a.in_service === b.in_service);

/** The figures of a set of queues. The record is shared: never change it. */
export function queueMetrics(data: DashboardData, queueNumbers: readonly string[]): QueueMetrics {
  const { today, live, states, agents, surveys } = data;
  let cache = queueFigures;
  if (
    !cache ||
    cache.today !== today ||
    cache.live !== live ||
    cache.states !== states ||
    cache.agents !== agents ||
    cache.surveys !== surveys
  ) {
    cache = { today, live, states, agents, surveys, bySet: new Map(), before: cache?.bySet ?? null };
    queueFigures = cache;
  }
  const key = queueNumbers.join('\u0000');
  let entry = cache.bySet.get(key);
  if (!entry) {
    const polled = polledQueueFigures(data, key, queueNumbers);
    const counts = countAgentStates(data, agentsOfQueues(data, queueNumbers));
    const lives = queueNumbers.map((q) => live?.[q]);
    const old = cache.before?.get(key);
    entry =
      old &&
      old.polled === polled &&
      old.counts === counts &&
      lives.every((s, i) => sameLiveFigures(s, old.lives[i]))
        ? old
        : { polled, counts, lives, figures: computeQueueMetrics(data, queueNumbers, polled, counts) };
    cache.bySet.set(key, entry);
  }
  return entry.figures;
}

interface PolledQueueFigures {
  p: {
    total: number;
    answered: number;
    abandoned: number;
    timeout: number;
    wait: number;
    talk: number;
    waitMax: number;
    abandonW: number;
    inSla: number;
    base: number;
  };
  polledAbandonUsable: boolean;
  extras: ReportQueueExtras;
  survey: SurveyMetrics;
}

// The day's figures and the surveys come every few seconds, the live figures and states at every frame:
// the polled side of a set is kept until its own records change.
let polledFigures: {
  today: DashboardData['today'];
  surveys: DashboardData['surveys'];
  bySet: Map<string, PolledQueueFigures>;
} | null = null;

function polledQueueFigures(
  data: DashboardData,
  key: string,
  queueNumbers: readonly string[],
): PolledQueueFigures {
  const { today, surveys } = data;
  let cache = polledFigures;
  if (!cache || cache.today !== today || cache.surveys !== surveys) {
    cache = { today, surveys, bySet: new Map() };
    polledFigures = cache;
  }
  let figures = cache.bySet.get(key);
  if (!figures) {
    figures = computePolledQueueFigures(data, queueNumbers);
    cache.bySet.set(key, figures);
  }
  return figures;
}

function computePolledQueueFigures(data: DashboardData, queueNumbers: readonly string[]): PolledQueueFigures {
  const rows = rowsOf(data.today?.queues).filter((r) => queueNumbers.includes(text(r.queue_number)));
  const p = {
    total: 0,
    answered: 0,
    abandoned: 0,
    timeout: 0,
    wait: 0,
    talk: 0,
    waitMax: 0,
    abandonW: 0,
    inSla: 0,
    base: 0,
  };
  for (const r of rows) {
    const answered = orZero(r.answered);
    const abandoned = orZero(r.abandoned);
    p.total += orZero(r.total);
    p.answered += answered;
    p.abandoned += abandoned;
    p.timeout += orZero(r.timeout);
    p.wait += orZero(r.avg_wait_sec) * answered;
    p.talk += orZero(r.avg_talk_sec) * answered;
    p.waitMax = Math.max(p.waitMax, orZero(r.max_wait_sec));
    p.abandonW += orZero(r.avg_abandon_sec) * abandoned;
    p.inSla += orZero(r.answered_in_sla);
    p.base += r.sl_base === undefined ? answered : orZero(r.sl_base);
  }
  return {
    p,
    polledAbandonUsable: rows.length > 0 && rows.every((r) => 'avg_abandon_sec' in r),
    extras: reportQueueExtras(data, queueNumbers),
    survey: mergeSurveyMetrics(surveyQueueRowsOf(data, queueNumbers, [])),
  };
}

function computeQueueMetrics(
  data: DashboardData,
  queueNumbers: readonly string[],
  polled: PolledQueueFigures,
  counts: Record<AgentKind, number>,
): QueueMetrics {
  const today = data.today;
  const { p, polledAbandonUsable, extras, survey } = polled;

  const l = {
    total: 0,
    answered: 0,
    abandoned: 0,
    wait: 0,
    service: 0,
    abandonW: 0,
    waiting: 0,
    inService: 0,
  };
  let liveAbandonUsable = false;
  if (data.live) {
    for (const q of queueNumbers) {
      const s = data.live[q];
      if (!s) continue;
      l.total += s.total;
      l.answered += s.answered;
      l.abandoned += s.abandoned;
      l.wait += s.avg_wait_sec * s.answered;
      l.service += s.avg_service_sec * s.answered;
      if (s.avg_abandon_sec !== undefined) liveAbandonUsable = true;
      l.abandonW += (s.avg_abandon_sec ?? 0) * s.abandoned;
      l.waiting += s.waiting;
      l.inService += s.in_service;
    }
  }

  const has = today != null;
  const total = has ? Math.max(p.total, l.total) : l.total;
  const answered = has ? Math.max(p.answered, l.answered) : l.answered;
  const abandoned = has ? Math.max(p.abandoned, l.abandoned) : l.abandoned;
  const average = (polled: number, live: number) =>
    has && p.answered > 0 ? polled / p.answered : l.answered > 0 ? live / l.answered : 0;
  let abandonTime = NaN;
  if (has && polledAbandonUsable) abandonTime = p.abandoned > 0 ? p.abandonW / p.abandoned : 0;
  else if (liveAbandonUsable) abandonTime = l.abandoned > 0 ? l.abandonW / l.abandoned : 0;
  const timeout = Number.isFinite(extras.timeout) ? extras.timeout : has ? p.timeout : NaN;

  return {
    total,
    answered,
    abandoned,
    lost: has ? Math.max(p.abandoned + p.timeout, l.abandoned) : l.abandoned,
    waiting: l.waiting,
    inService: l.inService,
    available: counts.available,
    busy: counts.ringing + counts.in_call,
    paused: counts.paused,
    loggedOut: counts.logged_out,
    tme: average(p.wait, l.wait),
    tma: average(p.talk, l.service),
    waitMax: has ? p.waitMax : NaN,
    abandonTime,
    timeout,
    exitKey: extras.exit_key,
    exitEmpty: extras.exit_empty,
    transferred: extras.transferred,
    talkTotal: extras.talk_total,
    waitMaxAnswered: extras.wait_max_answered,
    waitMaxAbandoned: extras.wait_max_abandoned,
    talkMax: extras.talk_max,
    peakWaiting: extras.peak_waiting,
    answeredPct: total > 0 ? (answered * 100) / total : NaN,
    abandonedPct: total > 0 ? (abandoned * 100) / total : NaN,
    sl: has && p.base > 0 ? (p.inSla * 100) / p.base : NaN,
    answeredInSla: has ? p.inSla : 0,
    surveyNps: survey.nps,
    surveyAnswers: survey.npsAnswers,
  };
}

export interface WaitBandCounts {
  limits: number[];
  answered: number[];
  abandoned: number[];
}

export function waitBandCounts(data: DashboardData, queueNumbers: readonly string[]): WaitBandCounts | null {
  const limits = data.today?.wait_bands;
  if (!Array.isArray(data.today?.report_queues) || !Array.isArray(limits) || limits.length !== 4) return null;
  const rows = reportQueuesOf(data, queueNumbers);
  const band = (kind: string) =>
    [1, 2, 3, 4, 5].map((i) => rows.reduce((s, r) => s + orZero(r[`band_${kind}_${i}`]), 0));
  return { limits: [...limits], answered: band('answered'), abandoned: band('abandoned') };
}

export interface HourlyCallRow {
  hour: number;
  received: number;
  answered: number;
  lost: number;
}

export function hourlyCalls(data: DashboardData, queueNumbers: readonly string[]): HourlyCallRow[] {
  if (!data.today) return [];
  const byHour = new Map<number, HourlyCallRow>();
  for (const r of rowsOf(data.today.hourly)) {
    if (!queueNumbers.includes(text(r.queue_number))) continue;
    const hour = finiteOrNaN(r.hour);
    if (!Number.isInteger(hour)) continue;
    const row = byHour.get(hour) ?? { hour, received: 0, answered: 0, lost: 0 };
    row.received += orZero(r.received);
    row.answered += orZero(r.answered);
    row.lost += orZero(r.lost);
    byHour.set(hour, row);
  }
  const hours = [...byHour.keys()];
  const current = new Date(data.now).getHours();
  const from = Math.min(8, ...hours);
  const to = Math.max(current, ...hours);
  const out: HourlyCallRow[] = [];
  if (hours.length === 0 && current < 8) return out;
  for (let h = from; h <= to; h += 1)
    out.push(byHour.get(h) ?? { hour: h, received: 0, answered: 0, lost: 0 });
  return out;
}

// ---- agent day statistics ----

export interface AgentDayStats {
  agent: ScopeAgent;
  live: AgentLiveSummary;
  total: number;
  answered: number;
  missed: number;
  talk: number;
  tma: number;
  pauses: number | null;
  pauseSec: number | null;
  noAnswer: number;
  canceled: number;
  answerRate: number;
  transferred: number;
  directIn: number;
  directOut: number;
  directInternal: number;
  directTalk: number;
  ringAvg: number;
  ringMax: number;
  logged: number;
  firstLogin: string | null;
  occupancy: number;
  pausePct: number;
  idlePct: number;
}

function cappedPercent(value: number | null, base: number): number {
  if (value == null || !Number.isFinite(value) || !(base > 0)) return NaN;
  return Math.min(100, (value * 100) / base);
}

interface DayStatsEntry {
  /** The agent's live state the row was made from. */
  state: DashboardData['states'][string] | undefined;
  /** The row as of the day's figures, before the running pause or login is added. */
  base: AgentDayStats;
  /** When the pause running now started, for an agent whose pause time runs on. */
  pausedSince: string | null | undefined;
  /** The agent is still logged in by the report and online: its login time runs on. */
  loggedRuns: boolean;
  /** The last row with the running times added, kept while the clock's second does not move them. */
  timed?: { pauseRun: number; loggedRun: number; row: AgentDayStats };
}

interface DayStatsCache {
  today: DashboardData['today'];
  R: boolean;
  anyPolledPause: boolean;
  polledOf: Map<string, Row>;
  reportOf: Map<string, Row>;
  /** One per agent of the list, in its order. */
  entries: Array<DayStatsEntry | undefined>;
}

// The table draws at every feed frame, but a frame moves a few agents and the clock: a row is made again
// when the day's figures or its agent's state change (the feed keeps the state record of an agent it did
// not move), and only the running pauses and logins move with the clock. Kept per agent list and queue
// set (see `agentsOfQueues`).
const dayStatsByAgents = new WeakMap<readonly ScopeAgent[], DayStatsCache>();

export function agentDayStats(data: DashboardData, queueNumbers: readonly string[]): AgentDayStats[] {
  const { today, states, now } = data;
  const agents = agentsOfQueues(data, queueNumbers);
  let cache = dayStatsByAgents.get(agents);
  if (!cache || cache.today !== today) {
    cache = dayStatsCache(today);
    dayStatsByAgents.set(agents, cache);
  }
  // The clock offset to the server may move between two frames of the same day's figures.
  const G = serverTimeToLocalIso(today?.generated_at);
  const gMs = G ? Date.parse(G) : NaN;
  const runningSince = (t: string | null) => {
    if (!Number.isFinite(gMs)) return 0;
    const tMs = t ? parseTime(t) : NaN;
    const from = Number.isFinite(tMs) ? Math.max(tMs, gMs) : gMs;
    return Math.max(0, Math.floor((now - from) / 1000));
  };
  const { entries } = cache;
  return agents.map((agent, i) => {
    const state = states[String(agent.agent_number)];
    let entry = entries[i];
    if (!entry || entry.state !== state) {
      entry = dayStatsEntry(cache, data, agent, state);
      entries[i] = entry;
    }
    const { base, pausedSince, loggedRuns, timed } = entry;
    const pauseRun = pausedSince !== undefined ? runningSince(pausedSince) : 0;
    const loggedRun = loggedRuns ? runningSince(null) : 0;
    if (pauseRun === 0 && loggedRun === 0) return base;
    // A page draws a few times a second; the running times move once a second.
    if (timed && timed.pauseRun === pauseRun && timed.loggedRun === loggedRun) return timed.row;
    const pauseSec = base.pauseSec == null ? null : base.pauseSec + pauseRun;
    const row = withTimes(base, pauseSec, base.logged + loggedRun);
    entry.timed = { pauseRun, loggedRun, row };
    return row;
  });
}

// Each row with running times to the row it was made from, which stays while the clock moves.
const dayStatsBases = new WeakMap<AgentDayStats, AgentDayStats>();

/** The row `row` was made from: the same agent's day but for the figures that run on with the clock. */
export function dayStatsBase(row: AgentDayStats): AgentDayStats {
  return dayStatsBases.get(row) ?? row;
}

/** Figures of an agent's day that run on with the clock (a running pause, a running login). */
export const AGENT_DAY_CLOCKED: ReadonlySet<string> = new Set([
  'pauseSec',
  'logged',
  'occupancy',
  'pausePct',
]);

function withTimes(row: AgentDayStats, pauseSec: number | null, logged: number): AgentDayStats {
  const timed = {
    ...row,
    pauseSec,
    logged,
    occupancy: pauseSec == null ? NaN : cappedPercent(row.talk, logged - pauseSec),
    pausePct: pauseSec == null ? NaN : cappedPercent(pauseSec, logged),
  };
  dayStatsBases.set(timed, row);
  return timed;
}

function dayStatsCache(today: DashboardData['today']): DayStatsCache {
  const polledRows = rowsOf(today?.agents);
  // By agent number, the first row of each winning, as a search from the top would find it.
  const byNumber = (rows: Row[]) => {
    const map = new Map<string, Row>();
    for (const r of rows) {
      const key = text(r.agent_number);
      if (!map.has(key)) map.set(key, r);
    }
    return map;
  };
  return {
    today,
    R: Array.isArray(today?.report_agents),
    anyPolledPause: polledRows.some((r) => 'pause_sec' in r),
    polledOf: byNumber(polledRows),
    reportOf: byNumber(rowsOf(today?.report_agents)),
    entries: [],
  };
}

function dayStatsEntry(
  cache: DayStatsCache,
  data: DashboardData,
  agent: ScopeAgent,
  state: DashboardData['states'][string] | undefined,
): DayStatsEntry {
  const { R, anyPolledPause } = cache;
  const number = String(agent.agent_number);
  const polled = cache.polledOf.get(number);
  const report = cache.reportOf.get(number);
  const value = (field: string) => (R ? finiteOrNaN(report?.[field]) : NaN);
  const count = (field: string) => (R ? orZero(report?.[field]) : NaN);
  const live = agentLiveOf(data, agent);

  const answered = R ? count('answered') : orZero(polled?.answered);
  const noAnswer = R ? count('no_answer') : orZero(polled?.missed);
  const canceled = count('canceled');
  const total = answered + noAnswer + (Number.isNaN(canceled) ? 0 : canceled);
  const talk = R ? count('talk_total') : orZero(polled?.total_talk_sec);

  const pauseSec: number | null = R ? count('pause_sec') : anyPolledPause ? orZero(polled?.pause_sec) : null;
  const pauses: number | null = R ? count('pauses') : anyPolledPause ? orZero(polled?.pause_count) : null;
  const logged = value('logged');
  const tma = R ? value('tma') : orZero(polled?.answered) > 0 ? finiteOrNaN(polled?.avg_talk_sec) : NaN;

  const base = withTimes(
    {
      agent,
      live,
      total,
      answered,
      missed: total - answered,
      talk,
      tma,
      pauses,
      pauseSec,
      noAnswer,
      canceled,
      answerRate: cappedPercent(answered, total),
      transferred: count('transferred'),
      directIn: count('direct_in'),
      directOut: count('direct_out'),
      directInternal: count('direct_internal'),
      directTalk: count('direct_talk'),
      ringAvg: value('ring_avg'),
      ringMax: value('ring_max'),
      logged,
      firstLogin: R && typeof report?.first_login === 'string' ? report.first_login : null,
      occupancy: NaN,
      pausePct: NaN,
      idlePct: value('idle_pct'),
    },
    pauseSec,
    logged,
  );
  return {
    state,
    base,
    pausedSince: pauseSec != null && live.kind === 'paused' ? live.since : undefined,
    loggedRuns: R && report?.still_logged === true && live.kind !== 'logged_out',
  };
}

// ---- surveys ----

export interface SurveyMetrics {
  nps: number;
  npsAnswers: number;
  npsAvg: number;
  promoters: number;
  passives: number;
  detractors: number;
  promotersPct: number;
  passivesPct: number;
  detractorsPct: number;
  attendances: number;
  offered: number;
  answered: number;
  noAnswer: number;
  inProgress: number;
  notOffered: number;
  responseRate: number;
  csatAvg: number;
  csatAnswers: number;
  csatSatisfiedPct: number;
  comments: number;
  voiceComments: number;
  alerts: number;
  alertsOpen: number;
}

const SURVEY_FIELDS: Array<[keyof SurveyMetrics, string]> = [
  ['nps', 'nps'],
  ['npsAnswers', 'nps_answers'],
  ['npsAvg', 'nps_avg'],
  ['promoters', 'promoters'],
  ['passives', 'passives'],
  ['detractors', 'detractors'],
  ['promotersPct', 'promoters_pct'],
  ['passivesPct', 'passives_pct'],
  ['detractorsPct', 'detractors_pct'],
  ['attendances', 'attendances'],
  ['offered', 'offered'],
  ['noAnswer', 'no_answer'],
  ['inProgress', 'in_progress'],
  ['notOffered', 'not_offered'],
  ['responseRate', 'response_rate'],
  ['csatAvg', 'csat_avg'],
  ['csatAnswers', 'csat_answers'],
  ['csatSatisfiedPct', 'csat_satisfied_pct'],
  ['comments', 'comments'],
  ['voiceComments', 'voice_comments'],
  ['alerts', 'alerts'],
  ['alertsOpen', 'alerts_open'],
];

export const EMPTY_SURVEY_METRICS: SurveyMetrics = Object.freeze(
  Object.fromEntries(
    [...SURVEY_FIELDS.map(([k]) => k), 'answered'].map((k) => [k, NaN]),
  ) as unknown as SurveyMetrics,
);

export function surveyRowMetrics(row: Row | null | undefined): SurveyMetrics {
  if (!row) return EMPTY_SURVEY_METRICS;
  const out = {} as SurveyMetrics;
  for (const [key, field] of SURVEY_FIELDS) out[key] = finiteOrNaN(row[field]);
  out.answered = finiteOrNaN(row.completed) + finiteOrNaN(row.partial);
  return out;
}

const SUMMED: Array<[keyof SurveyMetrics, string]> = [
  ['npsAnswers', 'nps_answers'],
  ['promoters', 'promoters'],
  ['passives', 'passives'],
  ['detractors', 'detractors'],
  ['attendances', 'attendances'],
  ['offered', 'offered'],
  ['noAnswer', 'no_answer'],
  ['inProgress', 'in_progress'],
  ['notOffered', 'not_offered'],
  ['csatAnswers', 'csat_answers'],
  ['comments', 'comments'],
  ['voiceComments', 'voice_comments'],
  ['alerts', 'alerts'],
  ['alertsOpen', 'alerts_open'],
];

export function mergeSurveyMetrics(rows: Row[] | null): SurveyMetrics {
  if (rows == null) return EMPTY_SURVEY_METRICS;
  if (rows.length === 1) return surveyRowMetrics(rows[0]);
  const sum = (field: string) => rows.reduce((s, r) => s + orZero(r[field]), 0);
  const weighted = (field: string, weight: string) =>
    rows.reduce(
      (s, r) => (Number.isFinite(finiteOrNaN(r[field])) ? s + (r[field] as number) * orZero(r[weight]) : s),
      0,
    );
  const out = {} as SurveyMetrics;
  for (const [key, field] of SUMMED) out[key] = sum(field);
  out.answered = sum('completed') + sum('partial');
  const n = out.npsAnswers;
  out.nps = n > 0 ? roundAwayFromZero(((out.promoters - out.detractors) * 100) / n) : NaN;
  out.npsAvg = n > 0 ? weighted('nps_avg', 'nps_answers') / n : NaN;
  out.promotersPct = percentOf(out.promoters, n);
  out.passivesPct = percentOf(out.passives, n);
  out.detractorsPct = percentOf(out.detractors, n);
  out.responseRate = percentOf(out.answered, out.offered);
  out.csatAvg = out.csatAnswers > 0 ? weighted('csat_avg', 'csat_answers') / out.csatAnswers : NaN;
  out.csatSatisfiedPct = percentOf(sum('csat_satisfied'), out.csatAnswers);
  return out;
}

export function surveyTotals(data: DashboardData): SurveyMetrics {
  return data.surveys ? surveyRowMetrics(data.surveys.totals as Row | undefined) : EMPTY_SURVEY_METRICS;
}

export function surveyQueueRowsOf(
  data: DashboardData,
  queueNumbers: readonly string[],
  chatQueueIds: readonly number[],
): Row[] | null {
  if (!data.surveys) return null;
  return rowsOf(data.surveys.queues).filter((r) =>
    r.queue_channel === 'chat'
      ? chatQueueIds.includes(r.chat_queue_id as number)
      : queueNumbers.includes(text(r.queue_number)),
  );
}

export function agentSurveyMetrics(data: DashboardData, agentNumber: string): SurveyMetrics {
  if (!data.surveys) return EMPTY_SURVEY_METRICS;
  const row = rowsOf(data.surveys.agents).find(
    (r) => r.agent_transferred !== true && text(r.agent_number) === String(agentNumber),
  );
  return row ? surveyRowMetrics(row) : mergeSurveyMetrics([]);
}

export interface SurveyBreakdownRow {
  key: string;
  name: string;
  sub: string;
  chat: boolean;
  none: boolean;
  transferred: boolean;
  v: SurveyMetrics;
}

const str = (value: unknown) => (typeof value === 'string' ? value : '');

export function surveyBreakdown(
  data: DashboardData,
  grouping: string,
  kindLabel: (kind: string) => string,
): SurveyBreakdownRow[] {
  if (!data.surveys) return [];
  const base = { sub: '', chat: false, none: false, transferred: false };
  if (grouping === 'agent') {
    return rowsOf(data.surveys.agents).map((r) => {
      if (r.agent_transferred === true) {
        return {
          ...base,
          key: 'a:~transferred',
          name: TRANSFERRED_OUTSIDE_AGENTS,
          transferred: true,
          v: surveyRowMetrics(r),
        };
      }
      const number = str(r.agent_number);
      const name = str(r.agent) || (number ? `Agente ${number}` : 'Sem agente identificado');
      return { ...base, key: `a:${number}`, name, sub: number, none: number === '', v: surveyRowMetrics(r) };
    });
  }
  if (grouping === 'question') {
    return rowsOf(data.surveys.questions).map((r, i) => ({
      ...base,
      key: `q:${str(r.question_key)}:${i}`,
      name: str(r.question) || str(r.question_key),
      sub: kindLabel(str(r.kind)),
      v: surveyRowMetrics(r),
    }));
  }
  return rowsOf(data.surveys.queues).map((r) => {
    const chat = r.queue_channel === 'chat';
    const number = str(r.queue_number);
    const name = str(r.queue) || number || `Fila ${text(r.chat_queue_id)}`;
    return chat
      ? { ...base, key: `c:${text(r.chat_queue_id)}`, name, chat: true, v: surveyRowMetrics(r) }
      : { ...base, key: `v:${number}`, name, sub: number, v: surveyRowMetrics(r) };
  });
}

export interface SurveyHourlyRow {
  hour: number;
  answered: number;
  noAnswer: number;
  offered: number;
}

/** Rows from the first to the last with a value above 0 in `field`; none when no row has one. */
export function trimToActive<T>(rows: T[], value: (row: T) => number): T[] {
  const first = rows.findIndex((r) => value(r) > 0);
  if (first < 0) return [];
  let last = rows.length - 1;
  while (last > first && !(value(rows[last]) > 0)) last -= 1;
  return rows.slice(first, last + 1);
}

export function surveyHourly(data: DashboardData): SurveyHourlyRow[] {
  const rows = rowsOf(data.surveys?.hourly).map((r) => ({
    hour: orZero(r.hour),
    answered: orZero(r.completed) + orZero(r.partial),
    noAnswer: orZero(r.no_answer),
    offered: orZero(r.offered),
  }));
  return trimToActive(rows, (r) => r.offered);
}

// ---- history ----

export const HISTORY_KEYS = [
  'waiting',
  'inService',
  'answered',
  'abandoned',
  'tme',
  'tma',
  'sl',
  'available',
] as const;
const MEAN_KEYS = new Set(['tme', 'tma', 'sl']);

/** The eight sampled figures of each scope queue, each queue alone. */
export function historySample(data: DashboardData, t: number): HistorySample {
  const per: Record<string, QueueMetricValues> = {};
  for (const q of data.queues) {
    const number = String(q.queue_number);
    const m = queueMetrics(data, [number]);
    per[number] = Object.fromEntries(HISTORY_KEYS.map((k) => [k, m[k]]));
  }
  return { t, per };
}

export function historySeries(data: DashboardData, queueNumbers: readonly string[], key: string): number[] {
  return data.history.map((sample) => {
    const values = queueNumbers
      .map((q) => sample.per[q]?.[key])
      .filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
    if (values.length === 0) return 0;
    const sum = values.reduce((s, v) => s + v, 0);
    return MEAN_KEYS.has(key) ? sum / values.length : sum;
  });
}
