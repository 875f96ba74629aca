/**
 * Least form until the agent workspace lands: feeds the agent store with the hub's agent events for an
 * agent, and empties it for everyone else. The profile load and the automatic logout come with it.
 */
import { useEffect } from 'react';
import { useSessionStore } from '../../session/sessionStore';
import type { HubEventPayload } from '../../realtime/coordinationClient';
import { useCoordination } from '../../realtime/CoordinationProvider';
import { useAgentStore } from './agentStore';

export function AgentSessionGuard() {
  const { on, off } = useCoordination();
  const isAgent = useSessionStore((s) => s.features.includes('agent'));

  useEffect(() => {
    if (!isAgent) {
      useAgentStore.getState().reset();
      return undefined;
    }
    const listener = (payload: HubEventPayload) =>
      useAgentStore.getState().applyEvent(payload.event, payload.data);
    on('agent.*', listener);
    return () => off('agent.*', listener);
  }, [isAgent, on, off]);

  return null;
}
