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
  if (Array.isArray(a)) {
    return Array.isArray(b) && a.length === b.length && a.every((v, i) => sameData(v, b[i]));
  }
  if (isPlainRecord(a) && isPlainRecord(b)) {
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length && keys.every((k) => k in b && sameData(a[k], b[k]));
  }
  return false;
}

/** A `memo` comparison: the same props by `sameData`. */
export function sameProps<P extends object>(a: P, b: P): boolean {
  return sameData(a, b);
}
