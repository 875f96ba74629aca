/**
 * Every supervisor REST call. Identifiers come from server data and go into paths one segment each,
 * encoded, so an id holding "/", "?" or ".." can never reach another route.
 */
import { apiClient, type RestEnvelope } from '../../session/apiClient';

const BASE = '/v1/portal/supervisor';
const seg = (value: string | number) => encodeURIComponent(String(value));

export type AgentAction = 'pause' | 'unpause' | 'logout' | 'listen' | 'whisper' | 'barge';

export interface ChatTransferBody {
  target_queue_id?: number;
  target_agent_number?: string;
  note: string;
}

type Envelope<T = unknown> = Promise<RestEnvelope<T>>;

export const supervisorApi = {
  scope: (): Envelope<Record<string, unknown>> => apiClient.get(`${BASE}/scope`),
  agentAction: (agentNumber: string, action: AgentAction, reasonCode?: string): Envelope =>
    apiClient.post(
      `${BASE}/agents/${seg(agentNumber)}/${seg(action)}`,
      reasonCode ? { reason_code: reasonCode } : {},
    ),
  today: (): Envelope => apiClient.get(`${BASE}/today`),
  dashboards: (): Envelope<{ model?: unknown }> => apiClient.get(`${BASE}/dashboards`),
  saveDashboards: (model: unknown): Envelope => apiClient.put(`${BASE}/dashboards`, { model }),
  tanduToday: (): Envelope => apiClient.get(`${BASE}/tandu/today`),
  chatsToday: (): Envelope => apiClient.get(`${BASE}/chats/today`),
  chatsActive: (): Envelope => apiClient.get(`${BASE}/chats/active`),
  chatSessionClose: (sessionId: string | number, note: string): Envelope =>
    apiClient.post(`${BASE}/chats/sessions/${seg(sessionId)}/close`, {
      reason: 'supervisor',
      note: note || '',
    }),
  chatSessionTransfer: (sessionId: string | number, body: ChatTransferBody): Envelope =>
    apiClient.post(`${BASE}/chats/sessions/${seg(sessionId)}/transfer`, body),
  sessionTranscript: (sessionId: string | number): Envelope =>
    apiClient.get(`${BASE}/chats/sessions/${seg(sessionId)}/transcript`),
  botsToday: (): Envelope => apiClient.get(`${BASE}/bots/today`),
  surveysToday: (): Envelope => apiClient.get(`${BASE}/surveys/today`),
  surveyRun: (runId: string | number): Envelope => apiClient.get(`${BASE}/surveys/runs/${seg(runId)}`),
  surveyCommentAudio: (runId: string | number, nodeId: string | number): Promise<Blob> =>
    apiClient.get<Blob>(`${BASE}/surveys/runs/${seg(runId)}/answers/${seg(nodeId)}/audio`, {
      responseType: 'blob',
    }),
  ackSurveyAlert: (alertId: string | number): Envelope =>
    apiClient.post(`${BASE}/surveys/alerts/${seg(alertId)}/ack`, {}),

  runReport: (request: unknown): Envelope => apiClient.post(`${BASE}/reports/run`, request),
  listReports: (): Envelope => apiClient.get(`${BASE}/reports`),
  createReport: (name: string, definition: unknown): Envelope =>
    apiClient.post(`${BASE}/reports`, { name, definition }),
  updateReport: (id: string | number, name: string, definition: unknown): Envelope =>
    apiClient.put(`${BASE}/reports/${seg(id)}`, { name, definition }),
  deleteReport: async (id: string | number): Promise<void> => {
    await apiClient.delete(`${BASE}/reports/${seg(id)}`);
  },
  reportSchedule: (id: string | number): Envelope => apiClient.get(`${BASE}/reports/${seg(id)}/schedule`),
  saveReportSchedule: (id: string | number, schedule: unknown): Envelope =>
    apiClient.put(`${BASE}/reports/${seg(id)}/schedule`, schedule),
  deleteReportSchedule: async (id: string | number): Promise<void> => {
    await apiClient.delete(`${BASE}/reports/${seg(id)}/schedule`);
  },
  sendReportNow: (id: string | number, body: unknown): Envelope =>
    apiClient.post(`${BASE}/reports/${seg(id)}/schedule/send`, body),
  tanduOptions: (): Envelope => apiClient.get(`${BASE}/tandu/options`),
  surveyOptions: (): Envelope => apiClient.get(`${BASE}/surveys/options`),
};
