import { authRequest } from '../authApi';
import { normalizeSsoServer } from './serverAddress';
import {
  AUTH_PROBE_TIMEOUT_MS,
  SSO_HUB_URL,
  SSO_PROVIDERS,
  UNCONFIGURED_SSO_HUB_URL,
  type SsoProviderName,
} from './ssoSettings';
import { isRecord } from '../../core/guard/shape';

export type SsoVerdict =
  { kind: 'off' } | { kind: 'moved'; origin: string } | { kind: 'on'; providers: SsoProviderName[] };

/** A question left open (no answer, time-out, cancellation, 429, 5xx): the caller may ask again. */
export type SsoUnknown = { kind: 'unknown' };

export type SsoServerProbe = { origin: string; providers: SsoProviderName[] } | 'off' | 'unknown';

/** What the sign-in page learns about its server field; null while undecided. */
export interface SsoProbe {
  field: string;
  origin: string | null;
  providers: SsoProviderName[];
}

const OFF: SsoVerdict = { kind: 'off' };
const UNKNOWN: SsoUnknown = { kind: 'unknown' };

/** The providers whose flag is exactly true, in the fixed provider order. */
export function enabledProviders(flags: unknown): SsoProviderName[] {
  if (!isRecord(flags)) return [];
  return SSO_PROVIDERS.filter((name) => flags[name] === true);
}

export function parseSsoConfig(answer: unknown, askedOrigin: string): SsoVerdict {
  if (!isRecord(answer) || answer.enabled !== true) return OFF;
  const { hub_url: hub, server } = answer;
  if (typeof hub !== 'string' || hub.replace(/\/+$/, '') !== SSO_HUB_URL) return OFF;
  if (typeof server !== 'string' || normalizeSsoServer(server) !== server) return OFF;
  if (server !== askedOrigin) return { kind: 'moved', origin: server };
  const providers = enabledProviders(answer.providers);
  return providers.length > 0 ? { kind: 'on', providers } : OFF;
}

export function parseHubProviders(body: unknown): SsoProviderName[] {
  return isRecord(body) ? enabledProviders(body.providers) : [];
}

export async function fetchSsoConfig(origin: string, signal?: AbortSignal): Promise<SsoVerdict | SsoUnknown> {
  const result = await authRequest('GET', `${origin}/api/v1/auth/sso/config`, undefined, {
    timeoutMs: AUTH_PROBE_TIMEOUT_MS,
    signal,
  });
  const { status } = result;
  if (status === 0 || status === 429 || status >= 500) return UNKNOWN;
  if (status !== 200 || !result.ok) return OFF;
  return parseSsoConfig(result.data, origin);
}

/** Follows one move of the server, never a second. */
export async function probeSsoServer(origin: string, signal?: AbortSignal): Promise<SsoServerProbe> {
  const first = await fetchSsoConfig(origin, signal);
  if (first.kind === 'unknown') return 'unknown';
  if (first.kind === 'off') return 'off';
  if (first.kind === 'on') return { origin, providers: first.providers };
  const moved = await fetchSsoConfig(first.origin, signal);
  if (moved.kind === 'unknown') return 'unknown';
  return moved.kind === 'on' ? { origin: first.origin, providers: moved.providers } : 'off';
}

/**
 * The hub answers plain JSON, not the server's envelope, so this request reads the body itself. A build
 * without a hub has no providers, and asks nobody: every sign-in page would otherwise send requests to a
 * name that never resolves.
 */
export async function fetchHubProviders(
  signal?: AbortSignal,
  hub: string = SSO_HUB_URL,
): Promise<SsoProviderName[] | 'unknown'> {
  if (hub === UNCONFIGURED_SSO_HUB_URL) return [];
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), AUTH_PROBE_TIMEOUT_MS);
  const forwardAbort = () => controller.abort();
  if (signal?.aborted) controller.abort();
  else signal?.addEventListener('abort', forwardAbort, { once: true });
  try {
    const response = await fetch(`${hub}/providers`, { signal: controller.signal });
    if (response.status !== 200) return 'unknown';
    const text = await response.text();
    let body: unknown = null;
    try {
      body = JSON.parse(text);
    } catch {
      body = null;
    }
    return parseHubProviders(body);
  } catch {
    return 'unknown';
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', forwardAbort);
  }
}

/** The probe of the sign-in page's server field: the hub for an empty field, else the named server. */
export async function probeServerField(text: string, signal?: AbortSignal): Promise<SsoProbe | null> {
  const field = text.trim();
  if (field === '') {
    const providers = await fetchHubProviders(signal);
    return providers === 'unknown' ? null : { field: '', origin: null, providers };
  }
  const origin = normalizeSsoServer(field);
  if (origin === null) return { field, origin: null, providers: [] };
  const probe = await probeSsoServer(origin, signal);
  if (probe === 'unknown') return null;
  if (probe === 'off') return { field, origin: null, providers: [] };
  return { field, origin: probe.origin, providers: probe.providers };
}
