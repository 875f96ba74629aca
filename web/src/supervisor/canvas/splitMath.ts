/** The arithmetic of the separators: a drag, a double click and the arrow keys over a pair of panes. */
import { MIN_PANE_PX, SPLITTER_PX } from './canvasTypes';

export const KEY_STEP = 0.04;
export const KEY_MIN = 0.1;
export const KEY_MAX = 0.9;

export const roundShare = (value: number) => Math.round(value * 100) / 100;

export const roundShares = (shares: readonly number[]) => shares.map(roundShare);

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Weight per pixel of a split, or null when the split has no length to share. */
export function weightPerPixel(shares: readonly number[], lengthPx: number): number | null {
  const usable = lengthPx - SPLITTER_PX * (shares.length - 1);
  if (!(usable > 0)) return null;
  return shares.reduce((s, v) => s + v, 0) / usable;
}

export interface DragStart {
  index: number;
  shares: readonly number[];
  factor: number;
  total: number;
  min: number;
}

export function startDrag(shares: readonly number[], index: number, lengthPx: number): DragStart | null {
  const factor = weightPerPixel(shares, lengthPx);
  if (factor == null) return null;
  const total = shares[index] + shares[index + 1];
  return { index, shares, factor, total, min: Math.min(total / 2, MIN_PANE_PX * factor) };
}

/** The shares while the pointer stands `deltaPx` from where the drag started. */
export function dragShares(start: DragStart, deltaPx: number): number[] {
  const { index, shares, factor, total, min } = start;
  const next = [...shares];
  next[index] = clamp(shares[index] + deltaPx * factor, min, total - min);
  next[index + 1] = total - next[index];
  return next;
}

export function equalizePair(shares: readonly number[], index: number): number[] {
  const total = shares[index] + shares[index + 1];
  const next = [...shares];
  next[index] = total / 2;
  next[index + 1] = total / 2;
  return roundShares(next);
}

/** One arrow key step (+1 grows pane `index`, -1 shrinks it), kept within a tenth of the pair. */
export function keyShares(shares: readonly number[], index: number, step: 1 | -1): number[] {
  const total = shares[index] + shares[index + 1];
  const next = [...shares];
  next[index] = clamp(shares[index] + step * KEY_STEP * total, KEY_MIN * total, KEY_MAX * total);
  next[index + 1] = total - next[index];
  return roundShares(next);
}
