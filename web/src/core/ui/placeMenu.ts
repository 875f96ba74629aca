export interface PointAnchor {
  x: number;
  y: number;
}

export interface RectAnchor {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type MenuAnchor = PointAnchor | RectAnchor;

export interface Size {
  width: number;
  height: number;
}

export interface PlaceMenuOptions {
  margin?: number;
  gap?: number;
  align?: 'start' | 'end';
}

export interface MenuPlacement {
  left: number;
  top: number;
  /** Set when the menu has to scroll to fit the room it was given. */
  maxHeight?: number;
}

export function clamp(value: number, min: number, max: number): number {
  return Math.max(min, Math.min(value, max));
}

// A DOMRect also has x and y, so a rectangle is told apart by its size.
function isPoint(anchor: MenuAnchor): anchor is PointAnchor {
  return !('width' in anchor);
}

/**
 * Where a menu of `menu` size goes against `anchor` inside the viewport. A point (context click)
 * opens towards the side with room; a rectangle (the button that opened it) gets the menu below
 * it, else above, else on the roomier side with a scroll limit.
 */
export function placeMenu(
  anchor: MenuAnchor,
  menu: Size,
  viewport: Size,
  { margin = 8, gap = 4, align = 'start' }: PlaceMenuOptions = {},
): MenuPlacement {
  const { width: w, height: h } = menu;
  const { width: W, height: H } = viewport;
  const m = margin;
  const maxH = Math.max(0, H - 2 * m);
  const maxLeft = Math.max(m, W - m - w);

  if (isPoint(anchor)) {
    let left = anchor.x;
    let top = anchor.y;
    if (anchor.x + w > W - m) left = anchor.x - w;
    if (anchor.y + h > H - m) top = anchor.y - h;
    left = clamp(left, m, maxLeft);
    top = clamp(top, m, Math.max(m, H - m - h));
    return h > maxH ? { left, top: m, maxHeight: maxH } : { left, top };
  }

  const L = anchor.left;
  const T = anchor.top;
  const left = clamp(align === 'end' ? L + anchor.width - w : L, m, maxLeft);
  const below = T + anchor.height + gap;
  const above = T - gap - h;
  const roomBelow = H - m - below;
  const roomAbove = T - gap - m;
  const fitsBelow = h <= roomBelow;
  const fitsAbove = above >= m;

  if (fitsBelow && (!fitsAbove || roomBelow >= roomAbove)) return { left, top: below };
  if (fitsAbove) return { left, top: above };
  if (roomBelow >= roomAbove) return { left, top: below, maxHeight: Math.max(0, roomBelow) };
  const r = Math.max(0, roomAbove);
  return { left, top: T - gap - r, maxHeight: r };
}
