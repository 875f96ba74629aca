import { describe, expect, it, vi } from 'vitest';
import { keyIdOf, verifySsoAssertion, type AssertionCheck } from './assertion';
import { base64Decode, base64UrlDecode, base64UrlEncode } from '../../core/encoding/base64';
import hubKeys from './testdata/hubTestKeys.json';
import { signAssertion, TEST_HUB, TEST_KEYS, type AssertionParts } from './testdata/signAssertion';

const options = { challenge: 'challenge-1', issuer: TEST_HUB, keys: TEST_KEYS };
const SIGNED: AssertionCheck = { ok: true, audience: 'https://pbx.example.com', signed: true };

const bytes = (...values: number[]) => base64UrlEncode(new Uint8Array(values));
const text = (value: string) => base64UrlEncode(new TextEncoder().encode(value));

/** Replaces one of the three parts of a validly signed assertion. */
async function withPart(index: number, part: string | ((old: string) => string)) {
  const parts = (await signAssertion()).split('.');
  parts[index] = typeof part === 'string' ? part : part(parts[index]);
  return parts.join('.');
}

/** A validly signed assertion of exactly `length` characters, padded with a claim the client ignores. */
async function assertionOfLength(length: number): Promise<string> {
  for (let headerPad = 0; headerPad < 4; headerPad++) {
    const header = { pad: 'h'.repeat(headerPad) };
    const short = await signAssertion({ header, payload: { pad: '' } });
    const estimate = Math.floor(((length - short.length) * 3) / 4);
    for (let extra = Math.max(0, estimate - 2); extra <= estimate + 2; extra++) {
      const assertion = await signAssertion({ header, payload: { pad: 'p'.repeat(extra) } });
      if (assertion.length === length) return assertion;
    }
  }
  throw new Error(`no assertion of ${length} characters`);
}

describe('verifySsoAssertion', () => {
  it('accepts an assertion signed by either built-in key, and does not read its expiry', async () => {
    expect(await verifySsoAssertion(await signAssertion(), options)).toEqual(SIGNED);
    expect(await verifySsoAssertion(await signAssertion({ signWith: 1 }), options)).toEqual(SIGNED);
    const expired = await signAssertion({ payload: { exp: 1, iat: 0 } });
    expect(await verifySsoAssertion(expired, options)).toEqual(SIGNED);
  });

  const claimCases: Array<[string, AssertionParts, AssertionCheck]> = [
    ['alg other than EdDSA', { header: { alg: 'HS256' } }, { ok: false, reason: 'format' }],
    ['typ JWT', { header: { typ: 'JWT' } }, { ok: false, reason: 'format' }],
    ['kid not a text', { header: { kid: 7 } }, { ok: false, reason: 'format' }],
    ['another issuer', { payload: { iss: 'https://evil.example.com' } }, { ok: false, reason: 'issuer' }],
    ['issuer with a trailing slash', { payload: { iss: `${TEST_HUB}/` } }, { ok: false, reason: 'issuer' }],
    ['issuer checked before purpose', { payload: { iss: 'x', pur: 'x' } }, { ok: false, reason: 'issuer' }],
    ['another purpose', { payload: { pur: 'link' } }, { ok: false, reason: 'purpose' }],
    ['another client', { payload: { cli: 'web' } }, { ok: false, reason: 'client' }],
    ['another binding', { payload: { cnf: 'challenge-2' } }, { ok: false, reason: 'challenge' }],
    ['no binding', { payload: { cnf: undefined } }, { ok: false, reason: 'challenge' }],
    [
      'audience not strict',
      { payload: { aud: 'https://PBX.example.com' } },
      { ok: false, reason: 'audience' },
    ],
    [
      'audience with a path',
      { payload: { aud: 'https://pbx.example.com/' } },
      { ok: false, reason: 'audience' },
    ],
    ['audience over http', { payload: { aud: 'http://pbx.example.com' } }, { ok: false, reason: 'audience' }],
    ['audience missing', { payload: { aud: undefined } }, { ok: false, reason: 'audience' }],
    [
      'unknown key id',
      { header: { kid: '0000000000000000' } },
      { ok: true, audience: 'https://pbx.example.com', signed: false },
    ],
    ['key id of the other key', { header: { kid: hubKeys.keys[1].kid } }, { ok: false, reason: 'signature' }],
  ];

  it.each(claimCases)('%s', async (_name, parts, expected) => {
    expect(await verifySsoAssertion(await signAssertion(parts), options)).toEqual(expected);
  });

  it('refuses malformed assertions as "format"', async () => {
    const signature64 = bytes(...new Array(64).fill(1));
    const malformed = [
      undefined,
      42,
      'a.b',
      `${await signAssertion()}.x`,
      await withPart(0, (h) => `${h}=`),
      await withPart(0, (h) => h.replace(/^./, '+')),
      await withPart(0, bytes(0x7b, 0xff, 0x7d)),
      await withPart(0, text('[1,2]')),
      await withPart(0, text('null')),
      await withPart(1, text('{"iss":')),
      await withPart(1, ''),
      await withPart(2, bytes(...new Array(63).fill(1))),
      await withPart(2, bytes(...new Array(65).fill(1))),
      await withPart(2, `${signature64}A`),
      `${text('{"alg":"EdDSA"}')}.${'a'.repeat(8193)}.${signature64}`,
    ];
    for (const assertion of malformed) {
      expect(await verifySsoAssertion(assertion, options), String(assertion)).toEqual({
        ok: false,
        reason: 'format',
      });
    }
  });

  it('refuses a tampered payload or signature', async () => {
    const otherAudience = text(
      JSON.stringify({
        iss: TEST_HUB,
        pur: 'login',
        cli: 'desktop',
        cnf: 'challenge-1',
        aud: 'https://evil.example.com',
      }),
    );
    expect(await verifySsoAssertion(await withPart(1, otherAudience), options)).toEqual({
      ok: false,
      reason: 'signature',
    });
    const flipped = await withPart(2, (s) => {
      const raw = base64UrlDecode(s)!;
      raw[10] ^= 1;
      return base64UrlEncode(raw);
    });
    expect(await verifySsoAssertion(flipped, options)).toEqual({ ok: false, reason: 'signature' });
  });

  it('skips keys that do not decode to 32 bytes', async () => {
    const keys = ['not base64!', base64UrlEncode(new Uint8Array(31)), '', TEST_KEYS[0]];
    expect(await verifySsoAssertion(await signAssertion(), { ...options, keys })).toEqual(SIGNED);
  });

  it('still checks the signature where WebCrypto has no Ed25519', async () => {
    const importKey = vi
      .spyOn(crypto.subtle, 'importKey')
      .mockRejectedValue(new DOMException('Unrecognized name.', 'NotSupportedError'));
    expect(await verifySsoAssertion(await signAssertion(), options)).toEqual(SIGNED);
    const tampered = await withPart(1, (p) =>
      text(new TextDecoder().decode(base64UrlDecode(p)!).replace('pbx', 'pbz')),
    );
    expect(await verifySsoAssertion(tampered, options)).toEqual({ ok: false, reason: 'signature' });
    expect(importKey).toHaveBeenCalled();
  });

  it('takes assertions of up to 8192 characters', async () => {
    expect(await verifySsoAssertion(await assertionOfLength(8192), options)).toEqual(SIGNED);
    expect(await verifySsoAssertion(await assertionOfLength(8193), options)).toEqual({
      ok: false,
      reason: 'format',
    });
  });

  it('checks against the built-in issuer and keys when none are given', async () => {
    const { SSO_ASSERTION_KEYS, SSO_HUB_URL } = await import('./ssoSettings');
    const assertion = await signAssertion({ payload: { iss: SSO_HUB_URL } });
    expect(await verifySsoAssertion(assertion, { challenge: 'challenge-1' })).toEqual({
      ...SIGNED,
      signed: SSO_ASSERTION_KEYS.includes(TEST_KEYS[0]),
    });
  });
});

describe('keyIdOf', () => {
  it('is the first 8 bytes of the SHA-256 of the raw key, in hexadecimal', async () => {
    for (const key of hubKeys.keys) expect(await keyIdOf(base64Decode(key.public)!)).toBe(key.kid);
  });
});
