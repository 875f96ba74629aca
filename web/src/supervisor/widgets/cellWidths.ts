/**
 * How wide the agents' table cells will be, in em, worked out from the rows' values without drawing them.
 * A table drawn only near what is seen sizes its columns by the rows it holds; a few hidden copies of the
 * widest rows keep the columns from changing width as the list scrolls or the feed moves agents.
 */
import type { AgentKind } from '../data/metrics';
import type { Widget } from '../model/dashboardModel';
import { AGENT_STATE_LEGEND, textWidthEm } from './formats';

const proportionalCache = new Map<string, number>();

/** A text's width in em in a proportional face, closer than a count of characters for telling names apart. */
export function proportionalEm(text: string): number {
  const known = proportionalCache.get(text);
  if (known !== undefined) return known;
  let em = 0;
  for (const ch of text) {
    if ("iljtfrI.,:;!|' ()-".includes(ch)) em += 0.3;
    else if ('mwMW'.includes(ch)) em += 0.85;
    else if (ch >= 'A' && ch <= 'Z') em += 0.68;
    else em += 0.56;
  }
  if (proportionalCache.size > 5000) proportionalCache.clear();
  proportionalCache.set(text, em);
  return em;
}

/** Width in em of a duration as hh:mm:ss (more hour digits past 99 hours), without formatting it. */
export function durationEm(secs: number): number {
  const hours = Math.floor(secs / 3600);
  return (Math.max(2, digitCount(hours)) + 4) * 0.62 + 0.68;
}

/** Digits of a whole number of 0 or more, as `String(n).length` counts them. */
function digitCount(n: number): number {
  let digits = 1;
  for (let v = n; v >= 10; v = Math.floor(v / 10)) digits += 1;
  return digits;
}

/** Width in em of a whole count with its thousands separators, without formatting it. */
export function countEm(value: number): number {
  const digits = digitCount(Math.round(Math.abs(value)));
  return digits * 0.62 + Math.floor((digits - 1) / 3) * 0.34 + (value < 0 ? 0.62 : 0);
}

export const hasRules = (widget: Widget) => Array.isArray(widget.alerts) && widget.alerts.length > 0;

/**
 * The rows to copy into the hidden sizing rows: per column, the three whose text looks widest. The table sizes
 * its columns by what it holds, and a drawn window holds only some rows: without these, the columns would
 * change width as the list scrolls or the feed moves agents in and out of the window.
 */
export function widestRows<T>(
  rows: readonly T[],
  columnCount: number,
  widthsOf: (row: T, widths: number[]) => void,
): T[] {
  // One pass over the rows, each column keeping its widest so far (widest first, earlier rows first among
  // equals): asking per cell and column would go through the rows once per column.
  const topWidth = new Float64Array(columnCount * SIZER_ROWS);
  const topRow = new Int32Array(columnCount * SIZER_ROWS);
  const kept = new Int32Array(columnCount);
  const widths: number[] = new Array<number>(columnCount).fill(0);
  for (let i = 0; i < rows.length; i++) {
    widthsOf(rows[i], widths);
    for (let c = 0; c < columnCount; c++) {
      const w = widths[c];
      const base = c * SIZER_ROWS;
      const n = kept[c];
      if (n === SIZER_ROWS && w <= topWidth[base + n - 1]) continue;
      let at = n;
      while (at > 0 && topWidth[base + at - 1] < w) at--;
      for (let j = Math.min(n, SIZER_ROWS - 1); j > at; j--) {
        topWidth[base + j] = topWidth[base + j - 1];
        topRow[base + j] = topRow[base + j - 1];
      }
      if (at < SIZER_ROWS) {
        topWidth[base + at] = w;
        topRow[base + at] = i;
      }
      if (n < SIZER_ROWS) kept[c] = n + 1;
    }
  }
  const chosen = new Set<T>();
  for (let c = 0; c < columnCount; c++)
    for (let k = 0; k < kept[c]; k++) chosen.add(rows[topRow[c * SIZER_ROWS + k]]);
  return [...chosen];
}

const SIZER_ROWS = 3;

/** Room an alert pill or a state pill takes beside its text, in em. */
export const PILL_EM = 2.4;

const statePillEms = new Map<AgentKind, number>();

/** Width in em of a state's pill. */
export function statePillEm(kind: AgentKind): number {
  let em = statePillEms.get(kind);
  if (em === undefined) {
    em = textWidthEm(AGENT_STATE_LEGEND[kind].label) + PILL_EM;
    statePillEms.set(kind, em);
  }
  return em;
}
