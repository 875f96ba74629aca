import { create } from 'zustand';

export interface SupervisorScopeFields {
  loading: boolean;
  disabled: boolean;
  error: string;
  views: string[];
  queues: unknown[];
  agents: unknown[];
  token: string;
  agentActions: boolean;
  pauseReasons: unknown[];
  scheduleReports: boolean;
  chatQueues: unknown[];
  bots: unknown[];
  liveTranscription: boolean;
  wfmAlerts: boolean;
  callMonitoring: boolean;
  surveys: boolean;
  allAgents: boolean;
}

/** The members the supervisor and report pages are given as their scope. */
export type SupervisorScopeView = SupervisorScopeFields;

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

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/** The store's fields from the server's scope payload. */
export function scopeFromPayload(data: Record<string, unknown>): Partial<SupervisorScopeFields> {
  return {
    views: list(data.views).filter((v): v is string => typeof v === 'string'),
    queues: list(data.queues),
    agents: list(data.agents),
    token: typeof data.supervisor_token === 'string' ? data.supervisor_token : '',
    agentActions: !!data.agent_actions,
    pauseReasons: list(data.pause_reasons),
    scheduleReports: !!data.schedule_reports,
    chatQueues: list(data.chat_queues),
    bots: list(data.bots),
    liveTranscription: !!data.live_transcription,
    wfmAlerts: !!data.wfm_alerts,
    callMonitoring: !!data.call_monitoring,
    surveys: !!data.surveys,
    allAgents: !!data.all_agents,
  };
}
