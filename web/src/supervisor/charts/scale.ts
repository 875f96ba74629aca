/** A step of 1, 2 or 5 times a power of ten at or above `raw`; an integer scale never steps below 1. */
export function niceTickStep(raw: number, integer: boolean): number {
  if (!(raw > 0)) return 1;
  const power = 10 ** Math.floor(Math.log10(raw));
  const ratio = raw / power;
  const step = power * (ratio <= 1 ? 1 : ratio <= 2 ? 2 : ratio <= 5 ? 5 : 10);
  return integer ? Math.max(1, step) : step;
}

// 0.1 × 3 is 0.30000000000000004; the ticks are labels, so they are cut back to what was meant.
const tidy = (n: number) => Number(n.toPrecision(12));

/** An axis from 0 to `top` in about `count` nice steps, covering `max`. */
export function niceTicks(max: number, count: number, integer: boolean): { top: number; ticks: number[] } {
  const step = niceTickStep(max / count, integer);
  const k = Math.max(1, Number.isFinite(max) ? Math.ceil(tidy(max / step)) : 1);
  const ticks: number[] = [];
  for (let i = 0; i <= k; i++) ticks.push(tidy(i * step));
  return { top: tidy(k * step), ticks };
}
