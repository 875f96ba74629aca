// Pointer-drag reordering of a short vertical list (the chosen columns, the sort criteria). Rows are
// measured once per press: they do not move under the pointer while it drags, only their drawn shift does.
import { useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent } from 'react';

export interface DragState {
  from: number;
  to: number;
  dy: number;
  step: number;
}

export interface DragReorder<E extends HTMLElement> {
  listRef: (el: E | null) => void;
  start: (index: number) => (event: PointerEvent) => void;
  styleFor: (index: number) => CSSProperties | undefined;
  posOf: (index: number) => number;
  dragging: number;
}

const ROW_SELECTOR = '[data-sort-row]';

export function useDragReorder<E extends HTMLElement = HTMLElement>(
  onMove: (from: number, to: number) => void,
): DragReorder<E> {
  const [drag, setDrag] = useState<DragState | null>(null);
  const container = useRef<E | null>(null);
  const moveRef = useRef(onMove);
  const stopRef = useRef<(() => void) | null>(null);

  useEffect(() => {
    moveRef.current = onMove;
  });

  // A drag under way ends with the list, without moving anything.
  useEffect(() => () => stopRef.current?.(), []);

  const listRef = useCallback((el: E | null) => {
    container.current = el;
  }, []);

  const start = useCallback(
    (index: number) => (event: PointerEvent) => {
      const root = container.current;
      if (event.button !== 0 || !root) return;
      const rows = Array.from(root.querySelectorAll<HTMLElement>(ROW_SELECTOR));
      if (rows.length < 2 || index >= rows.length) return;
      event.preventDefault();
      const boxes = rows.map((r) => r.getBoundingClientRect());
      const gap = Math.max(0, boxes[1].top - boxes[0].bottom);
      const step = boxes[index].height + gap;
      const startY = event.clientY;
      const own = boxes[index];
      let target = index;

      const body = document.body.style;
      const selection = body.userSelect;
      body.userSelect = 'none';

      const onPointerMove = (e: globalThis.PointerEvent) => {
        const dy = e.clientY - startY;
        const centre = own.top + own.height / 2 + dy;
        target = boxes.filter((b, k) => k !== index && b.top + b.height / 2 < centre).length;
        setDrag({ from: index, to: target, dy, step });
      };
      const stop = () => {
        window.removeEventListener('pointermove', onPointerMove);
        window.removeEventListener('pointerup', onEnd);
        window.removeEventListener('pointercancel', onEnd);
        body.userSelect = selection;
        stopRef.current = null;
      };
      const onEnd = () => {
        stop();
        setDrag(null);
        if (target !== index) moveRef.current(index, target);
      };

      stopRef.current?.();
      window.addEventListener('pointermove', onPointerMove);
      window.addEventListener('pointerup', onEnd);
      window.addEventListener('pointercancel', onEnd);
      stopRef.current = stop;
      setDrag({ from: index, to: index, dy: 0, step });
    },
    [],
  );

  const styleFor = (k: number): CSSProperties | undefined => {
    if (!drag) return undefined;
    const { from, to, dy, step } = drag;
    if (k === from) return { transform: `translateY(${dy}px)`, position: 'relative', zIndex: 2 };
    let shift = 0;
    if (from < to && k > from && k <= to) shift = -step;
    else if (from > to && k >= to && k < from) shift = step;
    return { transform: `translateY(${shift}px)`, transition: 'transform 0.15s ease' };
  };

  const posOf = (k: number): number => {
    if (!drag) return k;
    const { from, to } = drag;
    if (k === from) return to;
    if (from < to && k > from && k <= to) return k - 1;
    if (from > to && k >= to && k < from) return k + 1;
    return k;
  };

  return { listRef, start, styleFor, posOf, dragging: drag ? drag.from : -1 };
}
