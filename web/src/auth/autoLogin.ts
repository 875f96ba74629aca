/**
 * The automatic sign-in with the remembered password. It runs at most once per run of the UI: the first
 * attempt, or the user's own sign-out, holds it back until the document is loaded again.
 */
import { useSessionStore } from '../session/sessionStore';

let autoLoginSuppressed = false;

export function isAutoLoginSuppressed(): boolean {
  return autoLoginSuppressed;
}

export function suppressAutoLogin(): void {
  autoLoginSuppressed = true;
}

/** Whether the sign-in page should sign in by itself with the remembered e-mail and password. */
export function shouldAutoLogin(): boolean {
  if (autoLoginSuppressed) return false;
  const s = useSessionStore.getState();
  return (
    s.autoLogin === true &&
    s.rememberPassword === true &&
    !!s.savedEmail &&
    !!s.savedPassword &&
    !!s.apiBaseUrl &&
    // A forced sign-out is shown to the user, not answered by signing straight back in.
    !s.sessionKickedMessage &&
    s.lastSso === null &&
    s.savedPasswordServer === s.apiBaseUrl
  );
}
