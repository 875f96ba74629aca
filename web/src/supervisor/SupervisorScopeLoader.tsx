/**
 * Keeps the supervisor's scope filled for users with the feature; the token renewal rule comes with the
 * dashboards subsystem.
 */
import { useEffect } from 'react';
import { useSessionStore } from '../session/sessionStore';
import { apiClient, HttpError } from '../session/apiClient';
import { scopeFromPayload, useSupervisorScopeStore } from './supervisorScopeStore';

export const SUPERVISOR_SCOPE_INTERVAL_MS = 30_000;
export const SUPERVISOR_LOAD_FAILED_TEXT = 'Não foi possível carregar o Supervisor';
export const SUPERVISOR_MISSING_TEXT = 'O servidor ainda não tem o Supervisor';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function SupervisorScopeLoader() {
  const isSupervisor = useSessionStore((s) => s.features.includes('supervisor'));

  useEffect(() => {
    const store = useSupervisorScopeStore.getState();
    store.reset();
    if (!isSupervisor) return;
    let stopped = false;
    let succeeded = false;

    const load = async () => {
      try {
        const answer = await apiClient.get('/v1/portal/supervisor/scope');
        if (stopped) return;
        const data = isRecord(answer?.data) ? answer.data : {};
        succeeded = true;
        store.patch({ ...scopeFromPayload(data), loading: false, disabled: false, error: '' });
      } catch (e) {
        if (stopped) return;
        const status = e instanceof HttpError ? e.status : 0;
        const code = e instanceof HttpError ? e.error?.code : undefined;
        if (status === 403 && code === 'SUPERVISOR_DISABLED') {
          store.patch({ loading: false, disabled: true });
        } else if (!succeeded) {
          store.patch({
            loading: false,
            error: status === 404 ? SUPERVISOR_MISSING_TEXT : SUPERVISOR_LOAD_FAILED_TEXT,
          });
        }
      }
    };

    void load();
    const timer = setInterval(() => void load(), SUPERVISOR_SCOPE_INTERVAL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [isSupervisor]);

  return null;
}
