/**
 * What the server says of an agent: the profile of `agentApi.me`, the pause reasons it offers and one
 * agent's state as the hub sends it (the agent's own events, the team events and the supervisor feed).
 */
import { bool, isRecord, label, lenientList, num, optional, record, text } from '../../core/guard/shape';
import { agentStateFields } from '../../realtime/hubEventShapes';
import { readRecord } from '../../session/records/restRecords';

export type AgentActivity = 'available' | 'ringing' | 'in_call' | 'paused';

/** The activities the server reports, in this order. */
export const AGENT_ACTIVITIES: readonly AgentActivity[] = ['available', 'ringing', 'in_call', 'paused'];

export function toAgentActivity(value: unknown): AgentActivity | null {
  return AGENT_ACTIVITIES.includes(value as AgentActivity) ? (value as AgentActivity) : null;
}

/** A reason offered when pausing: `code` is what the pause call sends, `name` what is shown and kept. */
export interface PauseReason {
  code: string;
  name: string;
}

export interface AgentRecord {
  agent_number: string;
  name: string;
  extension_number: string;
}

export interface VoiceQueue {
  queue_number: string;
  queue_name: string;
}

export interface ChatQueue {
  queue_id: string;
  queue_name: string;
  priority: number;
  capacity: number;
}

export interface AgentProfileStatus {
  logged_in: boolean;
  /** The unified activity, when the server reports one. */
  state?: string;
  paused: boolean;
  pause_reason?: string;
  state_since?: string | null;
  paused_at?: string | null;
  logged_in_at?: string | null;
  chats_active?: number;
  chats_capacity?: number;
}

export interface AgentProfile {
  agent: AgentRecord;
  queues?: VoiceQueue[];
  chat_queues?: ChatQueue[];
  pause_reasons?: PauseReason[];
  status: AgentProfileStatus;
  tandu_realtime?: boolean;
}

/** One agent's state as the hub sends it. */
export interface AgentStateRecord {
  agent_number: string | number;
  state: 'available' | 'ringing' | 'in_call' | 'paused' | 'logged_out' | string;
  pause_reason?: string | null;
  state_since?: string | null;
  extension_number?: string | number | null;
  logged_in_at?: string | null;
  chats_active?: number;
  chats_capacity?: number;
}

export { isRecord };

/** Text of a field that may come as a number; empty for anything else. */
export function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function listOf<T>(value: unknown, read: (item: Record<string, unknown>) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const item of value) {
    if (!isRecord(item)) continue;
    const parsed = read(item);
    if (parsed) out.push(parsed);
  }
  return out;
}

function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export const parsePauseReasons = (value: unknown): PauseReason[] =>
  listOf(value, (r) => ({ code: textOf(r.code), name: textOf(r.name) }));

export const parseVoiceQueues = (value: unknown): VoiceQueue[] =>
  listOf(value, (q) => ({ queue_number: textOf(q.queue_number), queue_name: textOf(q.queue_name) }));

export const parseChatQueues = (value: unknown): ChatQueue[] =>
  listOf(value, (q) => ({
    queue_id: textOf(q.queue_id),
    queue_name: textOf(q.queue_name),
    priority: count(q.priority),
    capacity: count(q.capacity),
  }));

const number = optional(label('code'));
const name = optional(label('name'));

/** One agent of a roster, the agent's team or a supervisor's scope: the members its tables draw. */
export const rosterAgentShape = record({ agent_number: number, name, extension_number: number });

/**
 * The profile's texts cut as the hub's are; its status has the members of the agent's state in the hub's
 * events. A pause reason's `code` goes back to the server as it came.
 */
const agentProfileShape = record({
  agent: rosterAgentShape,
  queues: optional(lenientList(record({ queue_number: number, queue_name: name }))),
  chat_queues: optional(
    lenientList(
      record({ queue_id: number, queue_name: name, priority: optional(num), capacity: optional(num) }),
    ),
  ),
  pause_reasons: optional(lenientList(record({ name }))),
  status: record({
    ...agentStateFields,
    logged_in: optional(bool),
    paused: optional(bool),
    paused_at: optional(text('code')),
  }),
});

/** The profile, or null when the answer has no agent or no status to read. */
export function parseAgentProfile(answer: unknown): AgentProfile | null {
  type Profile = Record<string, unknown> & {
    agent: Record<string, unknown>;
    status: Record<string, unknown>;
  };
  const data = readRecord<Profile>(agentProfileShape, answer, 'agent_profile');
  if (!data) return null;
  const a = data.agent;
  const s = data.status;
  const timeOf = (v: unknown) => (typeof v === 'string' ? v : null);
  return {
    agent: {
      agent_number: textOf(a.agent_number),
      name: textOf(a.name),
      extension_number: textOf(a.extension_number),
    },
    queues: parseVoiceQueues(data.queues),
    chat_queues: parseChatQueues(data.chat_queues),
    pause_reasons: parsePauseReasons(data.pause_reasons),
    status: {
      logged_in: s.logged_in === true,
      ...(typeof s.state === 'string' ? { state: s.state } : {}),
      paused: s.paused === true,
      pause_reason: textOf(s.pause_reason),
      state_since: timeOf(s.state_since),
      paused_at: timeOf(s.paused_at),
      logged_in_at: timeOf(s.logged_in_at),
      chats_active: count(s.chats_active),
      chats_capacity: count(s.chats_capacity),
    },
    tandu_realtime: data.tandu_realtime === true,
  };
}
