/** Shapes and text estimates shared by the charts; nothing here reads the document. */

const n1 = (n: number) => {
  const text = (Math.round(n * 10) / 10).toString();
  return text === '-0' ? '0' : text;
};

export type BarEnd = 'right' | 'left' | 'top' | 'bottom';

/**
 * A bar of the rectangle (x, y, w, h) whose far end (`end`) has both corners rounded with 5 px, less when
 * the bar is shorter than that or thinner than twice that.
 */
export function roundedBarPath(x: number, y: number, w: number, h: number, end: BarEnd): string {
  const horizontal = end === 'right' || end === 'left';
  const length = horizontal ? w : h;
  const thickness = horizontal ? h : w;
  const r = Math.max(0, Math.min(5, length, thickness / 2));
  const arc = `A${n1(r)},${n1(r)},0,0,1,`;
  const x2 = x + w;
  const y2 = y + h;
  switch (end) {
    case 'right':
      return `M${n1(x)},${n1(y)}H${n1(x2 - r)}${arc}${n1(x2)},${n1(y + r)}V${n1(y2 - r)}${arc}${n1(x2 - r)},${n1(y2)}H${n1(x)}Z`;
    case 'left':
      return `M${n1(x2)},${n1(y2)}H${n1(x + r)}${arc}${n1(x)},${n1(y2 - r)}V${n1(y + r)}${arc}${n1(x + r)},${n1(y)}H${n1(x2)}Z`;
    case 'top':
      return `M${n1(x)},${n1(y2)}V${n1(y + r)}${arc}${n1(x + r)},${n1(y)}H${n1(x2 - r)}${arc}${n1(x2)},${n1(y + r)}V${n1(y2)}Z`;
    case 'bottom':
      return `M${n1(x2)},${n1(y)}V${n1(y2 - r)}${arc}${n1(x2 - r)},${n1(y2)}H${n1(x + r)}${arc}${n1(x)},${n1(y2 - r)}V${n1(y)}Z`;
  }
}

/** The text cut to what fits `width` at 0.56 × the font size per character (at least 3), with "…" when cut. */
export function fitLabel(text: string, width: number, fontSize: number): string {
  const chars = Math.max(3, Math.floor(width / (0.56 * fontSize)));
  return text.length <= chars ? text : `${text.slice(0, chars - 1)}…`;
}

export const LEGEND_FONT = 11.5;

/** Estimated width of a legend label. */
export function legendLabelWidth(label: string): number {
  return label.length * LEGEND_FONT * 0.56;
}

/**
 * Every k-th category gets an axis label, k the smallest that leaves each label 30 px, or `room` px where
 * the labels are wider than that.
 */
export function labelEvery(slot: number, room = 30): number {
  return slot > 0 ? Math.max(1, Math.ceil(Math.max(30, room) / slot - 1e-9)) : 1;
}

/** The room an axis label of the categories takes at `fontSize`, with a little space on either side. */
export const axisLabelRoom = (labels: readonly string[], fontSize: number) =>
  Math.max(0, ...labels.map((l) => l.length)) * 0.56 * fontSize + 6;

/** Where a centred axis label of `fontSize` goes so that it ends inside a chart `width` wide. */
export const axisLabelX = (x: number, label: string, fontSize: number, width: number) => {
  const half = (label.length * 0.56 * fontSize) / 2;
  return Math.max(Math.min(x, width - half), Math.min(half, width / 2));
};

/** Narrower than this, a chart draws at the width it is given instead of a wider one of its own. */
export const SMALL_CHART = 100;

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
