import { CLIENT_TYPE } from '../../core/config';
import { randomBase64Url, sha256Base64Url } from './encoding';
import { SSO_ATTEMPT_TTL_MS, SSO_HUB_URL, type SsoProviderName } from './ssoSettings';

export interface SsoAttempt {
  provider: SsoProviderName;
  /** 16 random bytes, base64url: ties the return link to this attempt. */
  state: string;
  /** The PKCE code verifier: never shown, logged or sent to the hub. */
  verifier: string;
  /** S256 challenge of `verifier`. */
  challenge: string;
  /** The strict server origin the user named, or null in discovery. */
  origin: string | null;
  startedAt: number;
  url: string;
}

/** What a return link brings back: the state and exactly one of assertion or error. */
export interface SsoReturnLink {
  state: string;
  assertion?: string;
  error?: string;
}

export interface AuthorizeParams {
  provider: string;
  challenge: string;
  state: string;
  origin: string | null;
}

export function buildAuthorizeUrl(
  hub: string,
  { provider, challenge, state, origin }: AuthorizeParams,
): string {
  const query = new URLSearchParams();
  query.append('provider', provider);
  query.append('client', CLIENT_TYPE);
  query.append('challenge', challenge);
  query.append('state', state);
  if (origin !== null) query.append('server', origin.replace(/^https:\/\//, ''));
  query.append('lang', 'pt');
  query.append('prompt', 'select_account');
  return `${hub.replace(/\/+$/, '')}/authorize?${query.toString()}`;
}

export async function createSsoAttempt(
  provider: SsoProviderName,
  origin: string | null,
  now: number = Date.now(),
): Promise<SsoAttempt> {
  const verifier = randomBase64Url(32);
  const state = randomBase64Url(16);
  const challenge = await sha256Base64Url(verifier);
  return {
    provider,
    state,
    verifier,
    challenge,
    origin,
    startedAt: now,
    url: buildAuthorizeUrl(SSO_HUB_URL, { provider, challenge, state, origin }),
  };
}

export function isAttemptAnswer(attempt: SsoAttempt | null, link: SsoReturnLink, now: number): boolean {
  if (!attempt) return false;
  if (typeof link.state !== 'string' || link.state === '' || link.state !== attempt.state) return false;
  return now >= attempt.startedAt && now - attempt.startedAt <= SSO_ATTEMPT_TTL_MS;
}
