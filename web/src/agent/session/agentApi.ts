/** The agent's queue calls. Each resolves to the REST envelope; an error status or no answer rejects. */
import { apiClient, type RestEnvelope } from '../../session/apiClient';

export const agentApi = {
  me: (): Promise<RestEnvelope> => apiClient.get('/v1/portal/agent/me'),
  team: (): Promise<RestEnvelope> => apiClient.get('/v1/portal/agent/team'),
  login: (): Promise<RestEnvelope> => apiClient.post('/v1/portal/agent/login'),
  logout: (): Promise<RestEnvelope> => apiClient.post('/v1/portal/agent/logout'),
  pause: (reasonCode: string): Promise<RestEnvelope> =>
    apiClient.post('/v1/portal/agent/pause', { reason_code: reasonCode }),
  unpause: (): Promise<RestEnvelope> => apiClient.post('/v1/portal/agent/unpause'),
};
