/**
 * Bytes on the Qt bridge: the envelope is JSON text, where a list of numbers costs four characters a byte
 * and a long parse on both sides. Bytes travel instead as {"$bytes": Base64}, which the host decodes once;
 * the host's answers carry bytes the same way. Callers only ever see Uint8Array.
 */
import { base64ToBytes, bytesToBase64 } from '../encoding/base64';

const BYTES_KEY = '$bytes';

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== 'object') return false;
  const proto = Object.getPrototypeOf(value) as unknown;
  return proto === Object.prototype || proto === null;
}

// Looked for no deeper than the host accepts anyway; a cycle is left for JSON.stringify to refuse.
function hasBytes(value: unknown, depth = 0): boolean {
  if (value instanceof Uint8Array || value instanceof ArrayBuffer) return true;
  if (depth > 256) return false;
  if (Array.isArray(value)) return value.some((v) => hasBytes(v, depth + 1));
  if (isPlainObject(value)) return Object.values(value).some((v) => hasBytes(v, depth + 1));
  return false;
}

function encodeValue(value: unknown): unknown {
  if (value instanceof Uint8Array) return { [BYTES_KEY]: bytesToBase64(value) };
  if (value instanceof ArrayBuffer) return { [BYTES_KEY]: bytesToBase64(new Uint8Array(value)) };
  if (Array.isArray(value)) return value.map(encodeValue);
  if (isPlainObject(value)) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = encodeValue(v);
    return out;
  }
  return value;
}

/** The arguments with every Uint8Array or ArrayBuffer in its envelope form; the same object when none. */
export async function encodeBytes(args: Record<string, unknown>): Promise<Record<string, unknown>> {
  return hasBytes(args) ? (encodeValue(args) as Record<string, unknown>) : args;
}

/** An answer with every {"$bytes": Base64} turned into a Uint8Array. */
export function decodeBytes(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(decodeBytes);
  if (isPlainObject(value)) {
    const keys = Object.keys(value);
    if (keys.length === 1 && keys[0] === BYTES_KEY && typeof value[BYTES_KEY] === 'string')
      return base64ToBytes(value[BYTES_KEY]);
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = decodeBytes(v);
    return out;
  }
  return value;
}
