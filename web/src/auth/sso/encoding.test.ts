import { describe, expect, it } from 'vitest';
import { base64UrlDecode, base64UrlEncode, randomBase64Url, sha256Base64Url } from './encoding';

describe('PKCE values', () => {
  it('gives the S256 challenge of the published example verifier', async () => {
    expect(await sha256Base64Url('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk')).toBe(
      'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM',
    );
  });

  it('draws verifiers and states of the expected length from the random source', () => {
    expect(randomBase64Url()).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(randomBase64Url(16)).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(randomBase64Url()).not.toBe(randomBase64Url());
  });
});

describe('base64url', () => {
  it('encodes without padding and with the URL alphabet', () => {
    expect(base64UrlEncode(new Uint8Array([0xfb, 0xff, 0xbf]))).toBe('-_-_');
    expect(base64UrlEncode(new Uint8Array([1]))).toBe('AQ');
    expect(base64UrlEncode(new Uint8Array([]))).toBe('');
  });

  it.each([
    ['-_-_', [0xfb, 0xff, 0xbf]],
    ['AQ', [1]],
    ['AQI', [1, 2]],
    ['', []],
    ['AQ==', null],
    ['+/+/', null],
    ['AQ I', null],
    ['AAAAA', null],
  ])('decodes %j', (text, expected) => {
    const decoded = base64UrlDecode(text);
    expect(decoded === null ? null : Array.from(decoded)).toEqual(expected);
  });
});
