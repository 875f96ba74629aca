import { agentApi } from './agentApi';
import { useSessionStore } from '../../session/sessionStore';
import { withTimeLimit } from '../../core/timeLimit';
import { setQueueLogout } from '../../auth/signOut';

/** How long leaving (quit or sign-out) waits for the queue logout of an agent. */
export const AGENT_LOGOUT_LIMIT_MS = 3_000;

// One attempt per session: a quit from the tray while a sign-out waits asks again, and a second request
// (with a second wait) would gain nothing.
let attempt: { token: string; done: Promise<void> } | null = null;

/**
 * Takes a signed-in agent out of the call queues before the session ends, so queue calls stop going to
 * nobody. A stalled server must not keep the user from leaving: the wait is bounded and every failure is
 * swallowed.
 */
export function logoutAgentFromQueues(): Promise<void> {
  const store = useSessionStore.getState();
  const token = store.accessToken;
  if (!token || !store.hasFeature('agent')) return Promise.resolve();
  if (attempt?.token === token) return attempt.done;
  const done = withTimeLimit(agentApi.logout(), AGENT_LOGOUT_LIMIT_MS).then(
    () => undefined,
    () => undefined,
  );
  attempt = { token, done };
  return done;
}

setQueueLogout(logoutAgentFromQueues);
