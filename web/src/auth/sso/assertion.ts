import { verifyAsync as nobleVerify } from '@noble/ed25519';
import { isRecord } from '../../core/guard/shape';
import { base64Decode, base64UrlDecode } from '../../core/encoding/base64';
import { sha256Bytes } from './encoding';
import { normalizeSsoServer } from './serverAddress';
import { MAX_ASSERTION_LENGTH, SSO_ASSERTION_KEYS, SSO_HUB_URL } from './ssoSettings';

export const ASSERTION_ALG = 'EdDSA';
export const ASSERTION_TYP = 'tolm-sso+jwt';
const SIGNATURE_BYTES = 64;
const KEY_BYTES = 32;

export type AssertionFailure =
  'format' | 'issuer' | 'purpose' | 'client' | 'challenge' | 'audience' | 'signature';

export type AssertionCheck =
  { ok: true; audience: string; signed: boolean } | { ok: false; reason: AssertionFailure };

export interface AssertionCheckOptions {
  challenge?: string | null;
  issuer?: string;
  keys?: readonly string[];
}

type JsonObject = Record<string, unknown>;

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

function decodeJsonObject(part: string): JsonObject | null {
  const bytes = base64UrlDecode(part);
  if (!bytes) return null;
  try {
    const value: unknown = JSON.parse(strictUtf8.decode(bytes));
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

/** The first 8 bytes of the key's SHA-256, as 16 lower-case hexadecimal digits. */
export async function keyIdOf(rawKey: Uint8Array): Promise<string> {
  const digest = await sha256Bytes(rawKey);
  return Array.from(digest.subarray(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function webCryptoVerify(key: Uint8Array, signature: Uint8Array, data: Uint8Array): Promise<boolean> {
  const imported = await crypto.subtle.importKey('raw', key as BufferSource, { name: 'Ed25519' }, false, [
    'verify',
  ]);
  return crypto.subtle.verify({ name: 'Ed25519' }, imported, signature as BufferSource, data as BufferSource);
}

/**
 * Ed25519 verification that always runs: the embedded web view's WebCrypto has no Ed25519, and treating
 * "cannot verify" as "unsigned" would let a forged assertion through wherever unsigned ones are accepted.
 * A verification that fails on both paths counts as a bad signature.
 */
export async function ed25519Verify(
  key: Uint8Array,
  signature: Uint8Array,
  data: Uint8Array,
): Promise<boolean> {
  try {
    return await webCryptoVerify(key, signature, data);
  } catch {
    // Algorithm missing (or the key refused): the library below decides instead.
  }
  try {
    return await nobleVerify(signature, data, key, { zip215: false });
  } catch {
    return false;
  }
}

async function findKey(keys: readonly string[], kid: string): Promise<Uint8Array | null> {
  for (const text of keys) {
    const raw = typeof text === 'string' ? base64Decode(text) : null;
    if (!raw || raw.length !== KEY_BYTES) continue;
    if ((await keyIdOf(raw)) === kid) return raw;
  }
  return null;
}

async function check(assertion: unknown, options: AssertionCheckOptions): Promise<AssertionCheck> {
  const issuer = options.issuer ?? SSO_HUB_URL;
  const keys = options.keys ?? SSO_ASSERTION_KEYS;
  if (typeof assertion !== 'string' || assertion.length > MAX_ASSERTION_LENGTH) {
    return { ok: false, reason: 'format' };
  }
  const parts = assertion.split('.');
  if (parts.length !== 3) return { ok: false, reason: 'format' };
  const [headerPart, payloadPart, signaturePart] = parts;
  const header = decodeJsonObject(headerPart);
  const payload = decodeJsonObject(payloadPart);
  const signature = base64UrlDecode(signaturePart);
  if (
    !header ||
    !payload ||
    !signature ||
    signature.length !== SIGNATURE_BYTES ||
    header.alg !== ASSERTION_ALG ||
    header.typ !== ASSERTION_TYP ||
    typeof header.kid !== 'string'
  ) {
    return { ok: false, reason: 'format' };
  }
  if (payload.iss !== issuer) return { ok: false, reason: 'issuer' };
  if (payload.pur !== 'login') return { ok: false, reason: 'purpose' };
  if (payload.cli !== 'desktop') return { ok: false, reason: 'client' };
  if (!options.challenge || payload.cnf !== options.challenge) return { ok: false, reason: 'challenge' };
  const audience = payload.aud;
  if (typeof audience !== 'string' || normalizeSsoServer(audience) !== audience) {
    return { ok: false, reason: 'audience' };
  }

  // Only the first key with the header's id is tried: a second key with the same id gets no second chance.
  let signed = false;
  try {
    const key = await findKey(keys, header.kid);
    if (key) {
      const data = new TextEncoder().encode(`${headerPart}.${payloadPart}`);
      if (!(await ed25519Verify(key, signature, data))) return { ok: false, reason: 'signature' };
      signed = true;
    }
  } catch {
    return { ok: false, reason: 'signature' };
  }
  return { ok: true, audience, signed };
}

/** The client's own check of a returned assertion; never throws. */
export async function verifySsoAssertion(
  assertion: unknown,
  options: AssertionCheckOptions = {},
): Promise<AssertionCheck> {
  try {
    return await check(assertion, options);
  } catch {
    return { ok: false, reason: 'format' };
  }
}
