/**
 * Headless: loads the agent's profile, feeds the store with the hub's agent events, and takes the agent
 * out of the voice queues when the softphone stays unregistered, so queue calls stop ringing nowhere.
 */
import { useEffect } from 'react';
import { useSessionStore } from '../../session/sessionStore';
import type { HubEventPayload } from '../../realtime/coordinationClient';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { appLog } from '../../core/log/appLog';
import { showSystemNotification } from '../../core/host/systemNotification';
import { AGENT_AUTO_LOGOUT_MS, useAgentStore } from './agentStore';

export const AUTO_LOGOUT_TITLE = 'Quilmo — Agente desconectado';
export const AUTO_LOGOUT_BODY = 'Seu ramal SIP ficou offline e você foi removido da fila automaticamente.';

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** What the timer does when it fires: the logout, then the flag and the notification. */
export async function runAutoLogout(): Promise<void> {
  appLog.warn('agent_auto_logout_sip_offline', { offline_ms: AGENT_AUTO_LOGOUT_MS });
  const store = useAgentStore.getState();
  if (!(await store.logout())) {
    appLog.error('agent_auto_logout_request_failed', { message: useAgentStore.getState().error });
    return;
  }
  useAgentStore.getState().setAutoLoggedOut(true);
  try {
    await showSystemNotification(AUTO_LOGOUT_TITLE, AUTO_LOGOUT_BODY);
  } catch (e) {
    appLog.warn('agent_auto_logout_notification_failed', { message: messageOf(e) });
  }
}

export function AgentSessionGuard() {
  const { on, off } = useCoordination();
  const isAgent = useSessionStore((s) => s.features.includes('agent'));
  const sessionActive = useSessionStore((s) => s.agentSessionActive);
  const registered = usePhoneStore((s) => s.registered);
  const voiceQueues = useAgentStore((s) => s.queues.length);

  useEffect(() => {
    if (!isAgent) {
      useAgentStore.getState().reset();
      return undefined;
    }
    void useAgentStore.getState().load();
    const listener = (payload: HubEventPayload) =>
      useAgentStore.getState().applyEvent(payload.event, payload.data);
    on('agent.*', listener);
    return () => off('agent.*', listener);
  }, [isAgent, on, off]);

  // One full period from every change of the three inputs; a chat-only agent is never logged out here.
  useEffect(() => {
    if (!isAgent || !sessionActive || registered || voiceQueues === 0) return undefined;
    const timer = setTimeout(() => void runAutoLogout(), AGENT_AUTO_LOGOUT_MS);
    return () => clearTimeout(timer);
  }, [isAgent, sessionActive, registered, voiceQueues]);

  useEffect(() => {
    if (sessionActive && useAgentStore.getState().autoLoggedOut)
      useAgentStore.getState().setAutoLoggedOut(false);
  }, [sessionActive]);

  return null;
}
