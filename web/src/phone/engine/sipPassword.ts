/**
 * The server hands out the SIP password wrapped with AES-256-GCM under the SHA-256 of the access token:
 * Base64 of a 12-byte IV, the ciphertext and the 16-byte tag. A password wrapped for another token does
 * not unwrap (the tag check fails with the platform's "OperationError").
 */
import { base64ToBytes } from '../../core/encoding/base64';

const IV_BYTES = 12;
const TAG_BYTES = 16;

export async function decryptSipPassword(encrypted: string, accessToken: string): Promise<string> {
  const subtle = globalThis.crypto.subtle;
  const digest = await subtle.digest('SHA-256', new TextEncoder().encode(accessToken));
  const key = await subtle.importKey('raw', digest, { name: 'AES-GCM' }, false, ['decrypt']);
  const bytes = base64ToBytes(encrypted);
  if (bytes.length < IV_BYTES + TAG_BYTES) throw new Error('encrypted payload too short');
  const plain = await subtle.decrypt(
    { name: 'AES-GCM', iv: bytes.slice(0, IV_BYTES), tagLength: TAG_BYTES * 8 },
    key,
    bytes.slice(IV_BYTES),
  );
  return new TextDecoder().decode(plain);
}
