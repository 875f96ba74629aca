/** The agent's queue calls the foundation needs; the rest of the table comes with the agent workspace. */
import { apiClient, type RestEnvelope } from '../session/apiClient';

export const agentApi = {
  login: (): Promise<RestEnvelope> => apiClient.post('/v1/portal/agent/login'),
  logout: (): Promise<RestEnvelope> => apiClient.post('/v1/portal/agent/logout'),
  pause: (reasonCode: string): Promise<RestEnvelope> =>
    apiClient.post('/v1/portal/agent/pause', { reason_code: reasonCode }),
  unpause: (): Promise<RestEnvelope> => apiClient.post('/v1/portal/agent/unpause'),
};
