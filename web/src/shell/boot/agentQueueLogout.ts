import { agentApi } from '../../agent/agentApi';
import { useSessionStore } from '../../auth/sessionStore';
import { withTimeLimit } from './timeLimit';

/** How long leaving (quit or sign-out) waits for the queue logout of an agent. */
export const AGENT_LOGOUT_LIMIT_MS = 3_000;

/**
 * Takes a signed-in agent out of the call queues before the session ends, so queue calls stop going to
 * nobody. A stalled server must not keep the user from leaving: the wait is bounded and every failure is
 * swallowed.
 */
export async function logoutAgentFromQueues(): Promise<void> {
  const store = useSessionStore.getState();
  if (!store.accessToken || !store.hasFeature('agent')) return;
  try {
    await withTimeLimit(agentApi.logout(), AGENT_LOGOUT_LIMIT_MS);
  } catch {
    // Leaving goes on whatever the server did.
  }
}
