/**
 * The user's own sign-out. Least form until the sign-in completion module lands there: it does not yet
 * hold the automatic sign-in back for the rest of the run.
 */
import { serverLogout } from './authApi';
import { useSessionStore } from './sessionStore';

export function signOut(source: string): void {
  const { apiBaseUrl, accessToken, refreshToken } = useSessionStore.getState();
  useSessionStore.getState().logout(source);
  if (apiBaseUrl && accessToken) {
    void serverLogout(apiBaseUrl, accessToken, refreshToken ?? '').catch(() => undefined);
  }
}
