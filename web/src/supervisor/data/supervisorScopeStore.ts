import { create } from 'zustand';
import type { PauseReason } from '../../agent/session/agentRecords';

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

/** The store's fields from the server's scope payload. */
export function scopeFromPayload(data: Record<string, unknown>): Partial<SupervisorScopeFields> {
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
