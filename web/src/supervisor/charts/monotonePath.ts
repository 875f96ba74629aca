export type Point = [number, number];

const num = (n: number) => {
  const text = n.toFixed(1);
  return text === '-0.0' ? '0.0' : text;
};

/** The index runs of consecutive finite values; a missing value ends a run. */
export function finiteRuns(values: readonly number[]): number[][] {
  const runs: number[][] = [];
  let run: number[] = [];
  values.forEach((v, i) => {
    if (Number.isFinite(v)) run.push(i);
    else if (run.length) {
      runs.push(run);
      run = [];
    }
  });
  if (run.length) runs.push(run);
  return runs;
}

/**
 * A monotone cubic curve through the points (sorted by x): between two points it never leaves the range of
 * their values, so a chart never shows a peak or a dip the data does not have.
 */
export function monotonePath(points: readonly Point[]): string {
  if (!points.length) return '';
  const p = points.slice().sort((a, b) => a[0] - b[0]);
  if (p.length === 1) return `M${num(p[0][0])},${num(p[0][1])}`;
  const n = p.length;
  const h: number[] = [];
  const s: number[] = [];
  for (let i = 0; i < n - 1; i++) {
    const width = p[i + 1][0] - p[i][0] || 0.000001;
    h.push(width);
    s.push((p[i + 1][1] - p[i][1]) / width);
  }
  const m: number[] = [s[0]];
  for (let i = 1; i < n - 1; i++) {
    const a = s[i - 1];
    const b = s[i];
    if (a === 0 || b === 0 || a > 0 !== b > 0) m.push(0);
    else {
      const w1 = 2 * h[i] + h[i - 1];
      const w2 = h[i] + 2 * h[i - 1];
      m.push((w1 + w2) / (w1 / a + w2 / b));
    }
  }
  m.push(s[n - 2]);
  let d = `M${num(p[0][0])},${num(p[0][1])}`;
  for (let i = 0; i < n - 1; i++) {
    const third = h[i] / 3;
    d +=
      `C${num(p[i][0] + third)},${num(p[i][1] + m[i] * third)},` +
      `${num(p[i + 1][0] - third)},${num(p[i + 1][1] - m[i + 1] * third)},` +
      `${num(p[i + 1][0])},${num(p[i + 1][1])}`;
  }
  return d;
}
