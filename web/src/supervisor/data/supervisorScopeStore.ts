import { create } from 'zustand';
import { label, lenientList, optional, record } from '../../core/guard/shape';
import { readRecord } from '../../session/records/restRecords';
import { botFigures, chatQueueFigures } from '../../realtime/hubEventShapes';
import { rosterAgentShape, type PauseReason } from '../../agent/session/agentRecords';

export interface ScopeQueue {
  queue_number: string;
  queue_name: string;
}

export interface ScopeAgent {
  agent_number: string;
  name: string;
  extension_number: string;
  queues: string[];
  chat_queues?: number[];
}

export interface ScopeChatQueue {
  queue_id: number;
  queue_name: string;
}

export interface ScopeBot {
  flow_id: number;
  flow_name: string;
}

export interface SupervisorScopeFields {
  loading: boolean;
  disabled: boolean;
  error: string;
  views: string[];
  queues: ScopeQueue[];
  agents: ScopeAgent[];
  token: string;
  agentActions: boolean;
  pauseReasons: PauseReason[];
  scheduleReports: boolean;
  chatQueues: ScopeChatQueue[];
  bots: ScopeBot[];
  liveTranscription: boolean;
  wfmAlerts: boolean;
  callMonitoring: boolean;
  surveys: boolean;
  allAgents: boolean;
}

/** The members the supervisor and report pages are given as their scope. */
export type SupervisorScopeView = SupervisorScopeFields;
export type SupervisorScope = SupervisorScopeFields;

export interface SupervisorScopeState extends SupervisorScopeFields {
  patch(fields: Partial<SupervisorScopeFields>): void;
  reset(): void;
}

export const SUPERVISOR_SCOPE_DEFAULTS: SupervisorScopeFields = {
  loading: true,
  disabled: false,
  error: '',
  views: [],
  queues: [],
  agents: [],
  token: '',
  agentActions: false,
  pauseReasons: [],
  scheduleReports: false,
  chatQueues: [],
  bots: [],
  liveTranscription: false,
  wfmAlerts: false,
  callMonitoring: false,
  surveys: false,
  allAgents: false,
};

export const useSupervisorScopeStore = create<SupervisorScopeState>()((set) => ({
  ...SUPERVISOR_SCOPE_DEFAULTS,
  patch: (fields) => set(fields),
  reset: () => set({ ...SUPERVISOR_SCOPE_DEFAULTS }),
}));

function list<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/**
 * The scope's names, drawn on every card, cut as the supervisor feed cuts the same names; an entry of a list
 * that is no record is left out alone.
 */
const scopeShape = record({
  queues: optional(
    lenientList(record({ queue_number: optional(label('code')), queue_name: optional(label('name')) })),
  ),
  agents: optional(lenientList(rosterAgentShape)),
  pause_reasons: optional(lenientList(record({ name: optional(label('name')) }))),
  chat_queues: optional(lenientList(chatQueueFigures)),
  bots: optional(lenientList(botFigures)),
});

/** The store's fields from the server's scope payload. */
export function scopeFromPayload(payload: Record<string, unknown>): Partial<SupervisorScopeFields> {
  const data = readRecord<Record<string, unknown>>(scopeShape, payload, 'supervisor_scope') ?? {};
  return {
    views: list<unknown>(data.views).filter((v): v is string => typeof v === 'string'),
    queues: list<ScopeQueue>(data.queues),
    agents: list<ScopeAgent>(data.agents),
    token: typeof data.supervisor_token === 'string' ? data.supervisor_token : '',
    agentActions: !!data.agent_actions,
    pauseReasons: list<PauseReason>(data.pause_reasons),
    scheduleReports: !!data.schedule_reports,
    chatQueues: list<ScopeChatQueue>(data.chat_queues),
    bots: list<ScopeBot>(data.bots),
    liveTranscription: !!data.live_transcription,
    wfmAlerts: !!data.wfm_alerts,
    callMonitoring: !!data.call_monitoring,
    surveys: !!data.surveys,
    allAgents: !!data.all_agents,
  };
}
