/** The workforce schedule calls: the agent's own day, week, requests and pauses, and the supervisor's day. */
import { apiClient, type RestEnvelope } from '../../session/apiClient';

export interface WfmRequestBody {
  date_from: string;
  date_to: string;
  kind: string;
  note: string;
}

export const wfmApi = {
  meToday: (): Promise<RestEnvelope> => apiClient.get('/v1/portal/wfm/me/today'),
  myWeek: (monday: string): Promise<RestEnvelope> =>
    apiClient.get('/v1/portal/wfm/me/week', { params: { from: monday } }),
  createRequest: (body: WfmRequestBody): Promise<RestEnvelope> =>
    apiClient.post('/v1/portal/wfm/me/requests', body),
  cancelRequest: (id: string | number): Promise<RestEnvelope> =>
    apiClient.delete(`/v1/portal/wfm/me/requests/${encodeURIComponent(String(id))}`),
  myPauses: (day?: string): Promise<RestEnvelope> =>
    apiClient.get('/v1/portal/wfm/me/pauses', day ? { params: { day } } : undefined),
  supervisorToday: (): Promise<RestEnvelope> => apiClient.get('/v1/portal/supervisor/wfm/today'),
  supervisorEvents: (since: string): Promise<RestEnvelope> =>
    apiClient.get('/v1/portal/supervisor/wfm/events', { params: { since } }),
};
