/**
 * Stand-in for the schedule loader until the agent workspace's own lands: one load of today's schedule
 * per session, no reloads at schedule boundaries or on hub events.
 */
import { useEffect } from 'react';
import { tenantFeatureAllowed, useSessionStore } from '../session/sessionStore';
import { apiClient, HttpError } from '../session/apiClient';
import { useWfmTodayStore, type WfmToday } from './wfmTodayStore';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function WfmTodayLoader() {
  const signedIn = useSessionStore((s) => !!s.accessToken);
  const allowed = useSessionStore((s) => tenantFeatureAllowed(s.tenantFeatures, 'wfm'));

  useEffect(() => {
    const store = useWfmTodayStore.getState();
    if (!signedIn) return;
    if (!allowed) {
      store.set('disabled');
      return;
    }
    let stopped = false;
    apiClient.get('/v1/portal/wfm/me/today').then(
      (answer) => {
        if (!stopped && isRecord(answer?.data)) store.set('ready', answer.data as WfmToday);
      },
      (e: unknown) => {
        if (stopped || !(e instanceof HttpError)) return;
        if (e.status === 404) store.set('none');
        else if (e.status === 403) store.set('disabled');
      },
    );
    return () => {
      stopped = true;
    };
  }, [signedIn, allowed]);

  useEffect(() => () => useWfmTodayStore.getState().set('unknown'), []);

  return null;
}
