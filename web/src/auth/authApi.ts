/**
 * The sign-in calls. `authApi` goes through the REST client; the others are non-throwing requests to an
 * absolute address, for flows that must read the answer whatever its status or that run before a session
 * exists.
 */
import {
  HttpError,
  apiClient,
  type RestEnvelope,
  type RestError,
  type RequestOptions,
} from '../session/apiClient';
import { CLIENT_TYPE } from '../core/config';
import { isRecord } from '../core/guard/shape';

export const AUTH_REQUEST_TIMEOUT_MS = 15_000;
export const SERVER_LOGOUT_TIMEOUT_MS = 4_000;

// A 401 here means the credentials or the reset token were refused: it is no expired session.
const SIGN_IN: RequestOptions = { refreshOn401: false };

export interface LoginBody {
  email: string;
  password: string;
  client_type: string;
}

export const authApi = {
  passwordPolicy: () => apiClient.get<RestEnvelope>('/v1/auth/password-policy', SIGN_IN),
  login: (body: LoginBody) => apiClient.post<RestEnvelope>('/v1/auth/login', body, SIGN_IN),
  forgotPassword: (email: string) =>
    apiClient.post<RestEnvelope>('/v1/auth/forgot-password', { email }, SIGN_IN),
  verifyResetToken: (token: string) =>
    apiClient.post<RestEnvelope>('/v1/auth/verify-reset-token', { token }, SIGN_IN),
  resetPassword: (token: string, password: string) =>
    apiClient.post<RestEnvelope>('/v1/auth/reset-password', { token, password }, SIGN_IN),
};

/** The outcome of a non-throwing auth request. Status 0: no answer came (network, time-out, abort). */
export type AuthResult<T = unknown> =
  { ok: true; status: number; data: T | undefined } | { ok: false; status: number; error?: RestError };

export interface AuthRequestOptions {
  timeoutMs?: number;
  signal?: AbortSignal;
  headers?: Record<string, string>;
}

/** Sends to the absolute `url` and never rejects: every status is an answer. */
export async function authRequest<T = unknown>(
  method: string,
  url: string,
  body?: unknown,
  options: AuthRequestOptions = {},
): Promise<AuthResult<T>> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? AUTH_REQUEST_TIMEOUT_MS);
  const forwardAbort = () => controller.abort();
  if (options.signal?.aborted) controller.abort();
  else options.signal?.addEventListener('abort', forwardAbort, { once: true });
  try {
    const headers: Record<string, string> = {};
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    Object.assign(headers, options.headers);
    const response = await fetch(url, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: controller.signal,
    });
    // The time limit covers the body too.
    const text = await response.text();
    let envelope: Record<string, unknown> | null = null;
    try {
      const parsed: unknown = text ? JSON.parse(text) : null;
      envelope = isRecord(parsed) ? parsed : null;
    } catch {
      envelope = null;
    }
    const status = response.status;
    if (status >= 200 && status < 300 && envelope?.success !== false) {
      return { ok: true, status, data: envelope?.data as T | undefined };
    }
    return { ok: false, status, error: isRecord(envelope?.error) ? (envelope.error as RestError) : {} };
  } catch {
    return { ok: false, status: 0 };
  } finally {
    clearTimeout(timer);
    options.signal?.removeEventListener('abort', forwardAbort);
  }
}

export function ssoLogin(server: string, assertion: string, codeVerifier: string): Promise<AuthResult> {
  return authRequest('POST', `${server}/api/v1/auth/sso/login`, {
    assertion,
    code_verifier: codeVerifier,
    client_type: CLIENT_TYPE,
  });
}

export function verifyTwoFactor(server: string, twoFactorToken: string, code: string): Promise<AuthResult> {
  return authRequest('POST', `${server}/api/v1/auth/verify-2fa`, { two_factor_token: twoFactorToken, code });
}

export function resendTwoFactor(server: string, twoFactorToken: string): Promise<AuthResult> {
  return authRequest('POST', `${server}/api/v1/auth/verify-2fa/resend`, { two_factor_token: twoFactorToken });
}

export interface TenantContextBody {
  temp_token: string;
  context_type: string;
  tenant_id: unknown;
}

export function selectTenantContext(server: string, body: TenantContextBody): Promise<AuthResult> {
  return authRequest('POST', `${server}/api/v1/auth/select-context`, body, {
    headers: { 'X-QEV-Client-Type': CLIENT_TYPE },
  });
}

/** Ends the session on the server; its outcome is ignored. */
export async function serverLogout(server: string, accessToken: string, refreshToken: string): Promise<void> {
  await authRequest(
    'POST',
    `${server}/api/v1/auth/logout`,
    { refresh_token: refreshToken },
    { headers: { Authorization: `Bearer ${accessToken}` }, timeoutMs: SERVER_LOGOUT_TIMEOUT_MS },
  );
}

/** The HTTP status of a failed REST client call (0 when no answer came); null for any other error. */
export function httpStatusOf(error: unknown): number | null {
  return error instanceof HttpError ? error.status : null;
}
