/** The workforce schedule calls the supervisor side makes. */
import { apiClient, type RestEnvelope } from '../../session/apiClient';

export const wfmApi = {
  supervisorToday: (): Promise<RestEnvelope> => apiClient.get('/v1/portal/supervisor/wfm/today'),
};
