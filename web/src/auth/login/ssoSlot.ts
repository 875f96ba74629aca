/**
 * Where the single sign-on flow plugs into the sign-in page. Until it is there the page is a password-only
 * page: no provider buttons, the phase is always "idle" and cancelling does nothing.
 */
import type { SsoProvider } from '../sessionStore';
import type { SsoCodeOutcome } from '../twoFactor';
import { SSO_TEXTS } from '../sso/ssoTexts';

export interface SsoSignInProps {
  serverField: string;
  onStart(): void;
  onSignedIn(answer: unknown, base: string, provider: SsoProvider): Promise<boolean>;
  onCode(token: string, base: string, provider: SsoProvider): void;
  onError(text: string, askServer: boolean): void;
}

export interface SsoSignInHandle {
  providers: SsoProvider[];
  movedTo: string | null;
  phase: { kind: 'idle' | 'waiting' | 'confirm' | 'working' };
  start(provider: SsoProvider): void;
  reopen(): void;
  confirmServer(): void;
  cancel(): void;
}

const IDLE: SsoSignInHandle = {
  providers: [],
  movedTo: null,
  phase: { kind: 'idle' },
  start: () => undefined,
  reopen: () => undefined,
  confirmServer: () => undefined,
  cancel: () => undefined,
};

export function usePasswordOnlySignIn(_props: SsoSignInProps): SsoSignInHandle {
  return IDLE;
}

/** No single sign-on challenge can be open without the flow; should one be, it ends on the form. */
export const ssoCodeOutcome: SsoCodeOutcome = () => ({ text: SSO_TEXTS.generic, retry: false });
