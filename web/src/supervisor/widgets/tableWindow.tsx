/**
 * A long agents' table drawn only near what is seen: the rows' tops at one measured height, the empty
 * space that stands in for the rows left out, and the rows to draw.
 */
import { useEffect, useRef, useState, type RefObject } from 'react';
import { useRowWindow } from './rowWindow';

/** A table row's height (h-9) until one has been measured on screen. */
const ROW_PX = 36;

const topLists = new Map<string, readonly number[]>();

/** Tops of `count` rows of `rowPx` and the end of the last, made once per count and height. */
function rowTops(count: number, rowPx: number): readonly number[] {
  const key = `${count}|${rowPx}`;
  let tops = topLists.get(key);
  if (!tops) {
    if (topLists.size > 16) topLists.clear();
    const made: number[] = [];
    for (let i = 0; i <= count; i++) made.push(i * rowPx);
    tops = made;
    topLists.set(key, tops);
  }
  return tops;
}

/** Empty space standing in for the rows left out above or below the drawn ones. */
export function SpacerBody({ height, span }: { height: number; span: number }) {
  return (
    <tbody aria-hidden="true">
      <tr>
        <td colSpan={span} style={{ height, padding: 0 }} />
      </tr>
    </tbody>
  );
}

/** Keeps `px` at the height of the first element `selector` finds under `root` while the list is drawn in part. */
function useRowHeight(
  root: RefObject<HTMLElement | null>,
  selector: string,
  windowed: boolean,
  px: number,
  setPx: (px: number) => void,
): void {
  // Once per list: reading the layout after every commit would lay the page out again in the middle of it.
  const measured = useRef(false);
  useEffect(() => {
    if (!windowed || measured.current) return;
    const el = root.current?.querySelector(selector);
    const h = el ? el.getBoundingClientRect().height : 0;
    if (h <= 0) return;
    measured.current = true;
    if (Math.abs(h - px) > 0.01) setPx(h);
  });
}

/** A long table drawn only near what is seen: its refs, the row height it measures and the rows to draw. */
export function useTableWindow<T>(sorted: T[], width: number, height: number) {
  const tableRef = useRef<HTMLTableElement>(null);
  const headRef = useRef<HTMLTableSectionElement>(null);
  const [rowPx, setRowPx] = useState(ROW_PX);
  const win = useRowWindow(headRef, rowTops(sorted.length, rowPx), height, `${width}x${height}`);
  useRowHeight(tableRef, 'tr[data-agent]', win.windowed, rowPx, setRowPx);
  const shown = win.windowed ? sorted.slice(win.start, win.end) : sorted;
  return { tableRef, headRef, rowPx, win, shown };
}
