// Token and SIP-password helpers of the stand-in server.
import { createCipheriv, createDecipheriv, createHash, createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

export function b64url(buf) {
  return Buffer.from(buf).toString('base64url');
}

export function randomToken(bytes = 32) {
  return randomBytes(bytes).toString('base64url');
}

export function randomDigits(count) {
  const raw = randomBytes(count);
  let out = '';
  for (let i = 0; i < count; i += 1) out += String(raw[i] % 10);
  return out;
}

/** HS256 JSON Web Token. */
export function signJwt(payload, secret) {
  const header = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = b64url(JSON.stringify(payload));
  const sig = createHmac('sha256', secret).update(`${header}.${body}`).digest('base64url');
  return `${header}.${body}.${sig}`;
}

/** The payload of a token signed with `secret`, or null when it is malformed or the signature is wrong. */
export function verifyJwt(token, secret) {
  if (typeof token !== 'string') return null;
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  const expected = createHmac('sha256', secret).update(`${parts[0]}.${parts[1]}`).digest();
  let given;
  try {
    given = Buffer.from(parts[2], 'base64url');
  } catch {
    return null;
  }
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
  try {
    const payload = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    return payload && typeof payload === 'object' ? payload : null;
  } catch {
    return null;
  }
}

function sipKey(accessToken) {
  return createHash('sha256').update(accessToken, 'utf8').digest();
}

/**
 * Wraps the SIP password for one access token: Base64 of a 12-byte IV, the AES-256-GCM
 * ciphertext and its 16-byte tag, keyed with SHA-256 of the token's UTF-8 bytes.
 */
export function wrapSipPassword(password, accessToken) {
  const iv = randomBytes(12);
  const cipher = createCipheriv('aes-256-gcm', sipKey(accessToken), iv);
  const ct = Buffer.concat([cipher.update(password, 'utf8'), cipher.final()]);
  return Buffer.concat([iv, ct, cipher.getAuthTag()]).toString('base64');
}

export function unwrapSipPassword(wrapped, accessToken) {
  const raw = Buffer.from(wrapped, 'base64');
  if (raw.length < 28) throw new Error('encrypted payload too short');
  const decipher = createDecipheriv('aes-256-gcm', sipKey(accessToken), raw.subarray(0, 12));
  decipher.setAuthTag(raw.subarray(raw.length - 16));
  return Buffer.concat([decipher.update(raw.subarray(12, raw.length - 16)), decipher.final()]).toString('utf8');
}
