import type { AssertionCheck } from './assertion';
import type { SsoAttempt, SsoReturnLink } from './attempt';
import { normalizeSsoServer } from './serverAddress';

export type SsoDecision =
  | { next: 'refuse'; why: 'hub'; error: string }
  | { next: 'refuse'; why: 'assertion' | 'server' | 'unsigned' }
  | { next: 'confirm'; base: string; previous: string }
  | { next: 'login'; base: string };

/**
 * What to do with a return. In discovery the assertion's audience picks the server that receives the
 * assertion and the verifier, so only a signed assertion is used there; for a server the user named, the
 * audience must be that server.
 */
export function decideSsoReturn(
  attempt: SsoAttempt,
  link: SsoReturnLink,
  check: AssertionCheck | null | undefined,
  currentServer: string | null | undefined,
): SsoDecision {
  if (link.error) return { next: 'refuse', why: 'hub', error: link.error };
  if (!link.assertion || !check || !check.ok) return { next: 'refuse', why: 'assertion' };
  const base = check.audience;
  if (attempt.origin !== null) {
    return base === attempt.origin ? { next: 'login', base } : { next: 'refuse', why: 'server' };
  }
  if (!check.signed) return { next: 'refuse', why: 'unsigned' };
  const previous = typeof currentServer === 'string' ? currentServer.trim() : '';
  if (previous !== '' && normalizeSsoServer(previous) !== base) return { next: 'confirm', base, previous };
  return { next: 'login', base };
}
