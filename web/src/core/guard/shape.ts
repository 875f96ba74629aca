/**
 * Shapes of outside data: the one way every boundary (hub frames, SIP headers, values read back from local
 * storage) checks what it hands to a store. A shape names the fields its reader uses and the type of each;
 * fields it does not name pass through untouched. Texts longer than their kind allows are cut with a mark,
 * so a server that sends megabytes in a name cannot stall the page that draws it.
 *
 * Checking allocates only where something was cut: a record or list whose members all passed is the very
 * object that came in. A failure gives the path of the first failing field, never its value.
 *
 * An optional member of the wrong type is dropped alone and takes its fallback, as if it had not come: one
 * odd member of a server's record must not lose the whole record. The paths of the members dropped are
 * given with the result, for a log line; only a required member fails the whole value.
 */

/** The longest texts of each kind, in UTF-16 code units; what is longer is cut and ends in `CUT_MARK`. */
export const TEXT_LIMITS = {
  /** Person, conversation, queue, flow names; titles; reasons. */
  name: 200,
  /** Previews and notification bodies. */
  preview: 1_000,
  /** Message bodies, transcript lines, summaries. */
  body: 20_000,
  /** Codes, states, ids, times, numbers, mime types. */
  code: 200,
} as const;

export type TextKind = keyof typeof TEXT_LIMITS;

export const CUT_MARK = '…';

/** The text cut to `max` code units with the mark after it; a surrogate pair is never split. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  let end = max;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  // Joined, not concatenated: the engine's slice or concatenation would keep the whole text alive
  // (megabytes from a hostile server) behind its short start.
  return [text.slice(0, end), CUT_MARK].join('');
}

/** The longest text a file extension may be and still be kept when its name is cut. */
const MAX_EXTENSION = 16;

/**
 * A file's name cut to `max` code units with the mark: the stem is cut and its extension kept, so that the
 * file saved under it still opens with its program.
 */
export function cutFileName(name: string, max: number): string {
  if (name.length <= max) return name;
  const dot = name.lastIndexOf('.');
  const extensionLength = dot > 0 ? name.length - dot : 0;
  if (extensionLength < 2 || extensionLength > MAX_EXTENSION || extensionLength + CUT_MARK.length >= max)
    return cutText(name, max);
  const stem = cutText(name.slice(0, dot), max - extensionLength - CUT_MARK.length);
  // Joined, as in cutText: a short slice of the name would keep all of it alive.
  return [stem, name.slice(dot)].join('');
}

/** Marks a value that failed; `path` is filled from the failing field outwards. */
const INVALID: unique symbol = Symbol('invalid');
type Invalid = typeof INVALID;

interface Trail {
  /** The failing field's path, filled on the way out. */
  path: string[];
  /** Where the check is now, from the root: the path of an optional member that is dropped. */
  at: string[];
  /** The paths of the optional members dropped for their type. */
  dropped: string[];
}

export interface Shape<T = unknown> {
  /** The checked value (cut where needed), or INVALID with `trail.path` naming the failing field. */
  check(value: unknown, trail: Trail): T | Invalid;
}

export type ShapeResult<T> =
  | { ok: true; value: T; /** The optional members dropped for their type. */ dropped: string[] }
  | { ok: false; field: string };

function fieldName(root: string, field: string): string {
  return root ? (field ? `${root}.${field}` : root) : field || '(value)';
}

/** Checks `value`; `root` names the value itself in the failing path ("data" for a hub event's data). */
export function checkShape<T>(shape: Shape<T>, value: unknown, root = ''): ShapeResult<T> {
  const trail: Trail = { path: [], at: [], dropped: [] };
  const out = shape.check(value, trail);
  if (out === INVALID) return { ok: false, field: fieldName(root, trail.path.join('.')) };
  return { ok: true, value: out, dropped: trail.dropped.map((field) => fieldName(root, field)) };
}

/**
 * Checks a record this client wrote itself and reads back (local storage): there a member of the wrong type
 * means the record was damaged or written by hand, so the whole record fails rather than lose one member.
 */
export function checkStored<T>(shape: Shape<T>, value: unknown, root = ''): ShapeResult<T> {
  const checked = checkShape(shape, value, root);
  return checked.ok && checked.dropped.length > 0 ? { ok: false, field: checked.dropped[0] } : checked;
}

/** Checks `value` under `key` of its parent: the position is known to a member dropped below it. */
function checkAt<T>(shape: Shape<T>, value: unknown, trail: Trail, key: string): T | Invalid {
  trail.at.push(key);
  const out = shape.check(value, trail);
  trail.at.pop();
  return out;
}

/** A present value that fails gives `fallback` instead, and its path is noted. */
function orFallback<T, F>(shape: Shape<T>, value: unknown, trail: Trail, fallback: F): T | F {
  const out = shape.check(value, trail);
  if (out !== INVALID) return out;
  trail.path.length = 0;
  trail.dropped.push(trail.at.join('.'));
  return fallback;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function leaf<T>(test: (value: unknown) => T | Invalid): Shape<T> {
  return { check: (value) => test(value) };
}

/** A text of the given kind, cut to its limit. */
export function text(kind: TextKind): Shape<string> {
  const max = TEXT_LIMITS[kind];
  return leaf((v) => (typeof v === 'string' ? cutText(v, max) : INVALID));
}

/** A file's name, cut as `cutFileName` cuts it. */
export function fileName(kind: TextKind = 'name'): Shape<string> {
  const max = TEXT_LIMITS[kind];
  return leaf((v) => (typeof v === 'string' ? cutFileName(v, max) : INVALID));
}

/** A text (cut) or a finite number: the server sends numbers, extensions and ids either way. */
export function label(kind: TextKind = 'code'): Shape<string | number> {
  const max = TEXT_LIMITS[kind];
  return leaf((v) =>
    typeof v === 'string' ? cutText(v, max) : typeof v === 'number' && Number.isFinite(v) ? v : INVALID,
  );
}

export const num: Shape<number> = leaf((v) => (typeof v === 'number' && Number.isFinite(v) ? v : INVALID));

export const bool: Shape<boolean> = leaf((v) => (typeof v === 'boolean' ? v : INVALID));

/** One of the given texts. */
export function choice<T extends string>(...values: readonly T[]): Shape<T> {
  return leaf((v) => (values.includes(v as T) ? (v as T) : INVALID));
}

/** Anything, present or not: for fields whose reader takes any value. */
export const any: Shape<unknown> = leaf((v) => v);

/** The field may be absent or null; present and of the wrong type, it is dropped (undefined). */
export function optional<T>(shape: Shape<T>): Shape<T | null | undefined> {
  return {
    check: (v, trail) => (v === undefined || v === null ? v : orFallback(shape, v, trail, undefined)),
  };
}

/** An absent or null value, or one of the wrong type, becomes `fallback`. */
export function withDefault<T>(shape: Shape<T>, fallback: T): Shape<T> {
  return {
    check: (v, trail) => (v === undefined || v === null ? fallback : orFallback(shape, v, trail, fallback)),
  };
}

/** A list whose every element fits `item`. */
export function list<T>(item: Shape<T>): Shape<T[]> {
  return {
    check: (v, trail) => {
      if (!Array.isArray(v)) return INVALID;
      let out: unknown[] | null = null;
      for (let i = 0; i < v.length; i += 1) {
        const el = checkAt(item, v[i], trail, String(i));
        if (el === INVALID) {
          trail.path.unshift(String(i));
          return INVALID;
        }
        if (el !== v[i]) {
          out ??= v.slice(0, i);
        }
        if (out) out.push(el);
      }
      return (out ?? v) as T[];
    },
  };
}

/**
 * A list of which an element that does not fit `item` is left out alone, its path noted as dropped: for
 * lists of a server's records (queues, pause reasons, agents) where one odd record must not lose the others.
 */
export function lenientList<T>(item: Shape<T>): Shape<T[]> {
  return {
    check: (v, trail) => {
      if (!Array.isArray(v)) return INVALID;
      let out: unknown[] | null = null;
      for (let i = 0; i < v.length; i += 1) {
        const el = checkAt(item, v[i], trail, String(i));
        if (el === INVALID) {
          trail.path.length = 0;
          trail.dropped.push([...trail.at, String(i)].join('.'));
          out ??= v.slice(0, i);
          continue;
        }
        if (el !== v[i]) out ??= v.slice(0, i);
        if (out) out.push(el);
      }
      return (out ?? v) as T[];
    },
  };
}

/** A record whose every value fits `item` (keyed by queue, flow, agent ...). */
export function dict<T>(item: Shape<T>): Shape<Record<string, T>> {
  return {
    check: (v, trail) => {
      if (!isRecord(v)) return INVALID;
      let out: Record<string, unknown> | null = null;
      for (const key of Object.keys(v)) {
        const el = checkAt(item, v[key], trail, '*');
        if (el === INVALID) {
          trail.path.unshift('*');
          return INVALID;
        }
        if (el !== v[key]) {
          out ??= { ...v };
          out[key] = el;
        }
      }
      return (out ?? v) as Record<string, T>;
    },
  };
}

export type Fields = Record<string, Shape>;

/** A record with these fields; fields not named pass through as they are. */
export function record(fields: Fields): Shape<Record<string, unknown>> {
  const names = Object.keys(fields);
  return {
    check: (v, trail) => {
      if (!isRecord(v)) return INVALID;
      let out: Record<string, unknown> | null = null;
      for (const name of names) {
        const before = v[name];
        const after = checkAt(fields[name], before, trail, name);
        if (after === INVALID) {
          trail.path.unshift(name);
          return INVALID;
        }
        if (after !== before) {
          out ??= { ...v };
          out[name] = after;
        }
      }
      return out ?? v;
    },
  };
}
