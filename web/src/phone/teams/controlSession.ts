/**
 * One active stretch of the Teams control bridge: the phone state published at once, after changes
 * (the first change of a burst within 150 ms), every 30 s and on request; the companion's requests run
 * against the phone and answered; its presence mirrored. Ends with everything it started.
 */
import { isRecord } from '../../core/guard/shape';
import { appLog } from '../../core/log/appLog';
import type { CommandResponse, HubListener } from '../../realtime/coordinationClient';
import { usePhoneStore } from '../engine/phoneStore';
import type { SipControls } from '../engine/sipControls';
import { useTeamsPresenceStore } from '../engine/teamsPresenceStore';
import {
  buildControlState,
  controlErrorText,
  CONTROL_STATE_DEBOUNCE_MS,
  CONTROL_STATE_HEARTBEAT_MS,
  runControlAction,
  sameControlState,
  type ControlRequest,
  type ControlState,
} from './controlModel';

export interface ControlSessionDeps {
  sendCommand(command: string, params: Record<string, unknown>): Promise<CommandResponse>;
  on(event: string, listener: HubListener): void;
  off(event: string, listener: HubListener): void;
  getSip(): SipControls;
  /** The counter outlives every session of the bridge. */
  seq: { current: number };
  onUnsupported(): void;
  focus(): void;
}

export function startControlSession(deps: ControlSessionDeps): () => void {
  let active = true;
  let last: ControlState | null = null;
  let pending: ReturnType<typeof setTimeout> | null = null;

  const publish = (force: boolean) => {
    if (!active) return;
    const state = buildControlState(usePhoneStore.getState(), deps.seq.current + 1, new Date());
    if (!force && last && sameControlState(last, state)) return;
    deps.seq.current = state.seq;
    last = state;
    deps.sendCommand('control.state', state as unknown as Record<string, unknown>).then(
      (response) => {
        if (!active || response?.success !== false) return;
        const error = typeof response.error === 'string' ? response.error : '';
        if (!/unknown command/i.test(error)) return;
        appLog.warn('control_channel_unsupported', { error });
        deps.onUnsupported();
      },
      () => undefined,
    );
  };

  const onRequest: HubListener = (payload) => {
    if (!active) return;
    const data = payload?.data;
    const request = (isRecord(data) ? data : {}) as ControlRequest;
    const id = request.request_id;
    const action = request.action;
    if (id == null || id === '' || action == null || action === '') return;
    appLog.info('control_request', { request_id: id, action });
    const finish = (ok: boolean, error?: string) => {
      appLog.info('control_request_done', { request_id: id, ok, error: error ?? null });
      const result: Record<string, unknown> = ok ? { request_id: id, ok } : { request_id: id, ok, error };
      deps.sendCommand('control.result', result).catch(() => undefined);
    };
    let run: Promise<void>;
    try {
      const phone = usePhoneStore.getState();
      run = runControlAction(request, {
        sip: deps.getSip(),
        phone: { registered: phone.registered, callState: phone.callState },
        setConsultIntent: (intent) => usePhoneStore.getState().setConsultIntent(intent),
        publishNow: () => publish(true),
        focus: deps.focus,
      });
    } catch (e) {
      run = Promise.reject(e);
    }
    run.then(
      () => finish(true),
      (e: unknown) => finish(false, controlErrorText(e)),
    );
  };

  const onPresence: HubListener = (payload) => {
    if (!active) return;
    const data = payload?.data;
    const online = isRecord(data) ? data.teams_online : undefined;
    if (typeof online === 'boolean') useTeamsPresenceStore.getState().setTeamsOnline(online);
  };

  publish(true);
  const stopFollowing = usePhoneStore.subscribe(() => {
    if (pending !== null) return;
    pending = setTimeout(() => {
      pending = null;
      publish(false);
    }, CONTROL_STATE_DEBOUNCE_MS);
  });
  const heartbeat = setInterval(() => publish(true), CONTROL_STATE_HEARTBEAT_MS);
  deps.on('control.request', onRequest);
  deps.on('control.presence', onPresence);

  return () => {
    active = false;
    stopFollowing();
    clearInterval(heartbeat);
    if (pending !== null) clearTimeout(pending);
    pending = null;
    deps.off('control.request', onRequest);
    deps.off('control.presence', onPresence);
    useTeamsPresenceStore.getState().setTeamsOnline(false);
  };
}
