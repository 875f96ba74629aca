/**
 * Estimate of the hub's clock, fed by the timestamp of every hub frame. A sample is the local receiving
 * time minus the server time; network delay only ever adds to it, so the smallest recent sample is the
 * best guess of the true offset.
 */
const MAX_SAMPLES = 20;

let samples: number[] = [];
let offsetMs = 0;

function parseServerTime(text: unknown): number | null {
  if (typeof text !== 'string' || text === '') return null;
  const ms = Date.parse(text);
  return Number.isFinite(ms) && ms > 0 ? ms : null;
}

export function noteServerTimestamp(text: unknown, receivedAt: number = Date.now()): void {
  const serverMs = parseServerTime(text);
  if (serverMs === null) return;
  samples.push(receivedAt - serverMs);
  if (samples.length > MAX_SAMPLES) samples.shift();
  offsetMs = Math.min(...samples);
}

/** Local minus server time in ms; negative when the hub's clock is ahead. 0 before the first sample. */
export function getServerClockOffset(): number {
  return offsetMs;
}

/** Whether a hub frame has fed the estimate yet (before that the offset is only a default of 0). */
export function hasServerClockSample(): boolean {
  return samples.length > 0;
}

/** The server's time now, in ms since the epoch, as the estimate has it. */
export function serverNowMs(localNow: number = Date.now()): number {
  return localNow - offsetMs;
}

/** A server time as local ISO 8601 text in UTC, or null for an empty, unparsable or non-positive time. */
export function serverTimeToLocalIso(text: unknown): string | null {
  const serverMs = parseServerTime(text);
  if (serverMs === null) return null;
  return new Date(serverMs + offsetMs).toISOString();
}

/** Forgets every sample (the estimate lives for the page; tests start each case afresh). */
export function resetServerClock(): void {
  samples = [];
  offsetMs = 0;
}
