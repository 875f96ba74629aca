// The PDF writer's lowest layer: its colours, text in the WinAnsi encoding of the standard Helvetica faces
// (with stand-ins for what that encoding lacks), numbers as PDF writes them, the measuring of text widths
// (each text measured once per font, within a bound), and the byte arena the file is written into.

export type Rgb = readonly [number, number, number];

export const PDF_COLORS = {
  fg: [15, 23, 42],
  fg2: [71, 85, 105],
  fg3: [100, 116, 139],
  line: [227, 232, 239],
  lineStrong: [203, 213, 225],
  head: [241, 244, 249],
  zebra: [250, 251, 253],
  foot: [248, 250, 252],
} as const satisfies Record<string, Rgb>;

/** The code points Windows-1252 places at the bytes 128 to 159. */
export const WIN_ANSI_EXTRAS: ReadonlyMap<number, number> = new Map([
  [0x20ac, 128],
  [0x201a, 130],
  [0x0192, 131],
  [0x201e, 132],
  [0x2026, 133],
  [0x2020, 134],
  [0x2021, 135],
  [0x02c6, 136],
  [0x2030, 137],
  [0x0160, 138],
  [0x2039, 139],
  [0x0152, 140],
  [0x017d, 142],
  [0x2018, 145],
  [0x2019, 146],
  [0x201c, 147],
  [0x201d, 148],
  [0x2022, 149],
  [0x2013, 150],
  [0x2014, 151],
  [0x02dc, 152],
  [0x2122, 153],
  [0x0161, 154],
  [0x203a, 155],
  [0x0153, 156],
  [0x017e, 158],
  [0x0178, 159],
]);

export const PDF_TEXT_FALLBACKS: ReadonlyMap<number, string> = new Map([
  [0x2212, '-'],
  [0x2192, '->'],
  [0x2190, '<-'],
  [0x2191, '^'],
  [0x2193, 'v'],
]);

function escapeByte(b: number): string {
  if (b === 40 || b === 41 || b === 92) return `\\${String.fromCharCode(b)}`;
  if (b < 32 || b > 126) return `\\${b.toString(8).padStart(3, '0')}`;
  return String.fromCharCode(b);
}

// Printable ASCII but the three characters that need a backslash: most cell texts, written as they are.
const PLAIN = /^[\x20-\x27\x2a-\x5b\x5d-\x7e]*$/;

/** A literal string in WinAnsi: printable ASCII only, so every content stream is ASCII too. */
export function pdfString(text: string): string {
  if (PLAIN.test(text)) return `(${text})`;
  let out = '(';
  for (const ch of text) {
    const cp = ch.codePointAt(0) as number;
    let byte: number | undefined;
    if (cp < 128 || (cp >= 160 && cp <= 255)) byte = cp;
    else byte = WIN_ANSI_EXTRAS.get(cp);
    if (byte === undefined) {
      const fallback = PDF_TEXT_FALLBACKS.get(cp);
      if (fallback !== undefined) {
        out += fallback;
        continue;
      }
      byte = 63;
    }
    out += escapeByte(byte);
  }
  return `${out})`;
}

/**
 * The title for the information dictionary. Texts there are read in PDFDocEncoding, which differs from
 * WinAnsi at the bytes 128 to 159 (the em dash would show as "Š"): a title using any of those, or
 * anything outside Latin-1, goes as UTF-16BE in hexadecimal, still printable ASCII.
 */
export function pdfInfoString(text: string): string {
  let wide = false;
  for (const ch of text) {
    const cp = ch.codePointAt(0) as number;
    if (cp >= 128 && cp < 160) wide = true;
    else if (cp > 255) wide = true;
  }
  if (!wide) return pdfString(text);
  let hex = '<FEFF';
  for (let i = 0; i < text.length; i++) hex += text.charCodeAt(i).toString(16).toUpperCase().padStart(4, '0');
  return `${hex}>`;
}

export function pdfNumber(n: number): string {
  // The nudge makes a half stored a hair below itself (1.005 is 1.00499…) still round upwards.
  const r = Math.round(n * 100 + 1e-7) / 100;
  if (r === 0 || !Number.isFinite(r)) return '0';
  return String(r);
}

const colorTexts = new WeakMap<Rgb, string>();

export function pdfColor(rgb: Rgb): string {
  let text = colorTexts.get(rgb);
  if (text === undefined) {
    text = rgb.map((c) => (c / 255).toFixed(3)).join(' ');
    colorTexts.set(rgb, text);
  }
  return text;
}

export function hexToRgb(hex: string): Rgb {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) return PDF_COLORS.fg3;
  return [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16)];
}

// One measuring context for the life of the UI; its font is set only when it changes, which is what
// keeps measuring a long table cheap.
let measureContext: CanvasRenderingContext2D | null | undefined;
let measureFont = '';

function context(): CanvasRenderingContext2D | null {
  if (measureContext !== undefined) return measureContext;
  try {
    measureContext =
      typeof document !== 'undefined' ? document.createElement('canvas').getContext('2d') : null;
  } catch {
    measureContext = null;
  }
  return measureContext;
}

/** Forgets the measuring context (tests switch between a real and no canvas). */
export function resetPdfMeasuring(): void {
  measureContext = undefined;
  measureFont = '';
  measuredWidths.clear();
}

function codePoints(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0xdc00 || c > 0xdfff) n++;
  }
  return n;
}

// The widths measured per font. A table repeats its texts (queues, dates, counts) from row to row, and the
// engine's own measuring is the bulk of a long table's cost: each text is measured once. Bounded, so a table
// of all-different texts keeps the memory of one long page and not of the whole file.
const WIDTHS_KEPT = 20_000;
const measuredWidths = new Map<string, Map<string, number>>();

export function measureText(text: string, size: number, bold = false): number {
  const ctx = context();
  if (!ctx) return codePoints(text) * size * 0.52;
  const font = `${bold ? 'bold ' : ''}${size}px Arial, Helvetica, sans-serif`;
  let known = measuredWidths.get(font);
  const hit = known?.get(text);
  if (hit !== undefined) return hit;
  if (font !== measureFont) {
    ctx.font = font;
    measureFont = font;
  }
  const width = ctx.measureText(text).width;
  if (!known) measuredWidths.set(font, (known = new Map()));
  else if (known.size >= WIDTHS_KEPT) known.clear();
  known.set(text, width);
  return width;
}

export function fitText(text: string, width: number, size: number, bold = false): string {
  return fitWithWidth(text, measureText(text, size, bold), width, size, bold);
}

/** `fitText` for a text whose own width is already measured. */
export function fitWithWidth(
  text: string,
  measured: number,
  width: number,
  size: number,
  bold: boolean,
): string {
  if (measured <= width + 0.5) return text;
  const chars = Array.from(text);
  let lo = 0;
  let hi = chars.length;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (measureText(`${chars.slice(0, mid).join('')}…`, size, bold) <= width) lo = mid;
    else hi = mid - 1;
  }
  return lo > 0 ? `${chars.slice(0, lo).join('')}…` : '';
}

const encoder = new TextEncoder();
const ARENA_CHUNK = 1 << 20;

/**
 * Bytes of a file being written, cut from a few large buffers. One buffer per page or per piece would be
 * thousands of them for a long table, and the engine collects harder the more such memory it holds.
 */
export class ByteArena {
  private chunk = new Uint8Array(0);
  private used = 0;

  /** `text` (printable ASCII, as every part of the file but its binary pieces is) as bytes. */
  take(text: string): Uint8Array {
    if (this.used + text.length > this.chunk.length) {
      this.chunk = new Uint8Array(Math.max(ARENA_CHUNK, text.length));
      this.used = 0;
    }
    const { read, written } = encoder.encodeInto(text, this.chunk.subarray(this.used));
    if (read !== text.length) return encoder.encode(text);
    const bytes = this.chunk.subarray(this.used, this.used + written);
    this.used += written;
    return bytes;
  }
}
