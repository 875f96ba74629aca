/**
 * Base64 and its URL-safe form, both ways: the one place the page turns bytes into text and back, for the
 * host bridge's byte envelope, the sign-on hub's signed assertions and PKCE values, the wrapped SIP password
 * and the access token's claims. Decoders that read outside input answer null for anything that is not
 * exactly their alphabet; `base64ToBytes`, for text this page or the host made, throws as atob does.
 */

// Characters given to one call of String.fromCharCode: longer runs take the engine many times as long.
const RUN = 8192;
const DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

/**
 * Chromium 102 has no Uint8Array.toBase64, and its btoa is no way around that: every text btoa answers is
 * one the engine's DOM side made and keeps a weak handle on, and freeing a file's worth of those after a
 * major collection holds the page for hundreds of milliseconds in one go. The digits are made here
 * instead, into bytes that become texts of the script engine's alone.
 */
export function bytesToBase64(bytes: Uint8Array): string {
  const n = bytes.length;
  const out = new Uint8Array(((n + 2) / 3) << 2);
  for (let i = 0, j = 0; i < n; i += 3) {
    // Past the end a read gives undefined, which the shifts take as 0; the padding overwrites those digits.
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (let shift = 18; shift >= 0; shift -= 6) out[j++] = DIGITS.charCodeAt((v >> shift) & 63);
  }
  if (n % 3) out.fill(61, out.length - 3 + (n % 3));
  let text = '';
  for (let k = 0; k < out.length; k += RUN)
    text += String.fromCharCode.apply(null, out.subarray(k, k + RUN) as unknown as number[]);
  return text;
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

const BASE64_TEXT = /^[A-Za-z0-9+/]*={0,2}$/;

/** Standard Base64 with its padding; null when the text is anything else. */
export function base64Decode(text: string): Uint8Array | null {
  if (!BASE64_TEXT.test(text) || text.length % 4 !== 0) return null;
  try {
    return base64ToBytes(text);
  } catch {
    return null;
  }
}

export function base64UrlEncode(bytes: Uint8Array): string {
  return bytesToBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

const BASE64URL_TEXT = /^[A-Za-z0-9_-]*$/;

/** Null for any character outside the base64url alphabet (padding included) or an impossible length. */
export function base64UrlDecode(text: string): Uint8Array | null {
  if (!BASE64URL_TEXT.test(text) || text.length % 4 === 1) return null;
  const padded = text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4);
  try {
    return base64ToBytes(padded);
  } catch {
    return null;
  }
}
