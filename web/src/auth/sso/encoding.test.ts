import { describe, expect, it } from 'vitest';
import { randomBase64Url, sha256Base64Url } from './encoding';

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
