/**
 * Keeps today's schedule fresh: a periodic reload, one reload just after the next schedule boundary on the
 * server's clock, and a reload shortly after each schedule event of the hub, which also raises a reminder.
 */
import { useEffect } from 'react';
import { tenantFeatureAllowed } from '../../session/sessionFields';
import { useSessionStore } from '../../session/sessionStore';
import { HttpError } from '../../session/apiClient';
import { useCoordination } from '../../realtime/CoordinationProvider';
import type { HubEventPayload } from '../../realtime/coordinationClient';
import { appLog } from '../../core/log/appLog';
import { notifyWfm } from './notifyWfm';
import { wfmApi } from './wfmApi';
import { useWfmTodayStore, type WfmToday } from './wfmTodayStore';
import { isRecord } from '../../core/guard/shape';

export const WFM_POLL_MS = 60_000;
export const WFM_NONE_POLL_MS = 300_000;
export const WFM_BOUNDARY_SLACK_MS = 1_500;
export const WFM_BOUNDARY_CAP_MS = 360 * 60_000;
export const WFM_EVENT_RELOAD_MS = 1_000;

/** The delay of the reload after the earliest boundary still ahead on the server's clock, or null for none. */
export function boundaryDelayMs(
  today: WfmToday,
  clockSkewMs: number,
  localNow: number = Date.now(),
): number | null {
  const serverNow = localNow - clockSkewMs;
  const ahead = [today.calls?.next_start_at, today.calls?.next_end_at, today.next_event?.at]
    .map((t) => (typeof t === 'string' ? Date.parse(t) : NaN))
    .filter((t) => Number.isFinite(t) && t > serverNow);
  if (ahead.length === 0) return null;
  const delay = Math.min(...ahead) - serverNow + WFM_BOUNDARY_SLACK_MS;
  return Math.max(WFM_BOUNDARY_SLACK_MS, Math.min(WFM_BOUNDARY_CAP_MS, delay));
}

export function wfmEventTitle(event: string, data: Record<string, unknown>): string {
  if (typeof data.title === 'string' && data.title) return data.title;
  return event === 'wfm.alert' ? 'Alerta da escala' : 'Lembrete da escala';
}

export function WfmTodayLoader() {
  const signedIn = useSessionStore((s) => !!s.accessToken);
  const allowed = useSessionStore((s) => tenantFeatureAllowed(s.tenantFeatures, 'wfm'));
  const email = useSessionStore((s) => s.userEmail);
  const { on, off } = useCoordination();

  useEffect(() => {
    const store = useWfmTodayStore.getState();
    store.reset();
    if (!signedIn) return undefined;
    if (!allowed) {
      store.setDisabled();
      return () => useWfmTodayStore.getState().reset();
    }
    let mounted = true;
    let inFlight = false;
    let poll: ReturnType<typeof setInterval> | null = null;
    let boundary: ReturnType<typeof setTimeout> | null = null;
    const timers = new Set<ReturnType<typeof setTimeout>>();

    const startPoll = (ms: number) => {
      if (poll) clearInterval(poll);
      poll = setInterval(() => void load(), ms);
    };
    const stopPoll = () => {
      if (poll) clearInterval(poll);
      poll = null;
    };
    const cancelBoundary = () => {
      if (boundary) clearTimeout(boundary);
      boundary = null;
    };
    const planBoundary = () => {
      cancelBoundary();
      const s = useWfmTodayStore.getState();
      if (!s.today) return;
      const delay = boundaryDelayMs(s.today, s.clockSkewMs);
      if (delay != null) boundary = setTimeout(() => void load(), delay);
    };

    const load = async () => {
      if (inFlight) return;
      inFlight = true;
      try {
        const answer = await wfmApi.meToday();
        if (!mounted) return;
        if (answer?.success && isRecord(answer.data)) {
          const s = useWfmTodayStore.getState();
          const wasReady = s.status === 'ready';
          s.setToday(answer.data as unknown as WfmToday);
          if (!wasReady) startPoll(WFM_POLL_MS);
          planBoundary();
        }
      } catch (e) {
        if (!mounted) return;
        const status = e instanceof HttpError && e.status > 0 ? e.status : null;
        const s = useWfmTodayStore.getState();
        if (status === 403) {
          s.setDisabled();
          stopPoll();
          cancelBoundary();
        } else if (status === 404) {
          if (s.status !== 'none') {
            s.setNone();
            startPoll(WFM_NONE_POLL_MS);
          }
        } else {
          appLog.warn('wfm_today_load_failed', { status });
        }
      } finally {
        inFlight = false;
      }
    };

    const onEvent = (payload: HubEventPayload) => {
      const data = isRecord(payload.data) ? payload.data : {};
      const title = wfmEventTitle(payload.event, data);
      const body = typeof data.body === 'string' ? data.body : '';
      appLog.info('wfm_event', { event: payload.event, kind: data.kind ?? null });
      void notifyWfm(title, body);
      const t = setTimeout(() => {
        timers.delete(t);
        void load();
      }, WFM_EVENT_RELOAD_MS);
      timers.add(t);
    };

    on('wfm.*', onEvent);
    void load();
    startPoll(WFM_POLL_MS);
    return () => {
      mounted = false;
      stopPoll();
      cancelBoundary();
      for (const t of timers) clearTimeout(t);
      off('wfm.*', onEvent);
      useWfmTodayStore.getState().reset();
    };
  }, [signedIn, allowed, email, on, off]);

  return null;
}
