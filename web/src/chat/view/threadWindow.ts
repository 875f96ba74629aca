/**
 * Which rows of a long thread are drawn: those near what is seen. The rows before and after stand in as
 * empty space of their height (measured once drawn, estimated until then), so the scrollbar, the scroll
 * position, the pinned bottom and the prepend anchoring behave as with every row drawn. A thread read
 * back over thousands of messages would otherwise keep every bubble, its layout and its paint in memory.
 */
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { rowsMeeting } from '../../core/ui/rowsMeeting';

/** Drawn beyond each edge of what is seen, so a short scroll, a Tab or an arrow key finds rows there. */
export const OVERSCAN_PX = 900;
/** The drawn rows change only once less than this is left beyond an edge, so most scrolls redraw nothing. */
const MARGIN_PX = 300;
/**
 * Before the thread has been laid out it opens at its end: drawn are the rows that fill the height a thread
 * had when last seen (kept from one open to the next), this much before any was seen.
 */
let seenHeight = 1000;
/**
 * The row holding the keyboard focus stays drawn while it is at most this many rows from the others, so
 * that Page Up or the arrow keys do not drop the focus, and the next Tab goes on from where it was.
 */
const KEEP_FOCUSED_ROWS = 200;

export interface ThreadRow {
  key: string;
  /** Height in px assumed until the row is drawn and measured. */
  estimate: number;
}

/** Each row's top in px from the start of the rows, and one more entry: the end of the last row. */
export function rowTops(rows: readonly ThreadRow[], heights: ReadonlyMap<string, number>): number[] {
  const tops = new Array<number>(rows.length + 1);
  let y = 0;
  for (let i = 0; i < rows.length; i += 1) {
    tops[i] = y;
    y += heights.get(rows[i].key) ?? rows[i].estimate;
  }
  tops[rows.length] = y;
  return tops;
}

/**
 * The drawn rows, named by their keys so that older rows put in front leave the same rows drawn. `toEnd`:
 * the last row is drawn, and so are new rows that arrive after it.
 */
type Drawn =
  /** Before the first layout: the end of the thread. */
  | 'end'
  /** Nothing laid out: every row, as without windowing. */
  | 'all'
  | {
      first: string;
      /** The row after the first, and the first's index: where to start when the first row went away. */
      next: string | null;
      at: number;
      last: string;
      /** How many rows were drawn: how many to draw when the last one went away. */
      span: number;
      toEnd: boolean;
    };

export interface ThreadWindow {
  /** First row drawn and the one after the last. */
  start: number;
  end: number;
  /** Empty space standing in for the rows before `start` and after `end`. */
  before: number;
  after: number;
  /** The ref callback of each drawn row's element, which carries `data-row-key`. */
  measure(el: HTMLElement | null): (() => void) | undefined;
  /** Each row's index by its key. */
  indexOf: ReadonlyMap<string, number>;
  /** Scrolls row `index` to the middle of the thread at once, drawn; false when there is no such row. */
  centre(index: number): boolean;
}

export function useThreadWindow(
  scrollRef: RefObject<HTMLElement | null>,
  listRef: RefObject<HTMLElement | null>,
  rows: readonly ThreadRow[],
): ThreadWindow {
  const heights = useRef(new Map<string, number>());
  const [measured, setMeasured] = useState(0);
  const [drawn, setDrawn] = useState<Drawn>('end');
  // `measured` is the heights' version: the map itself is changed in place.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const tops = useMemo(() => rowTops(rows, heights.current), [rows, measured]);
  const indexOf = useMemo(() => new Map(rows.map((r, i) => [r.key, i])), [rows]);
  const count = rows.length;

  let start = 0;
  let end = count;
  if (drawn === 'end') {
    start = rowsMeeting(tops, tops[count] - seenHeight, Infinity).start;
  } else if (drawn !== 'all') {
    start =
      indexOf.get(drawn.first) ??
      (drawn.next !== null ? indexOf.get(drawn.next) : undefined) ??
      Math.min(drawn.at, count);
    const last = indexOf.get(drawn.last);
    end = drawn.toEnd
      ? count
      : Math.min(count, last !== undefined && last >= start ? last + 1 : start + drawn.span);
  }
  // Read at each render: the focus moves by itself, and only matters once the drawn rows change.
  const active = document.activeElement;
  const focusedKey = listRef.current?.contains(active)
    ? active?.closest<HTMLElement>('[data-row-key]')?.dataset.rowKey
    : undefined;
  const focused = focusedKey !== undefined ? indexOf.get(focusedKey) : undefined;
  if (focused !== undefined && focused < start && start - focused <= KEEP_FOCUSED_ROWS) start = focused;
  if (focused !== undefined && focused >= end && focused - end < KEEP_FOCUSED_ROWS) end = focused + 1;
  // A thread first draws only what is seen; the rows beyond its edges come once that has been painted, so
  // opening a conversation waits for no row it does not show.
  const settled = useRef(false);
  const current = useRef({ rows, tops, start, end, indexOf, drawn });
  current.current = { rows, tops, start, end, indexOf, drawn };

  /** Where the rows begin inside the scrolling element's content. */
  const listTop = useCallback(
    (box: HTMLElement) => {
      const list = listRef.current;
      if (!list) return 0;
      return list.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
    },
    [listRef],
  );

  /** Draws what the scroll position now needs, unless what is drawn still covers it with room to spare. */
  const follow = useCallback(
    (force = false) => {
      const box = scrollRef.current;
      const { rows: all, tops: at, start: s, end: e, drawn: d } = current.current;
      if (!box || box.clientHeight === 0) {
        // Nothing laid out (no layout at all, or the thread hidden): every row, as without windowing.
        setDrawn('all');
        return;
      }
      seenHeight = box.clientHeight;
      if (all.length === 0) return;
      const from = box.scrollTop - listTop(box);
      const to = from + box.clientHeight;
      const n = all.length;
      // Until the first rows are painted, the end first drawn stays as long as it covers what is seen: a
      // row drawn and removed again before any paint is work for nothing.
      const margin = settled.current ? MARGIN_PX : 0;
      const covered =
        d !== 'all' &&
        (settled.current || d === 'end') &&
        at[s] <= Math.max(0, from - margin) &&
        (e >= n || at[e] >= to + margin) &&
        // Not far more than needed either: following new messages at the end keeps adding rows.
        at[e] - at[s] <= to - from + 2 * (OVERSCAN_PX + MARGIN_PX);
      if (covered && !force) return;
      const over = settled.current ? OVERSCAN_PX : 0;
      const next = rowsMeeting(at, from - over, to + over);
      // A scroll position past the rows' estimated end (a row far taller than its estimate, just drawn)
      // meets no row: the last one is drawn, and its measure sets the estimates right.
      const start = Math.min(next.start, n - 1);
      const end = Math.max(next.end, start + 1);
      const last = end - 1;
      const first = all[start].key;
      const toEnd = end >= n;
      setDrawn((d) =>
        typeof d === 'object' && d.first === first && d.last === all[last].key && d.toEnd === toEnd
          ? d
          : {
              first,
              next: start + 1 < n ? all[start + 1].key : null,
              at: start,
              last: all[last].key,
              span: end - start,
              toEnd,
            },
      );
    },
    [scrollRef, listTop],
  );

  useLayoutEffect(() => {
    const box = scrollRef.current;
    if (!box) return undefined;
    const onScroll = () => follow();
    box.addEventListener('scroll', onScroll, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => follow());
    observer?.observe(box);
    return () => {
      box.removeEventListener('scroll', onScroll);
      observer?.disconnect();
    };
  }, [scrollRef, follow]);

  const some = count > 0;
  useLayoutEffect(() => {
    if (!some) return undefined;
    let frame = requestAnimationFrame(() => {
      // The frame after the first paint of rows.
      frame = requestAnimationFrame(() => {
        settled.current = true;
        follow(true);
      });
    });
    return () => cancelAnimationFrame(frame);
  }, [some, follow]);

  // After every change of the rows, once the scroller has put the thread where it belongs (its effects
  // run first): draw what that position needs, before the screen is painted.
  useLayoutEffect(() => follow(), [rows, follow]);

  const observer = useMemo(() => {
    if (typeof ResizeObserver === 'undefined') return null;
    return new ResizeObserver((entries) => {
      const box = scrollRef.current;
      const { rows: all, indexOf: keys } = current.current;
      const boxTop = box ? box.getBoundingClientRect().top : 0;
      let shift = 0;
      let changed = false;
      for (const entry of entries) {
        const el = entry.target as HTMLElement;
        const key = el.dataset.rowKey;
        if (key === undefined || !el.isConnected) continue;
        const height = entry.borderBoxSize?.[0]?.blockSize ?? el.getBoundingClientRect().height;
        const index = keys.get(key);
        if (index === undefined) continue;
        const old = heights.current.get(key) ?? all[index].estimate;
        if (Math.abs(height - old) < 0.5) continue;
        heights.current.set(key, height);
        changed = true;
        // A row that starts above what is seen pushed what is seen: it goes back where it was.
        if (box && el.getBoundingClientRect().top < boxTop) shift += height - old;
      }
      if (box && shift !== 0) box.scrollTop += shift;
      if (changed) setMeasured((v) => v + 1);
    });
  }, [scrollRef]);
  useLayoutEffect(() => () => observer?.disconnect(), [observer]);

  const measure = useCallback(
    (el: HTMLElement | null) => {
      if (!el || !observer) return undefined;
      observer.observe(el);
      return () => observer.unobserve(el);
    },
    [observer],
  );

  const centre = useCallback(
    (index: number) => {
      const box = scrollRef.current;
      const { rows: all, tops: at } = current.current;
      if (!box || index < 0 || index >= all.length) return false;
      // From the heights known now; the rows drawn around it then keep it where it lands.
      const middle = at[index] + (at[index + 1] - at[index]) / 2;
      box.scrollTop = listTop(box) + middle - box.clientHeight / 2;
      follow(true);
      return true;
    },
    [scrollRef, listTop, follow],
  );

  return {
    start,
    end,
    before: tops[start] ?? 0,
    after: (tops[count] ?? 0) - (tops[end] ?? 0),
    measure,
    centre,
    indexOf,
  };
}
