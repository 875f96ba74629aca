/**
 * Each agent's day for the agents' day card: the day's figures of the agent's queues with the running pause
 * and login on the clock, a row made again only when its figures or its agent's state change.
 */
import { serverTimeToLocalIso } from '../../session/serverClock';
import type { DashboardData } from './dashboardTypes';
import type { ScopeAgent } from './supervisorScopeStore';
import {
  type AgentLiveSummary,
  type Row,
  agentLiveOf,
  agentsOfQueues,
  finiteOrNaN,
  orZero,
  parseTime,
  rowsOf,
  text,
} from './metrics';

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
