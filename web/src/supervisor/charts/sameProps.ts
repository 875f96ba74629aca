/**
 * Prop comparison for the chart pieces drawn under the live feed: their callers build the rows, segments and
 * series afresh at every frame, mostly with the same content, so identity alone would draw them every time.
 */

const isPlainRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' &&
  value !== null &&
  Object.getPrototypeOf(value) === Object.prototype &&
  !('$$typeof' in value);

/**
 * Whether two values hold the same data: arrays and plain records by their content, anything else
 * (numbers with NaN equal to NaN, strings, functions, elements) by identity.
 */
export function sameData(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  // Loops rather than every/keys: this runs for every row and segment of the feed's charts at each frame.
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (!sameData(a[i], b[i])) return false;
    return true;
  }
  if (isPlainRecord(a) && isPlainRecord(b)) {
    let keys = 0;
    for (const k in a) {
      keys += 1;
      if (!(k in b) || !sameData(a[k], b[k])) return false;
    }
    for (const _k in b) keys -= 1;
    return keys === 0;
  }
  return false;
}

/** A `memo` comparison: the same props by `sameData`. */
export function sameProps<P extends object>(a: P, b: P): boolean {
  return sameData(a, b);
}
