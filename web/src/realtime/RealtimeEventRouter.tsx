import { useEffect, useRef } from 'react';
import { useSessionStore } from '../session/sessionStore';
import { builtinHubHandlers } from './builtinHandlers';
import type { HubEventPayload } from './coordinationClient';
import { useCoordination } from './CoordinationProvider';
import { isRecord } from '../core/guard/shape';

/** What every signed-in user follows, subscribed on every connection. */
export const GENERAL_EVENTS = [
  'extension.status.changed',
  'extension.status.snapshot',
  'chat.message',
  'chat.read',
  'chat.status',
  'chat.message_deleted',
  'chat.conversation_deleted',
  'chat.conversation_closed',
  'chat.conversation_updated',
  'voicemail.update',
];

export const AGENT_EVENTS = ['agent.*'];

type Phase = 'idle' | 'awaiting_snapshot' | 'ready';

/**
 * Decides the subscriptions of each hub connection, follows the agent's queue session for the agent
 * events, and reloads what may have been missed while the connection was down. Renders nothing.
 */
export function RealtimeEventRouter() {
  const { connected, subscribe, unsubscribe, on, off } = useCoordination();
  const isAgent = useSessionStore((s) => s.features.includes('agent'));
  const agentNumber = useSessionStore((s) => s.agentNumber);
  const agentSessionActive = useSessionStore((s) => s.agentSessionActive);
  const phase = useRef<Phase>('idle');
  const snapshotListener = useRef<((payload: HubEventPayload) => void) | null>(null);
  const followed = useRef({ active: agentSessionActive, number: agentNumber });

  useEffect(() => {
    useSessionStore.getState().setAgentSessionActive(false);
  }, []);

  // Each connection, the first one too: the general set, the catch-up of the chat, the call history and the
  // offers; a lost connection waits for a new snapshot.
  useEffect(() => {
    if (!connected) {
      phase.current = 'idle';
      return;
    }
    subscribe(GENERAL_EVENTS);
    const handlers = builtinHubHandlers();
    const store = useSessionStore.getState();
    if (store.hasFeature('chat')) handlers.chatConnected();
    handlers.refreshCallHistory();
    if (store.hasFeature('chat') && store.agentNumber) handlers.loadOffers();
  }, [connected, subscribe]);

  // The queue session changed (the agent's desk logs the agent in or out): follow it. This runs before the
  // snapshot rule below, so a snapshot no longer awaited is not listened for again.
  useEffect(() => {
    const before = followed.current;
    followed.current = { active: agentSessionActive, number: agentNumber };
    if (before.active === agentSessionActive && before.number === agentNumber) return;
    if (phase.current === 'idle') return;
    if (phase.current === 'awaiting_snapshot') phase.current = 'ready';
    if (!agentNumber) return;
    if (agentSessionActive) subscribe(AGENT_EVENTS, { agent_number: agentNumber });
    else unsubscribe(AGENT_EVENTS);
  }, [agentSessionActive, agentNumber, subscribe, unsubscribe]);

  // Once per connection, for an agent: subscribe to the agent events and let the first login snapshot
  // decide whether the agent has a queue session.
  useEffect(() => {
    if (!connected || !isAgent || !agentNumber) return;
    if (phase.current === 'idle') {
      phase.current = 'awaiting_snapshot';
      subscribe(AGENT_EVENTS, { agent_number: agentNumber });
    } else if (phase.current !== 'awaiting_snapshot' || snapshotListener.current) {
      return;
    }
    const listener = (payload: HubEventPayload) => {
      off('agent.login.snapshot', listener);
      snapshotListener.current = null;
      if (phase.current !== 'awaiting_snapshot') return;
      phase.current = 'ready';
      const logins = isRecord(payload.data) ? payload.data.logins : undefined;
      if (Array.isArray(logins) && logins.length > 0) useSessionStore.getState().setAgentSessionActive(true);
      else unsubscribe(AGENT_EVENTS);
    };
    snapshotListener.current = listener;
    on('agent.login.snapshot', listener);
    return () => {
      off('agent.login.snapshot', listener);
      if (snapshotListener.current === listener) snapshotListener.current = null;
    };
  }, [connected, isAgent, agentNumber, subscribe, unsubscribe, on, off]);

  return null;
}
