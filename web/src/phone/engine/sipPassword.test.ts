import { describe, expect, it } from 'vitest';
import { decryptSipPassword } from './sipPassword';

/** Wraps the way the server does: Base64 of IV, ciphertext and tag, under SHA-256 of the token. */
async function wrap(password: string, token: string, iv = new Uint8Array(12).fill(7)): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(token));
  const key = await crypto.subtle.importKey('raw', digest, { name: 'AES-GCM' }, false, ['encrypt']);
  const sealed = new Uint8Array(
    await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(password)),
  );
  const all = new Uint8Array(iv.length + sealed.length);
  all.set(iv);
  all.set(sealed, iv.length);
  return btoa(String.fromCharCode(...all));
}

describe('decryptSipPassword', () => {
  it.each([['s3cr€t-ção'], ['']])('unwraps %j with the token it was wrapped for', async (password) => {
    const wrapped = await wrap(password, 'token-A');
    if (!password) expect(atob(wrapped)).toHaveLength(28);
    await expect(decryptSipPassword(wrapped, 'token-A')).resolves.toBe(password);
  });

  it('fails the authentication with another token', async () => {
    const wrapped = await wrap('pw', 'token-A');
    await expect(decryptSipPassword(wrapped, 'token-B')).rejects.toMatchObject({ name: 'OperationError' });
  });

  it('refuses a payload below 28 bytes and text that is not Base64', async () => {
    const short = btoa(String.fromCharCode(...new Uint8Array(27)));
    await expect(decryptSipPassword(short, 't')).rejects.toThrow(/^encrypted payload too short$/);
    await expect(decryptSipPassword('not base64!', 't')).rejects.toMatchObject({
      name: 'InvalidCharacterError',
    });
  });
});
