import { afterEach, describe, expect, it, vi } from 'vitest';
import { base64ToBytes, base64UrlDecode, base64UrlEncode, bytesToBase64 } from './base64';

describe('Base64 for the bridge', () => {
  afterEach(() => vi.restoreAllMocks());

  it('encodes as the host decodes, at every padding and across the edges of its runs, without btoa', () => {
    // btoa's answers are texts of the engine's DOM side: freeing a large file's worth of them in the host's
    // engine holds the page for hundreds of milliseconds after a major collection.
    const btoa = vi.spyOn(globalThis, 'btoa');
    const run = 8192;
    const lengths = [0, 1, 2, 3, 4, 5, run - 1, run, run + 1, 512 * 1024];
    for (const n of lengths) {
      const bytes = new Uint8Array(n);
      for (let i = 0; i < n; i++) bytes[i] = (i * 151 + (i >> 9)) & 0xff;
      const text = bytesToBase64(bytes);
      expect(text, `${n} bytes`).toBe(Buffer.from(bytes).toString('base64'));
      expect(Buffer.from(base64ToBytes(text)).equals(Buffer.from(bytes)), `${n} bytes back`).toBe(true);
    }
    expect(btoa).not.toHaveBeenCalled();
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
