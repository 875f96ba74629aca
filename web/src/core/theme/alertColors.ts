import type { CSSProperties } from 'react';

type Rgb = [number, number, number];

/**
 * Reads "#rgb", "#rrggbb", a token triple "r g b", or "rgb(r, g, b)" / "rgb(r g b)".
 * Null for anything else, so a bad colour never turns into black.
 */
export function parseColor(text: string): Rgb | null {
  const t = text.trim().toLowerCase();
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/.exec(t);
  if (hex) {
    const h = hex[1].length === 3 ? Array.from(hex[1], (c) => c + c).join('') : hex[1];
    return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)) as Rgb;
  }
  const body = /^rgb\(([^)]*)\)$/.exec(t)?.[1] ?? t;
  const parts = body.split(/[\s,]+/).filter(Boolean);
  if (parts.length !== 3 || !parts.every((p) => /^\d{1,3}$/.test(p))) return null;
  const rgb = parts.map(Number) as Rgb;
  return rgb.every((v) => v <= 255) ? rgb : null;
}

const toHex = (rgb: Rgb) => `#${rgb.map((v) => v.toString(16).padStart(2, '0')).join('')}`;

/**
 * `weight` of `solid` mixed into `soft`, in sRGB, as #rrggbb. The embedded web view has no
 * color-mix(), so the blink's second colour is worked out here.
 */
export function mixColors(solid: string, soft: string, weight: number): string | null {
  const a = parseColor(solid);
  const b = parseColor(soft);
  if (!a || !b) return null;
  const w = Math.min(1, Math.max(0, weight));
  return toHex([0, 1, 2].map((i) => Math.round(a[i] * w + b[i] * (1 - w))) as Rgb);
}

/** The custom properties that "qlm-alert-blink" reads: the soft colour and 40 % of the solid one in it. */
export function alertBlinkStyle(solid: string, soft: string): CSSProperties {
  const bg = parseColor(soft);
  const flash = mixColors(solid, soft, 0.4);
  if (!bg || !flash) return {};
  return { '--alert-bg': toHex(bg), '--alert-flash': flash } as CSSProperties;
}
