/**
 * Prop comparison for the chart pieces drawn under the live feed: their callers build the rows, segments and
 * series afresh at every frame, mostly with the same content, so identity alone would draw them every time.
 */
import { isValidElement } from 'react';

const isPlainRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' &&
  value !== null &&
  Object.getPrototypeOf(value) === Object.prototype &&
  !('$$typeof' in value);

function same(a: unknown, b: unknown, elements: boolean): boolean {
  if (Object.is(a, b)) return true;
  // Loops rather than every/keys: this runs for every row and segment of the feed's charts at each frame.
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (!same(a[i], b[i], elements)) return false;
    return true;
  }
  if (elements && isValidElement(a) && isValidElement(b))
    return a.type === b.type && a.key === b.key && sameRecord(a.props, b.props, true);
  return isPlainRecord(a) && isPlainRecord(b) && sameRecord(a, b, elements);
}

function sameRecord(a: unknown, b: unknown, elements: boolean): boolean {
  const ra = a as Record<string, unknown>;
  const rb = b as Record<string, unknown>;
  let keys = 0;
  for (const k in ra) {
    keys += 1;
    if (!(k in rb) || !same(ra[k], rb[k], elements)) return false;
  }
  for (const _k in rb) keys -= 1;
  return keys === 0;
}

/**
 * Whether two values hold the same data: arrays and plain records by their content, anything else
 * (numbers with NaN equal to NaN, strings, functions, elements) by identity.
 */
export function sameData(a: unknown, b: unknown): boolean {
  return same(a, b, false);
}

/** `sameData`, and elements too by their type, key and props. */
export function sameNode(a: unknown, b: unknown): boolean {
  return same(a, b, true);
}

/** A `memo` comparison: the same props by `sameData`. */
export function sameProps<P extends object>(a: P, b: P): boolean {
  return sameData(a, b);
}
