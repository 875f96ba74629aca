/**
 * All REST traffic to the contact-centre server. Puts the server base and the bearer token on every call,
 * answers a 401 by refreshing the token pair once for every waiting call, keeps the access token fresh with
 * a timer set from its own expiry, and fetches the SIP credentials again after every new token (the server
 * wraps the SIP password with a key derived from the access token in use).
 *
 * Only the main window refreshes: one refresh token is never spent by two windows.
 */
import axios, { type AxiosResponse, isAxiosError } from 'axios';
import { hasServerClockSample, serverNowMs } from './serverClock';
import { sipCredentialsOf } from './sessionFields';
import { useSessionStore, whenSessionSecretsLoaded } from './sessionStore';
import { getCurrentWindow } from '../core/host/index';
import { appLog } from '../core/log/appLog';
import { isRecord } from '../core/guard/shape';
import { base64UrlDecode } from '../core/encoding/base64';

export interface RestErrorDetail {
  field: string;
  message: string;
}

export interface RestError {
  code?: string;
  message?: string;
  details?: RestErrorDetail[];
}

/** The body of every answer of the server's REST API. */
export interface RestEnvelope<T = unknown> {
  success: boolean;
  data?: T;
  error?: RestError;
}

export interface RequestOptions {
  params?: Record<string, string>;
  headers?: Record<string, string>;
  /**
   * False for the sign-in calls: their 401 is the server refusing the credentials, not an expired session,
   * so it must neither refresh nor sign anyone out.
   */
  refreshOn401?: boolean;
  /** "blob" for answers that are a file rather than an envelope. */
  responseType?: 'json' | 'blob';
}

/** A call that got no 2xx answer. `status` is 0 when no answer came. */
export class HttpError extends Error {
  readonly status: number;
  readonly statusText: string;
  /** The answer body (normally an envelope), or null. */
  readonly body: unknown;
  /** False when the call failed before it was sent. */
  readonly requestSent: boolean;
  readonly method: string;
  readonly url: string;
  readonly requestId: string | null;

  constructor(init: {
    message: string;
    status: number;
    statusText?: string;
    body?: unknown;
    requestSent: boolean;
    method: string;
    url: string;
    requestId?: string | null;
  }) {
    super(init.message);
    this.name = 'HttpError';
    this.status = init.status;
    this.statusText = init.statusText ?? '';
    this.body = init.body ?? null;
    this.requestSent = init.requestSent;
    this.method = init.method;
    this.url = init.url;
    this.requestId = init.requestId ?? null;
  }

  /** The envelope's error, when the answer carried one. */
  get error(): RestError | undefined {
    const body = this.body;
    return isRecord(body) && isRecord(body.error) ? (body.error as RestError) : undefined;
  }
}

export const SSO_SESSION_ENDED_TEXT = 'A sua sessão do login único terminou. Entre de novo para continuar.';

const REFRESH_LEAD_MS = 60_000;
const MIN_REFRESH_DELAY_MS = 5_000;
// Longer delays overflow the platform's timer and fire at once, which would refresh in a tight loop.
const MAX_TIMER_DELAY_MS = 2_147_483_647;

type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';

function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

const isMainWindow = getCurrentWindow().label === 'main';

const client = axios.create({ headers: { 'Content-Type': 'application/json' } });
// The refresh request goes around `client`: no bearer, no 401 handling, no "http_error" line.
const refreshHttp = axios.create();

function toHttpError(raw: unknown, method: Method, path: string): HttpError {
  if (isAxiosError(raw)) {
    const response = raw.response;
    const header = response?.headers?.['x-request-id'];
    return new HttpError({
      message: raw.message,
      status: response?.status ?? 0,
      statusText: response?.statusText ?? '',
      body: response ? (response.data ?? null) : null,
      requestSent: !!response || !!raw.request,
      method,
      url: path,
      requestId: typeof header === 'string' ? header : null,
    });
  }
  return new HttpError({ message: messageOf(raw), status: 0, requestSent: false, method, url: path });
}

interface Sent<T> {
  body: T;
  /** The access token the (last) attempt carried. */
  token: string | null;
}

async function send<T>(
  method: Method,
  path: string,
  body: unknown,
  options: RequestOptions = {},
  retried = false,
): Promise<Sent<T>> {
  // Read at the moment of sending: a call sent again after a refresh carries the new token.
  const { apiBaseUrl, accessToken } = useSessionStore.getState();
  const headers: Record<string, string> = { ...options.headers };
  if (accessToken) headers.Authorization = `Bearer ${accessToken}`;
  try {
    const response: AxiosResponse<T> = await client.request<T>({
      method,
      url: `${apiBaseUrl}/api${path}`,
      data: body,
      params: options.params,
      headers,
      ...(options.responseType ? { responseType: options.responseType } : {}),
    });
    return { body: response.data, token: accessToken };
  } catch (raw) {
    const failure = toHttpError(raw, method, path);
    appLog.warn('http_error', {
      method: failure.method.toUpperCase() || 'UNKNOWN',
      url: failure.url || 'unknown',
      status: failure.status,
      request_id: failure.requestId,
      body: failure.body,
      message: failure.message,
    });
    if (failure.status !== 401 || options.refreshOn401 === false || retried || !isMainWindow) throw failure;
    return recoverFrom401<T>(failure, accessToken, () => send<T>(method, path, body, options, true));
  }
}

async function recoverFrom401<T>(
  failure: HttpError,
  sentToken: string | null,
  again: () => Promise<Sent<T>>,
): Promise<Sent<T>> {
  const current = useSessionStore.getState().accessToken;
  if (sentToken && current !== sentToken) {
    // The pair was replaced while this call was on its way: by a refresh (send again, no second refresh)
    // or by a sign-out (nothing left to do).
    if (!current) throw failure;
    return again();
  }
  if (await refreshAccessToken()) return again();
  const store = useSessionStore.getState();
  // Several calls may share one failed refresh; the session they were sent for is signed out once, and a
  // session begun meanwhile is left alone.
  if (sentToken && store.accessToken === sentToken) {
    appLog.warn('logout_after_failed_refresh', { url: failure.url });
    if (store.lastSso) store.setSessionKickedMessage(SSO_SESSION_ENDED_TEXT);
    store.logout('refresh_failed');
  }
  throw failure;
}

// --- Token refresh -------------------------------------------------------------------------------------

let refreshInFlight: Promise<boolean> | null = null;

/** The server's word that the refresh token itself is no good: the session is over, not the network. */
const REFRESH_REFUSED_STATUSES = new Set([401, 403]);
const REFRESH_REFUSED_CODES = new Set(['INVALID_REFRESH_TOKEN', 'REFRESH_TOKEN_EXPIRED', 'SESSION_REVOKED']);

function refreshRefused(error: unknown): boolean {
  if (!isAxiosError(error) || !error.response) return false;
  if (REFRESH_REFUSED_STATUSES.has(error.response.status)) return true;
  const body: unknown = error.response.data;
  const code = isRecord(body) && isRecord(body.error) ? body.error.code : undefined;
  return typeof code === 'string' && REFRESH_REFUSED_CODES.has(code);
}

/**
 * A refresh the server refused ends the session, whoever asked for it: otherwise a session the server has
 * forgotten stays "signed in" for good, with no hub and no word to the user.
 */
function signOutRefusedSession(refreshToken: string): void {
  const store = useSessionStore.getState();
  if (store.refreshToken !== refreshToken || !store.accessToken) return;
  appLog.warn('logout_after_failed_refresh', { url: '/v1/auth/refresh' });
  if (store.lastSso) store.setSessionKickedMessage(SSO_SESSION_ENDED_TEXT);
  store.logout('refresh_failed');
}

async function doRefresh(): Promise<boolean> {
  // The refresh token is read from the protected store at load.
  await whenSessionSecretsLoaded();
  const { refreshToken, apiBaseUrl } = useSessionStore.getState();
  if (!refreshToken) {
    appLog.warn('refresh_token_missing');
    return false;
  }
  let response: AxiosResponse<unknown>;
  try {
    response = await refreshHttp.post(
      `${apiBaseUrl}/api/v1/auth/refresh`,
      { refresh_token: refreshToken },
      { headers: { 'Content-Type': 'application/json' } },
    );
  } catch (e) {
    appLog.error('refresh_threw', { message: messageOf(e) });
    if (refreshRefused(e)) signOutRefusedSession(refreshToken);
    return false;
  }
  // Signed out (or signed in anew) while the answer was on its way: it belongs to no current session.
  if (useSessionStore.getState().refreshToken !== refreshToken) return false;
  const envelope = response.data;
  const data = isRecord(envelope) ? envelope.data : undefined;
  const token = isRecord(data) ? data.token : undefined;
  if (!isRecord(envelope) || envelope.success !== true || !nonEmptyText(token)) {
    appLog.warn('refresh_response_missing_token', {
      success: isRecord(envelope) ? envelope.success : undefined,
      hasData: data !== undefined && data !== null,
    });
    return false;
  }
  const rotated = isRecord(data) && nonEmptyText(data.refresh_token);
  useSessionStore.getState().setTokens(token, rotated ? (data.refresh_token as string) : refreshToken);
  appLog.info('token_refreshed', { rotated });
  armProactiveRefresh();
  void refreshSipCredentials();
  return true;
}

/** One refresh at a time: parallel 401s, the timer and the hub share its request and its result. */
export function refreshAccessToken(): Promise<boolean> {
  if (!isMainWindow) return Promise.resolve(false);
  if (refreshInFlight) {
    appLog.debug('refresh_joining_in_flight');
    return refreshInFlight;
  }
  const run = (async () => {
    try {
      return await doRefresh();
    } finally {
      refreshInFlight = null;
    }
  })();
  refreshInFlight = run;
  return run;
}

function base64UrlToText(part: string): string | null {
  // A token's parts may keep their padding, which the URL-safe form otherwise leaves out.
  const bytes = base64UrlDecode(part.replace(/={1,2}$/, ''));
  return bytes === null ? null : new TextDecoder().decode(bytes);
}

/** A JSON Web Token's `iat` and `exp` claims in ms since the epoch; null without a readable `exp`. */
export function tokenTimes(token: string): { issuedAt: number | null; expiresAt: number } | null {
  const parts = token.split('.');
  if (parts.length < 2) return null;
  const text = base64UrlToText(parts[1]);
  if (text === null) return null;
  let payload: unknown;
  try {
    payload = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(payload)) return null;
  const claim = (value: unknown) =>
    typeof value === 'number' && Number.isFinite(value) ? value * 1000 : null;
  const expiresAt = claim(payload.exp);
  return expiresAt === null ? null : { issuedAt: claim(payload.iat), expiresAt };
}

/** The `exp` claim of a JSON Web Token in ms since the epoch; null when it cannot be read. */
export function tokenExpiryMs(token: string): number | null {
  return tokenTimes(token)?.expiresAt ?? null;
}

/**
 * How long to wait, at the server time `serverNow`, before refreshing a token: 60 s before it expires, or
 * at three quarters of its life for a token that lives less than four minutes, so that a short-lived token
 * is refreshed once in its life and not every few seconds; never sooner than 5 s from now.
 */
export function proactiveRefreshDelayMs(
  times: { issuedAt: number | null; expiresAt: number },
  serverNow: number,
): number {
  const life = times.issuedAt === null ? Infinity : times.expiresAt - times.issuedAt;
  const lead = Math.min(REFRESH_LEAD_MS, Math.max(0, life) / 4);
  return Math.min(Math.max(times.expiresAt - lead - serverNow, MIN_REFRESH_DELAY_MS), MAX_TIMER_DELAY_MS);
}

let proactiveRefreshTimer: ReturnType<typeof setTimeout> | null = null;

// A token just handed out was issued at about the server's "now": until a hub frame has fed the clock
// estimate, its `iat` tells the server's time without trusting the local clock.
let freshToken: { token: string; localMs: number; issuedAt: number } | null = null;

function noteFreshToken(token: string | null): void {
  const issuedAt = token ? tokenTimes(token)?.issuedAt : null;
  freshToken = token && issuedAt != null ? { token, localMs: Date.now(), issuedAt } : null;
}

function serverNowFor(token: string): number {
  if (hasServerClockSample()) return serverNowMs();
  if (freshToken?.token === token) return freshToken.issuedAt + (Date.now() - freshToken.localMs);
  return Date.now();
}

export function disarmProactiveRefresh(): void {
  if (proactiveRefreshTimer !== null) clearTimeout(proactiveRefreshTimer);
  proactiveRefreshTimer = null;
}

/** Arms the one refresh of the stored token's life, timed by the server's clock, not the local one. */
export function armProactiveRefresh(): void {
  disarmProactiveRefresh();
  if (!isMainWindow) return;
  const { accessToken } = useSessionStore.getState();
  if (!accessToken) return;
  const times = tokenTimes(accessToken);
  if (times === null) return;
  const delay = proactiveRefreshDelayMs(times, serverNowFor(accessToken));
  proactiveRefreshTimer = setTimeout(() => {
    proactiveRefreshTimer = null;
    appLog.info('proactive_refresh_firing');
    // A failure is left to the next 401 or the hub's next request.
    void refreshAccessToken();
  }, delay);
}

// --- SIP credentials -----------------------------------------------------------------------------------

/** Fetches the user's SIP credentials again; true when they were stored. Never throws. */
export async function refreshSipCredentials(): Promise<boolean> {
  if (!useSessionStore.getState().accessToken) return false;
  try {
    const { body, token } = await send<unknown>('GET', '/v1/portal/me', undefined);
    const store = useSessionStore.getState();
    // Wrapped for a token this window no longer holds: signed out, or refreshed again meanwhile (that
    // refresh fetches its own copy).
    if (!token || store.accessToken !== token) return false;
    const data = isRecord(body) && isRecord(body.data) ? body.data : null;
    const user = data && isRecord(data.user) ? data.user : null;
    if (user && nonEmptyText(user.name)) store.setUserInfo(user.name, store.userEmail);
    if (!isRecord(body) || body.success !== true || !data || !isRecord(data.sip)) return false;
    const sip = sipCredentialsOf(data.sip);
    const changed = sip.password !== store.sipEncryptedPassword;
    store.setSIPCredentials(sip);
    appLog.info('sip_credentials_refreshed', { changed });
    return true;
  } catch (e) {
    appLog.warn('sip_credentials_refresh_failed', { message: messageOf(e) });
    return false;
  }
}

// --- The client ----------------------------------------------------------------------------------------

export const apiClient = {
  get: <T = RestEnvelope>(path: string, options?: RequestOptions): Promise<T> =>
    send<T>('GET', path, undefined, options).then((r) => r.body),
  post: <T = RestEnvelope>(path: string, body?: unknown, options?: RequestOptions): Promise<T> =>
    send<T>('POST', path, body, options).then((r) => r.body),
  put: <T = RestEnvelope>(path: string, body?: unknown, options?: RequestOptions): Promise<T> =>
    send<T>('PUT', path, body, options).then((r) => r.body),
  delete: <T = RestEnvelope>(path: string, options?: RequestOptions): Promise<T> =>
    send<T>('DELETE', path, undefined, options).then((r) => r.body),
  refreshAccessToken,
  refreshSipCredentials,
  armProactiveRefresh,
  disarmProactiveRefresh,
};

// Follows the stored token: armed for a new one, disarmed at sign-out; armed at once for a session kept
// from an earlier run, before any page renders.
if (isMainWindow) {
  let lastSeenToken = useSessionStore.getState().accessToken;
  useSessionStore.subscribe((state) => {
    if (state.accessToken === lastSeenToken) return;
    lastSeenToken = state.accessToken;
    noteFreshToken(state.accessToken);
    if (state.accessToken) armProactiveRefresh();
    else disarmProactiveRefresh();
  });
  if (lastSeenToken) armProactiveRefresh();
}
