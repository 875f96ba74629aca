const BASE64URL_TEXT = /^[A-Za-z0-9_-]*$/;

function bytesToBinary(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    out += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return out;
}

function binaryToBytes(binary: string): Uint8Array {
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export function base64UrlEncode(bytes: Uint8Array): string {
  return btoa(bytesToBinary(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** Null for any character outside the base64url alphabet (padding included) or an impossible length. */
export function base64UrlDecode(text: string): Uint8Array | null {
  if (!BASE64URL_TEXT.test(text) || text.length % 4 === 1) return null;
  const padded = text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4);
  try {
    return binaryToBytes(atob(padded));
  } catch {
    return null;
  }
}

const BASE64_TEXT = /^[A-Za-z0-9+/]*={0,2}$/;

/** Standard Base64 with its padding; null when the text is anything else. */
export function base64Decode(text: string): Uint8Array | null {
  if (!BASE64_TEXT.test(text) || text.length % 4 !== 0) return null;
  try {
    return binaryToBytes(atob(text));
  } catch {
    return null;
  }
}

export function randomBase64Url(n = 32): string {
  const bytes = new Uint8Array(n);
  crypto.getRandomValues(bytes);
  return base64UrlEncode(bytes);
}

export async function sha256Bytes(bytes: Uint8Array): Promise<Uint8Array> {
  return new Uint8Array(await crypto.subtle.digest('SHA-256', bytes as BufferSource));
}

export async function sha256Base64Url(text: string): Promise<string> {
  return base64UrlEncode(await sha256Bytes(new TextEncoder().encode(text)));
}
