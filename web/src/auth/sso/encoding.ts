// The sign-on attempt's random values (PKCE verifier, state) and their SHA-256 challenges, in base64url.
import { base64UrlEncode } from '../../core/encoding/base64';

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
