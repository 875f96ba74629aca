/** The day's payloads of the supervisor calls and the one data record every widget reads. */
import type { AgentLiveStateMap, QueueCaller, QueueStatsMap } from '../../agent/session/liveState';
import type { PauseReason } from '../../agent/session/agentRecords';
import type { BotLiveMap, ChatLiveMap } from './supervisorRealtime';
import type { ScopeAgent, ScopeBot, ScopeChatQueue, ScopeQueue } from './supervisorScopeStore';

type Row = Record<string, unknown>;

export interface SlaSettingsPayload {
  goal_pct?: number;
  answer_target_sec?: number;
  abandon_target_sec?: number;
  formula?: string;
}

export interface TodayQueueRow extends Row {
  queue_number: string;
  queue_name?: string;
}

export interface TodayAgentRow extends Row {
  agent_number: string;
}

export interface TodayHourlyRow extends Row {
  queue_number: string;
  hour: number;
}

export interface SupervisorToday {
  generated_at?: string;
  sla?: SlaSettingsPayload | null;
  queues?: TodayQueueRow[];
  agents?: TodayAgentRow[];
  hourly?: TodayHourlyRow[];
  wait_bands?: number[];
  report_queues?: Row[];
  report_agents?: Row[];
}

export interface TanduToday {
  totals?: Row;
  by_queue?: Row[];
  by_ring_group?: Row[];
  by_subject?: Row[];
}

export interface ChatsToday {
  queues?: Row[];
  agents?: Row[];
  hourly?: Row[];
}

export interface BotsToday {
  bots?: Row[];
  hourly?: Row[];
}

export interface SurveysToday {
  totals?: Row;
  queues?: Row[];
  agents?: Row[];
  questions?: Row[];
  hourly?: Row[];
  latest?: Row[];
}

export interface WfmAgentRecord extends Row {
  agent_number: string;
  shift?: unknown;
  expected?: string;
  in_adherence?: boolean;
  out_since?: string | null;
  adherence?: { scheduled_sec?: number; pct?: number } | null;
}

export interface SupervisorWfmToday {
  agents?: WfmAgentRecord[];
  [field: string]: unknown;
}

export interface ActiveChatSession extends Row {
  id: string | number;
  status: string;
  queue_id: number;
}

export type QueueMetricValues = Record<string, number>;

export interface HistorySample {
  t: number;
  per: Record<string, QueueMetricValues>;
}

export interface DashboardData {
  now: number;
  queues: ScopeQueue[];
  agents: ScopeAgent[];
  queueNames: Record<string, string>;
  states: AgentLiveStateMap;
  live: QueueStatsMap | null;
  today: SupervisorToday | null;
  todayUnavailable: boolean;
  sla: SlaSettingsPayload | null;
  history: HistorySample[];
  callers: Record<string, QueueCaller[]>;
  callersSupported: boolean;
  agentActions: boolean;
  liveTranscription: boolean;
  callMonitoring: boolean;
  pauseReasons: PauseReason[];
  tanduEnabled: boolean;
  tandu: TanduToday | null;
  tanduUnavailable: boolean;
  chatEnabled: boolean;
  chatQueues: ScopeChatQueue[];
  chat: ChatsToday | null;
  chatUnavailable: boolean;
  chatLive: ChatLiveMap | null;
  chatSessions: ActiveChatSession[] | null;
  chatSessionsUnavailable: boolean;
  reloadChatSessions: () => void;
  botsEnabled: boolean;
  bots: ScopeBot[];
  botsToday: BotsToday | null;
  botsUnavailable: boolean;
  botLive: BotLiveMap | null;
  wfmEnabled: boolean;
  wfm: SupervisorWfmToday | null;
  wfmAgents: Record<string, WfmAgentRecord>;
  wfmUnavailable: boolean;
  surveysEnabled: boolean;
  surveys: SurveysToday | null;
  surveysUnavailable: boolean;
}
