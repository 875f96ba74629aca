/**
 * Bytes on the Qt bridge: the envelope is JSON text, where a list of numbers costs four characters a byte
 * and a long parse on both sides. Bytes travel instead as {"$bytes": Base64}, which the host decodes once;
 * the host's answers carry bytes the same way. Callers only ever see Uint8Array.
 */
const BYTES_KEY = '$bytes';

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
