/**
 * Finished numbers for the widgets from the dashboard data: each function decides, number by number,
 * whether the polled day figures or the live feed count. NaN marks a number that cannot be computed (the
 * formatters show "—"); a count known to be zero is 0; elapsed times without a start are -1.
 *
 * Here the cards' choices, the agents and their states, and schedule adherence; the queues' figures, the
 * agents' days and the surveys' are in queueMetrics, agentDayStats and surveyMetrics.
 */
import { serverTimeToLocalIso } from '../../session/serverClock';
import type { DashboardData, WfmAgentRecord } from './dashboardTypes';
import type { ScopeAgent } from './supervisorScopeStore';

export type Row = Record<string, unknown>;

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

export const text = (value: unknown) => (value == null ? '' : String(value));
export const rowsOf = (value: unknown): Row[] =>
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

export function parseTime(time: string): number {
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
