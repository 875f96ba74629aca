/**
 * Keeps the Teams permission current at every hub connection. Stand-in: the companion's remote control of
 * the phone itself comes with the phone subsystem.
 */
import { useEffect } from 'react';
import { portalApi } from '../auth/portalApi';
import { useSessionStore } from '../session/sessionStore';
import { HttpError } from '../session/apiClient';
import { appLog } from '../core/log/appLog';
import { useCoordination } from '../realtime/CoordinationProvider';
import type { SipControls } from './engine/sipControls';

const TEAMS_DISABLED = 'TEAMS_DISABLED';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function store(allowed: boolean): void {
  const session = useSessionStore.getState();
  if (session.teamsAllowed === allowed) return;
  session.setTeamsAllowed(allowed);
  appLog.info('teams_permission_refreshed', { allowed });
}

export function TeamsControlBridge(_props: { sip: SipControls }) {
  const { connected } = useCoordination();

  useEffect(() => {
    if (!connected) return;
    let current = true;
    portalApi.controlToken().then(
      (answer) => {
        if (!current) return;
        if (isRecord(answer?.data) && answer.data.control_token) store(true);
        else if (answer?.error?.code === TEAMS_DISABLED) store(false);
      },
      (e: unknown) => {
        if (current && e instanceof HttpError && e.error?.code === TEAMS_DISABLED) store(false);
      },
    );
    return () => {
      current = false;
    };
  }, [connected]);

  return null;
}
