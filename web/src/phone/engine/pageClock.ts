/**
 * Knows when this page stood still: a stopped process or a sleeping machine runs no timers, so a tick of
 * the watch that comes far later than asked for marks a pause, from the tick before it to itself. What
 * arrived in the page's sockets meanwhile is handed over all at once when it runs again.
 */
const TICK_MS = 1_000;
// Far above what a busy page delays a timer by, far below any pause worth knowing.
const PAUSE_MS = 5_000;

let lastTick = 0;
let lastPause: { from: number; to: number } | null = null;
let watch: ReturnType<typeof setInterval> | null = null;

function tick(): void {
  const now = Date.now();
  if (now - lastTick > PAUSE_MS) lastPause = { from: lastTick, to: now };
  lastTick = now;
}

/** Starts the watch once per page. */
export function watchPageClock(): void {
  if (watch !== null) return;
  lastTick = Date.now();
  watch = setInterval(tick, TICK_MS);
}

/**
 * Whether the page stood still at the local time `at`: in its latest pause, or in one that is still going
 * on (this runs in the first moments after waking, possibly before the watch's first tick).
 */
export function pageStoodStillAt(at: number, now: number = Date.now()): boolean {
  if (watch === null) return false;
  if (now - lastTick > PAUSE_MS && at >= lastTick) return true;
  return lastPause !== null && at >= lastPause.from && at <= lastPause.to;
}

/** Forgets the watch (tests start each case afresh). */
export function resetPageClock(): void {
  if (watch !== null) clearInterval(watch);
  watch = null;
  lastTick = 0;
  lastPause = null;
}
