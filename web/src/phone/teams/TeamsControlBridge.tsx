/**
 * Lets the Teams companion watch and drive this softphone through the hub. Headless. The permission is
 * asked again at every hub connection; the bridge is active while the hub is connected, Teams control is
 * allowed and the hub has not refused the state command as unknown (until the next connection).
 */
import { useEffect, useRef, useState } from 'react';
import { portalApi } from '../../auth/portalApi';
import { appLog } from '../../core/log/appLog';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import type { SipControls } from '../engine/sipControls';
import { useTeamsPresenceStore } from '../engine/teamsPresenceStore';
import { focusMainWindow } from '../toast/toastWindows';
import { startControlSession } from './controlSession';
import { isRecord } from '../../core/guard/shape';

const TEAMS_DISABLED = 'TEAMS_DISABLED';
export const CONTROL_EVENTS = ['control.request', 'control.presence'];

function storePermission(allowed: boolean): void {
  const session = useSessionStore.getState();
  if (session.teamsAllowed === allowed) return;
  session.setTeamsAllowed(allowed);
  appLog.info('teams_permission_refreshed', { allowed });
}

export function TeamsControlBridge({ sip }: { sip: SipControls }) {
  const { connected, subscribe, unsubscribe, on, off, sendCommand } = useCoordination();
  const teamsAllowed = useSessionStore((s) => s.teamsAllowed);
  const [unsupported, setUnsupported] = useState(false);
  const sipRef = useRef(sip);
  sipRef.current = sip;
  const seq = useRef(0);

  useEffect(() => {
    if (!connected) {
      setUnsupported(false);
      return;
    }
    let current = true;
    portalApi.controlToken().then(
      (answer) => {
        if (!current) return;
        const token = isRecord(answer?.data) ? answer.data.control_token : undefined;
        if (answer?.success && typeof token === 'string' && token !== '') storePermission(true);
        else if (answer?.error?.code === TEAMS_DISABLED) storePermission(false);
      },
      (e: unknown) => {
        if (current && e instanceof HttpError && e.error?.code === TEAMS_DISABLED) storePermission(false);
      },
    );
    return () => {
      current = false;
    };
  }, [connected]);

  // Kept in the hub client's list, so every reconnection asks for the two events again.
  useEffect(() => {
    if (!teamsAllowed) return undefined;
    subscribe(CONTROL_EVENTS);
    return () => unsubscribe(CONTROL_EVENTS);
  }, [teamsAllowed, subscribe, unsubscribe]);

  const active = connected && teamsAllowed && !unsupported;
  useEffect(() => {
    if (!active) {
      useTeamsPresenceStore.getState().setTeamsOnline(false);
      return undefined;
    }
    return startControlSession({
      sendCommand,
      on,
      off,
      getSip: () => sipRef.current,
      seq,
      onUnsupported: () => setUnsupported(true),
      focus: focusMainWindow,
    });
  }, [active, sendCommand, on, off]);

  return null;
}
