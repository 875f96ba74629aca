/**
 * Timings of a bench build: from a supervisor feed frame's arrival to the end of the render it causes, as
 * User Timing measures named "qlm-feed-update" that the dashboards bench reads. `BENCH_BUILD` is a constant
 * of the build, so every other build drops these calls and carries no marks.
 */
import { useLayoutEffect } from 'react';

export const BENCH_BUILD: boolean = import.meta.env.MODE === 'bench';

export const FEED_UPDATE_MEASURE = 'qlm-feed-update';
/** One per commit that ends frames: from the start of the page's render to the end of that commit. */
export const FEED_RENDER_MEASURE = 'qlm-feed-render';

// Arrival times of the frames whose render has not ended yet.
const pending: number[] = [];
let flushQueued = false;
let renderStartedAt = -1;

/** A feed frame arrived at `at` (performance.now()). */
export function noteFeedFrame(at: number): void {
  if (!BENCH_BUILD) return;
  pending.push(at);
}

function flush(): void {
  flushQueued = false;
  const end = performance.now();
  for (const start of pending) performance.measure(FEED_UPDATE_MEASURE, { start, end });
  if (renderStartedAt >= 0) performance.measure(FEED_RENDER_MEASURE, { start: renderStartedAt, end });
  pending.length = 0;
  renderStartedAt = -1;
}

/** The dashboards page starts a render (called from its body). */
export function noteRenderStart(): void {
  if (!BENCH_BUILD || renderStartedAt >= 0 || pending.length === 0) return;
  renderStartedAt = performance.now();
}

/**
 * A commit of the dashboards ended. Layout effects of one commit run one after the other in one task, so
 * the microtask after the first one runs once that whole commit is done.
 */
export function noteCommit(): void {
  if (!BENCH_BUILD || flushQueued || pending.length === 0) return;
  flushQueued = true;
  queueMicrotask(flush);
}

function useCommitMark(): void {
  useLayoutEffect(noteCommit);
}

function noHook(): void {}

/** Marks the end of each commit that renders the component (bench builds only). */
export const useBenchCommit: () => void = BENCH_BUILD ? useCommitMark : noHook;
