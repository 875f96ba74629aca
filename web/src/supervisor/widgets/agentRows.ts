/**
 * The live agents card's rows: one per agent of the chosen queues, built from the frame's records and kept
 * while what it was built from stays, so that a frame that moves a few agents leaves the other rows (and
 * everything drawn from them) as they were; and their orders, made once per list and sort.
 */
import type { DashboardData } from '../data/dashboardTypes';
import {
  agentAdherence,
  agentLiveOf,
  elapsedSeconds,
  widgetAgents,
  type AgentKind,
  type AgentLiveSummary,
} from '../data/metrics';
import { agentSurveyMetrics } from '../data/surveyMetrics';
import type { Widget } from '../model/dashboardModel';
import type { ScopeAgent } from '../data/supervisorScopeStore';
import type { AgentLiveState } from '../../agent/session/liveState';
import { AGENT_STATE_ORDER, sortRows } from './formats';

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

export const stateRank = (kind: AgentKind) => AGENT_STATE_ORDER.indexOf(kind);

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
    state: stateRank(live.kind),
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
export function sortedAgentRows(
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

/**
 * Sorted rows cut where the state changes. Each state's rows get a container of their own: an agent whose
 * state changes leaves one and enters another, where one list in state order would make the browser move
 * every row between the agent's old and new places.
 */
export function stateRuns(sorted: AgentRow[]): Array<{ kind: string; rows: AgentRow[] }> {
  const runs: Array<{ kind: string; rows: AgentRow[] }> = [];
  for (const r of sorted) {
    const last = runs[runs.length - 1];
    if (last && last.kind === r.live.kind) last.rows.push(r);
    else runs.push({ kind: r.live.kind, rows: [r] });
  }
  return runs;
}
