/**
 * Keeps the supervisor's scope filled for users with the feature. An unchanged scope is not applied again,
 * so its readers do not re-render every 30 s; a new token is taken only when the held one is about to
 * expire, so the realtime subscription is not restarted needlessly.
 */
import { useEffect } from 'react';
import { useSessionStore } from '../../session/sessionStore';
import { HttpError } from '../../session/apiClient';
import { appLog } from '../../core/log/appLog';
import { supervisorApi } from './supervisorApi';
import { SUPERVISOR_SCOPE_DEFAULTS, scopeFromPayload, useSupervisorScopeStore } from './supervisorScopeStore';
import { isRecord } from '../../core/guard/shape';

export const SCOPE_RELOAD_MS = 30_000;
export const SUPERVISOR_TOKEN_RENEW_MS = 600_000;
export const SCOPE_LOAD_FAILED_TEXT = 'Não foi possível carregar o Supervisor';
export const SCOPE_MISSING_TEXT = 'O servidor ainda não tem o Supervisor';

/** Same text for two payloads that differ only in their token or its expiry. */
export function scopeSignature(payload: Record<string, unknown>): string {
  const entries = Object.entries(payload)
    .filter(([key]) => key !== 'supervisor_token' && key !== 'expires_at')
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const token = payload.supervisor_token;
  return JSON.stringify([entries, typeof token === 'string' && token !== '']);
}

function expiryOf(value: unknown): number {
  if (typeof value !== 'string') return 0;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : 0;
}

/** One loader run: its loads, the remembered signature and expiry, and the stop flag. */
export function createScopeLoader() {
  let running = false;
  let stopped = false;
  let applied = false;
  let signature: string | null = null;
  let expiry = 0;

  const load = async () => {
    if (running || stopped) return;
    running = true;
    const store = useSupervisorScopeStore.getState;
    try {
      const answer = await supervisorApi.scope();
      if (stopped) return;
      if (!answer?.success || !isRecord(answer.data)) {
        if (!applied) store().patch({ loading: false, error: SCOPE_LOAD_FAILED_TEXT });
        return;
      }
      const payload = answer.data;
      const next = scopeSignature(payload);
      const token = payload.supervisor_token;
      const renewal =
        typeof token === 'string' && token !== '' && expiry - Date.now() < SUPERVISOR_TOKEN_RENEW_MS;
      if (next === signature && !renewal) {
        const s = store();
        if (s.loading || s.error || s.disabled) s.patch({ loading: false, error: '', disabled: false });
        return;
      }
      signature = next;
      expiry = expiryOf(payload.expires_at);
      applied = true;
      store().patch({ ...scopeFromPayload(payload), loading: false, disabled: false, error: '' });
    } catch (e) {
      if (stopped) return;
      const status = e instanceof HttpError ? e.status : null;
      if (status === 403 && e instanceof HttpError && e.error?.code === 'SUPERVISOR_DISABLED') {
        signature = null;
        expiry = 0;
        applied = false;
        useSupervisorScopeStore.setState({ ...SUPERVISOR_SCOPE_DEFAULTS, loading: false, disabled: true });
        return;
      }
      appLog.warn('supervisor_scope_load_failed', { status: status || null });
      if (!applied) {
        store().patch({
          loading: false,
          error: status === 404 ? SCOPE_MISSING_TEXT : SCOPE_LOAD_FAILED_TEXT,
        });
      }
    } finally {
      running = false;
    }
  };

  return {
    load,
    stop: () => {
      stopped = true;
    },
  };
}

export function SupervisorScopeLoader() {
  const isSupervisor = useSessionStore((s) => s.features.includes('supervisor'));

  useEffect(() => {
    useSupervisorScopeStore.getState().reset();
    if (!isSupervisor) return;
    const loader = createScopeLoader();
    void loader.load();
    const timer = setInterval(() => void loader.load(), SCOPE_RELOAD_MS);
    return () => {
      loader.stop();
      clearInterval(timer);
      useSupervisorScopeStore.getState().reset();
    };
  }, [isSupervisor]);

  return null;
}
