/** The agent's queue calls the foundation needs; the rest of the table comes with the agent workspace. */
import { apiClient, type RestEnvelope } from '../core/api/apiClient';

export const agentApi = {
  logout: (): Promise<RestEnvelope> => apiClient.post('/v1/portal/agent/logout'),
};
