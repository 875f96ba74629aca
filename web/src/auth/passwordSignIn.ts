/**
 * The password sign-in: e-mail, password and server to a signed-in session, or to a second-factor
 * challenge. The page checks none of the fields: what is typed goes to the server as it is.
 */
import { CLIENT_TYPE } from '../core/config';
import { authApi } from './authApi';
import {
  CONNECT_FAILED_TEXT,
  finishSignIn,
  loginErrorMessage,
  passwordSignInErrorText,
  type SignInPage,
} from './signIn';
import { normalizeServerUrl, serverAddressRefused } from './sso/serverAddress';
import { useSessionStore } from '../session/sessionStore';
import { isRecord } from '../core/guard/shape';

export interface PasswordForm {
  server: string;
  email: string;
  password: string;
  remember: boolean;
}

/** How an attempt ended: done (signed in, or an error is on the page), or a second factor is asked. */
export type PasswordSignInOutcome = { kind: 'done' } | { kind: 'code'; token: string; base: string };

export async function passwordSignIn(
  form: PasswordForm,
  page: Omit<SignInPage, 'form'>,
): Promise<PasswordSignInOutcome> {
  // Refused before anything is stored or sent: such an address would carry the password elsewhere.
  if (serverAddressRefused(form.server)) {
    page.showError(CONNECT_FAILED_TEXT);
    return { kind: 'done' };
  }
  const base = normalizeServerUrl(form.server);
  // The REST client reads its base from the store, so the login goes to the server just typed; it stays
  // stored even when the attempt fails (the recovery pages use it).
  useSessionStore.getState().setApiBaseUrl(base);
  try {
    const envelope: unknown = await authApi.login({
      email: form.email,
      password: form.password,
      client_type: CLIENT_TYPE,
    });
    const env = isRecord(envelope) ? envelope : {};
    const data = env.data;
    if (env.success === false || data === undefined || data === null) {
      const error = isRecord(env.error) ? env.error : {};
      page.showError(loginErrorMessage(typeof error.message === 'string' ? error.message : undefined));
      return { kind: 'done' };
    }
    if (
      isRecord(data) &&
      data.requires_2fa === true &&
      typeof data.two_factor_token === 'string' &&
      data.two_factor_token !== ''
    ) {
      return { kind: 'code', token: data.two_factor_token, base };
    }
    await finishSignIn(data, base, null, { ...page, form });
  } catch (error) {
    page.showError(passwordSignInErrorText(error));
  }
  return { kind: 'done' };
}
