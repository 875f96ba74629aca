/**
 * Records of REST answers read through their shapes, as the hub's frames are: every text cut to its kind's
 * length, an optional member of the wrong type dropped alone, before any store or screen holds the record.
 * A record or list that fits is the very object that came in.
 */
import { appLog } from '../../core/log/appLog';
import { checkShape, type Shape } from '../../core/guard/shape';

/** A record of the wrong shape is logged once a minute for each kind of record, however often it comes. */
const LOG_EVERY_MS = 60_000;
const loggedAt = new Map<string, number>();

function logOnce(event: string, context: { what: string } & Record<string, unknown>): void {
  const key = `${event} ${context.what}`;
  const now = Date.now();
  const last = loggedAt.get(key);
  if (last !== undefined && now >= last && now - last < LOG_EVERY_MS) return;
  loggedAt.set(key, now);
  appLog.warn(event, context);
}

/** One record of a REST answer checked against its shape; null when a member it needs is wrong. */
export function readRecord<T>(shape: Shape, value: unknown, what: string): T | null {
  const checked = checkShape(shape, value);
  if (!checked.ok) {
    // Only the field: the values are the server's and may be anything.
    logOnce('rest_record_invalid', { what, field: checked.field });
    return null;
  }
  if (checked.dropped.length > 0) logOnce('rest_record_member_dropped', { what, fields: checked.dropped });
  return checked.value as T;
}

/**
 * A list of records from a REST answer, each checked: one that lacks what it needs is left out alone. Null
 * when the answer cannot be read: `data` is no list at all, or a list of which no entry could be read (the
 * server sent something, and an empty list would tell the user there is nothing).
 */
export function readList<T>(shape: Shape, data: unknown, what: string): T[] | null {
  if (!Array.isArray(data)) return null;
  let out: T[] | null = null;
  for (let i = 0; i < data.length; i += 1) {
    const one = readRecord<T>(shape, data[i], what);
    if (one !== data[i]) out ??= data.slice(0, i) as T[];
    if (out && one !== null) out.push(one);
  }
  if (out === null) return data as T[];
  return out.length === 0 && data.length > 0 ? null : out;
}
