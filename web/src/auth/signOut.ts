/**
 * The user's own sign-out (the session shell's menu and the settings page). Unlike the forced sign-outs
 * (failed refresh, session kicked by the hub) it holds the automatic sign-in back for the rest of the run
 * and ends the session on the server too.
 */
import { serverLogout } from './authApi';
import { suppressAutoLogin } from './autoLogin';
import { useSessionStore } from '../session/sessionStore';

let running: Promise<void> | null = null;

// The agent workspace sits above sign-in, so it hands its queue logout down when it loads.
let queueLogout: () => Promise<void> = () => Promise.resolve();

/** Installs the step that takes a signed-in agent out of the call queues before the session ends. */
export function setQueueLogout(step: () => Promise<void>): void {
  queueLogout = step;
}

function endSession(source: string): void {
  // Read after the queue logout: a token refresh during that wait has replaced the pair.
  const { apiBaseUrl, accessToken, refreshToken } = useSessionStore.getState();
  useSessionStore.getState().logout(source);
  if (apiBaseUrl && accessToken) {
    void serverLogout(apiBaseUrl, accessToken, refreshToken ?? '').catch(() => undefined);
  }
}

/**
 * Signs the user out. An agent is first taken out of the call queues (bounded, failures ignored), or queue
 * calls would go on being offered to nobody; that needs the session, so the store is cleared after it.
 * `beforeEnd` is the caller's own wind-down (the shell's phone): it runs after the queue logout, so no queue
 * call is offered to a phone that is already going, and before the session is cleared; its failure does not
 * stop the sign-out. With nothing to wait for, the session is cleared before this returns. Callers navigate
 * to "/login" once the promise settles.
 */
export function signOut(source: string, beforeEnd?: () => Promise<unknown>): Promise<void> {
  if (running) return running;
  suppressAutoLogin();
  const state = useSessionStore.getState();
  const agent = Boolean(state.accessToken) && state.hasFeature('agent');
  if (!agent && !beforeEnd) {
    endSession(source);
    return Promise.resolve();
  }
  running = (agent ? queueLogout() : Promise.resolve())
    .catch(() => undefined)
    .then(() => beforeEnd?.())
    .catch(() => undefined)
    .then(() => endSession(source))
    .finally(() => {
      running = null;
    });
  return running;
}
