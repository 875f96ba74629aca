import { signAsync } from '@noble/ed25519';
import { base64Decode, base64UrlEncode } from '../../../core/encoding/base64';
import hubKeys from './hubTestKeys.json';

export const TEST_HUB = hubKeys.hub;
export const TEST_KEYS = hubKeys.keys.map((k) => k.public);
export const TEST_KIDS = hubKeys.keys.map((k) => k.kid);

const json = (value: unknown) => base64UrlEncode(new TextEncoder().encode(JSON.stringify(value)));

export interface AssertionParts {
  header?: Record<string, unknown>;
  payload?: Record<string, unknown>;
  /** Index of the test key that signs (0 or 1). */
  signWith?: number;
}

/** An assertion as the stand-in hub makes one, signed with a throwaway key. */
export async function signAssertion({ header = {}, payload = {}, signWith = 0 }: AssertionParts = {}) {
  const head = json({ alg: 'EdDSA', typ: 'tolm-sso+jwt', kid: TEST_KIDS[signWith], ...header });
  const body = json({
    iss: TEST_HUB,
    pur: 'login',
    cli: 'desktop',
    cnf: 'challenge-1',
    aud: 'https://pbx.example.com',
    ...payload,
  });
  const seed = base64Decode(hubKeys.keys[signWith].seed)!;
  const signature = await signAsync(new TextEncoder().encode(`${head}.${body}`), seed);
  return `${head}.${body}.${base64UrlEncode(signature)}`;
}
