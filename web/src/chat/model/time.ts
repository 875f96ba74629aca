import { serverNowMs } from '../../session/serverClock';

// Server times are measured against the server's clock as the hub shows it: a local clock minutes off
// would otherwise end an offer at once or add minutes to a wait.

/** Milliseconds since the epoch of an ISO time, or null when it is empty or cannot be parsed. */
export function parseTime(time: string | null | undefined): number | null {
  if (!time) return null;
  const ms = Date.parse(time);
  return Number.isNaN(ms) ? null : ms;
}

/** Whole seconds from the time to now, rounded down; 0 for a missing, unparseable or future time. */
export function secondsSince(time: string | null | undefined, now: number = serverNowMs()): number {
  const at = parseTime(time);
  if (at === null) return 0;
  return Math.max(0, Math.floor((now - at) / 1000));
}

/** Whole seconds from now to the time, rounded up so that a deadline 200 ms away still shows one second. */
export function secondsUntil(time: string | null | undefined, now: number = serverNowMs()): number {
  const at = parseTime(time);
  if (at === null) return 0;
  return Math.max(0, Math.ceil((at - now) / 1000));
}
