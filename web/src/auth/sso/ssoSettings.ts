/**
 * Build settings of single sign-on: the hub's origin and the two Ed25519 keys its assertions are signed
 * with. Every use reads them from here, so one value of each is in force throughout a build.
 *
 * Set at build time through VITE_QLM_SSO_HUB, VITE_QLM_SSO_KEY_1 and VITE_QLM_SSO_KEY_2 (raw 32-byte
 * public keys in standard Base64). A build that is given none points at a reserved name that never resolves
 * and trusts no key: single sign-on then simply finds no providers, and no assertion counts as signed.
 */

function setting(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** What a build given no hub points at: a reserved name that never resolves, and is never asked. */
export const UNCONFIGURED_SSO_HUB_URL = 'https://sso.tolm.invalid';

/** An https origin without path or trailing slash. */
export const SSO_HUB_URL: string = (
  setting(import.meta.env.VITE_QLM_SSO_HUB) || UNCONFIGURED_SSO_HUB_URL
).replace(/\/+$/, '');

/** Tried in this order; an empty entry decodes to no key and is skipped. */
export const SSO_ASSERTION_KEYS: readonly string[] = [
  setting(import.meta.env.VITE_QLM_SSO_KEY_1),
  setting(import.meta.env.VITE_QLM_SSO_KEY_2),
];

export const SSO_PROVIDERS = ['microsoft', 'google'] as const;
export type SsoProviderName = (typeof SSO_PROVIDERS)[number];

/** How long an attempt accepts its return link. */
export const SSO_ATTEMPT_TTL_MS = 900_000;

/** The longest assertion taken from a link or checked. */
export const MAX_ASSERTION_LENGTH = 8192;

/** Limit of each probe request (server configuration, hub providers). */
export const AUTH_PROBE_TIMEOUT_MS = 5000;
