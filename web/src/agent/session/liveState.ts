/**
 * Live queue statistics and agents' live states: the one definition the agent page and the supervisor's
 * feed both parse the hub's records with.
 */
import { sanitizeCallerName } from '../../phone/engine/callerName';
import { serverTimeToLocalIso } from '../../session/serverClock';
import { isRecord, textOf, type AgentStateRecord } from './agentRecords';
import { createSessionMemo } from './sessionMemo';

export interface QueueCaller {
  position: number;
  callerId: string;
  /** Empty when the caller gave no usable name. */
  callerName: string;
  joinedAt: string | null;
}

export interface QueueStats {
  total: number;
  answered: number;
  abandoned: number;
  avg_wait_sec: number;
  avg_service_sec: number;
  waiting: number;
  in_service: number;
  /** Only when the server sent the field. */
  avg_abandon_sec?: number;
  /** Only when the server sent a list. */
  callers?: QueueCaller[];
}

export type QueueStatsMap = Record<string, QueueStats>;

export const EMPTY_QUEUE_STATS: QueueStats = Object.freeze({
  total: 0,
  answered: 0,
  abandoned: 0,
  avg_wait_sec: 0,
  avg_service_sec: 0,
  waiting: 0,
  in_service: 0,
}) as QueueStats;

export type TeamAgentState = 'available' | 'ringing' | 'in_call' | 'paused';
export const TEAM_AGENT_STATES: readonly TeamAgentState[] = ['available', 'ringing', 'in_call', 'paused'];

/** The live state of one agent logged in to its queues; a logged-out agent has none. */
export interface AgentLiveState {
  state: TeamAgentState;
  stateSince: string | null;
  pauseReason: string;
  extensionNumber: string;
  loggedInAt: string | null;
  chatsActive?: number;
  chatsCapacity?: number;
}

export type AgentLiveStateMap = Record<string, AgentLiveState>;

export interface TeamAgent {
  agent_number: string;
  name: string;
  extension_number: string;
  queues: string[];
  is_me: boolean;
}

export interface TeamRoster {
  queues: unknown[];
  agents: TeamAgent[];
  team_token: string;
  expires_at: string;
}

export const TEAM_POLL_MS = 30_000;
export const TEAM_TOKEN_RENEW_MS = 600_000;
export const TEAM_LOAD_ERROR = 'Não foi possível carregar a equipe';

/** A whole, non-negative count (halves up); 0 for anything that is not a finite number. */
export function toCount(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.max(0, Math.round(value));
}

const COUNT_FIELDS = [
  'total',
  'answered',
  'abandoned',
  'avg_wait_sec',
  'avg_service_sec',
  'waiting',
  'in_service',
] as const;

function parseCaller(value: unknown): QueueCaller {
  const c = isRecord(value) ? value : {};
  return {
    position: toCount(c.position),
    callerId: textOf(c.caller_id),
    callerName: sanitizeCallerName(c.caller_name),
    joinedAt: typeof c.joined_at === 'string' ? serverTimeToLocalIso(c.joined_at) : null,
  };
}

export function parseOneQueueStats(value: unknown): QueueStats {
  const q = isRecord(value) ? value : {};
  const stats = {} as QueueStats;
  for (const field of COUNT_FIELDS) stats[field] = toCount(q[field]);
  if ('avg_abandon_sec' in q) stats.avg_abandon_sec = toCount(q.avg_abandon_sec);
  if (Array.isArray(q.callers)) stats.callers = q.callers.map(parseCaller);
  return stats;
}

/** The `queues` record of a "queue.stats" or supervisor event, by queue number. */
export function parseQueueStats(queues: unknown): QueueStatsMap {
  const out: QueueStatsMap = {};
  if (!isRecord(queues)) return out;
  for (const [queue, value] of Object.entries(queues)) out[queue] = parseOneQueueStats(value);
  return out;
}

export function queueStatsFor(map: QueueStatsMap | null, queue: string | number): QueueStats | null {
  if (!map) return null;
  return map[String(queue)] ?? EMPTY_QUEUE_STATS;
}

export function parseAgentLiveState(
  record: AgentStateRecord | Record<string, unknown> | unknown,
): AgentLiveState | null {
  if (!isRecord(record)) return null;
  if (!TEAM_AGENT_STATES.includes(record.state as TeamAgentState)) return null;
  const live: AgentLiveState = {
    state: record.state as TeamAgentState,
    stateSince: typeof record.state_since === 'string' ? serverTimeToLocalIso(record.state_since) : null,
    pauseReason: textOf(record.pause_reason),
    extensionNumber: textOf(record.extension_number),
    loggedInAt: typeof record.logged_in_at === 'string' ? serverTimeToLocalIso(record.logged_in_at) : null,
  };
  if (typeof record.chats_active === 'number') live.chatsActive = record.chats_active;
  if (typeof record.chats_capacity === 'number') live.chatsCapacity = record.chats_capacity;
  return live;
}

/** The change key of a roster: the JSON text of [queues, agents]. */
export function rosterKey(queues: unknown, agents: unknown): string {
  return JSON.stringify([queues ?? [], agents ?? []]);
}

/** A held token is due for renewal when it expires within the renewal window (an expiry of 0 always is). */
export function teamTokenDue(expiresAtMs: number, now: number = Date.now()): boolean {
  return expiresAtMs === 0 || expiresAtMs - now < TEAM_TOKEN_RENEW_MS;
}

export interface TeamMemoValue {
  queues: unknown[];
  agents: TeamAgent[];
  token: string;
  states: AgentLiveStateMap;
  rosterKey: string;
  tokenExpiresAt: number;
}

export const queueStatsMemo = createSessionMemo<QueueStatsMap>();
export const teamMemo = createSessionMemo<TeamMemoValue>();
