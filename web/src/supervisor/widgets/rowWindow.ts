/**
 * Which rows of a long list are near the part of its scrolling card the user can see. A 200-agent list drawn
 * whole makes every feed frame and every clock second lay out and paint thousands of boxes nobody sees; the
 * lists draw these rows and stand the others in with empty space of their height, so the scrollbar, the
 * scroll position and tabbing from row to row behave as with the whole list.
 */
import { useEffect, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { rowsMeeting } from '../../core/ui/rowsMeeting';

/**
 * Rows drawn beyond each edge of what is seen, so a short scroll or a Tab finds them already there. A few rows
 * only: every row drawn is laid out again at each feed frame, and in a table of agents that layout is most of
 * what a frame of the wall-board costs.
 */
const OVERSCAN_PX = 120;
/** The seen range moves in steps, so a scroll redraws the list only now and then. */
const STEP_PX = 120;

export interface RowWindow {
  /** First row drawn, and the one after the last. */
  start: number;
  end: number;
  /** False while every row is drawn. */
  windowed: boolean;
}

interface SeenRange {
  from: number;
  to: number;
}

/** Every row: no scrolling box of a known size (a document without layout, a list never laid out). */
const EVERYTHING: SeenRange = { from: -Infinity, to: Infinity };

function scrollingParent(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const overflow = getComputedStyle(p).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return p;
  }
  return null;
}

export function rowRange(tops: readonly number[], seen: SeenRange): RowWindow {
  const count = tops.length - 1;
  if (seen.from === -Infinity || count <= 0) return { start: 0, end: Math.max(0, count), windowed: false };
  const { start, end } = rowsMeeting(tops, seen.from, seen.to);
  return { start, end, windowed: start > 0 || end < count };
}

/**
 * `tops`: each row's top in px from where the rows begin, plus the end of the last row. The rows begin at the
 * bottom of `anchor` (`edge` "bottom", a table's head) or `inset` px under its top (`edge` "top", a grid and
 * its padding). `viewport`: the card body's height, used until the list has been measured on screen.
 * `layoutKey`: anything that can move the rows within their card (its size, the chart beside the table).
 */
export function useRowWindow(
  anchor: RefObject<HTMLElement | null>,
  tops: readonly number[],
  viewport: number,
  layoutKey: string,
  edge: 'top' | 'bottom' = 'bottom',
  inset = 0,
): RowWindow {
  const [seen, setSeen] = useState<SeenRange>(() => ({ from: 0, to: viewport + OVERSCAN_PX }));

  useEffect(() => {
    const el = anchor.current;
    const box = el ? scrollingParent(el) : null;
    const measure = () => {
      if (!el || !box || box.clientHeight === 0) {
        setSeen(EVERYTHING);
        return;
      }
      const a = el.getBoundingClientRect();
      const b = box.getBoundingClientRect();
      const origin = (edge === 'bottom' ? a.bottom : a.top + inset) - b.top - box.clientTop + box.scrollTop;
      const from = box.scrollTop - origin;
      const next = {
        from: Math.floor((from - OVERSCAN_PX) / STEP_PX) * STEP_PX,
        to: Math.ceil((from + box.clientHeight + OVERSCAN_PX) / STEP_PX) * STEP_PX,
      };
      setSeen((prev) => (prev.from === next.from && prev.to === next.to ? prev : next));
    };
    // Tab moves the focus, and scrolls, within one task, while the scroll is heard only at the next frame:
    // keys pressed faster than frames come (a held Tab on a busy machine) would run past the rows drawn and
    // leave the list. The rows around a focused one are drawn before the next key is read.
    const followFocus = (event: FocusEvent) => {
      if (!el || !box || !(event.target instanceof HTMLElement)) return;
      const a = el.getBoundingClientRect();
      const t = event.target.getBoundingClientRect();
      const top = t.top - (edge === 'bottom' ? a.bottom : a.top + inset);
      const around = {
        from: Math.floor((top - OVERSCAN_PX) / STEP_PX) * STEP_PX,
        to: Math.ceil((top + t.height + OVERSCAN_PX) / STEP_PX) * STEP_PX,
      };
      flushSync(() =>
        setSeen((prev) =>
          prev.from <= around.from && prev.to >= around.to
            ? prev
            : { from: Math.min(prev.from, around.from), to: Math.max(prev.to, around.to) },
        ),
      );
    };
    measure();
    if (!box) return;
    box.addEventListener('scroll', measure, { passive: true });
    box.addEventListener('focusin', followFocus);
    return () => {
      box.removeEventListener('scroll', measure);
      box.removeEventListener('focusin', followFocus);
    };
  }, [anchor, layoutKey, edge, inset]);

  return rowRange(tops, seen);
}
