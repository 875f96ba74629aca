import { Fragment, memo, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { cn } from '../../core/ui/cn';
import type { SplitNode } from '../model/dashboardModel';
import { SPLITTER_PX, type CanvasContext } from './canvasTypes';
// eslint-disable-next-line import-x/no-cycle -- the layout tree's recursion (NodeView and SplitView)
import { NodeView } from './NodeView';
import { dragShares, equalizePair, keyShares, roundShares, startDrag, type DragStart } from './splitMath';

/** The first pane's part of the pair, in percent: what the arrow keys move, between 10 and 90. */
export function pairPercent(shares: readonly number[], index: number): number {
  const a = Math.max(0, Number(shares[index]) || 0);
  const b = Math.max(0, Number(shares[index + 1]) || 0);
  return a + b > 0 ? Math.round((100 * a) / (a + b)) : 50;
}

interface Live {
  index: number;
  shares: number[];
}

/**
 * One split of the tree. A drag shows its shares here only and hands the document one change when the
 * pointer lets go, so the server sees a single write per drag.
 */
export const SplitView = memo(function SplitView({ node, ctx }: { node: SplitNode; ctx: CanvasContext }) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [live, setLive] = useState<Live | null>(null);
  const row = node.dir === 'row';
  const shares = live ? live.shares : node.sizes;
  const inert = ctx.presentation;

  const onPointerDown = (index: number) => (event: PointerEvent<HTMLDivElement>) => {
    if (inert || event.button !== 0) return;
    const box = boxRef.current;
    if (!box) return;
    const rect = box.getBoundingClientRect();
    const start = startDrag(node.sizes, index, row ? rect.width : rect.height);
    if (!start) return;
    event.preventDefault();
    const target = event.currentTarget;
    const pointerId = event.pointerId;
    try {
      target.setPointerCapture(pointerId);
    } catch {
      // A pointer the browser no longer knows cannot be captured; the drag still follows it over the bar.
    }
    const origin = row ? event.clientX : event.clientY;
    let moved = false;
    let current: number[] = [...node.sizes];
    const drag: DragStart = start;
    setLive({ index, shares: current });
    const move = (e: globalThis.PointerEvent) => {
      if (e.pointerId !== pointerId) return;
      const delta = (row ? e.clientX : e.clientY) - origin;
      if (delta !== 0) moved = true;
      current = dragShares(drag, delta);
      setLive({ index, shares: current });
    };
    const end = (e: globalThis.PointerEvent) => {
      if (e.pointerId !== pointerId) return;
      target.removeEventListener('pointermove', move);
      target.removeEventListener('pointerup', end);
      target.removeEventListener('pointercancel', end);
      setLive(null);
      if (moved) ctx.setSizes(node.id, roundShares(current));
    };
    target.addEventListener('pointermove', move);
    target.addEventListener('pointerup', end);
    target.addEventListener('pointercancel', end);
  };

  const onKeyDown = (index: number) => (event: KeyboardEvent<HTMLDivElement>) => {
    if (inert) return;
    const grow = row ? 'ArrowRight' : 'ArrowDown';
    const shrink = row ? 'ArrowLeft' : 'ArrowUp';
    if (event.key !== grow && event.key !== shrink) return;
    event.preventDefault();
    ctx.setSizes(node.id, keyShares(node.sizes, index, event.key === grow ? 1 : -1));
  };

  return (
    <div ref={boxRef} className={cn('flex h-full w-full min-h-0 min-w-0', row ? 'flex-row' : 'flex-col')}>
      {node.children.map((child, i) => (
        <Fragment key={child.id}>
          {i > 0 && (
            // A separator that takes the focus is a widget that moves the panes; the lint takes every
            // separator for a static rule between contents.
            // eslint-disable-next-line jsx-a11y/no-noninteractive-element-interactions
            <div
              role="separator"
              aria-orientation={row ? 'vertical' : 'horizontal'}
              aria-label="Redimensionar cards"
              aria-valuenow={pairPercent(shares, i - 1)}
              aria-valuemin={10}
              aria-valuemax={90}
              title={inert ? undefined : 'Arraste para redimensionar · duplo clique para igualar'}
              tabIndex={inert ? -1 : 0}
              data-dragging={live?.index === i - 1 ? 'true' : undefined}
              onPointerDown={onPointerDown(i - 1)}
              onDoubleClick={() => !inert && ctx.setSizes(node.id, equalizePair(node.sizes, i - 1))}
              onKeyDown={onKeyDown(i - 1)}
              className={cn(
                'group relative flex shrink-0 items-center justify-center outline-none',
                inert ? 'pointer-events-none' : row ? 'cursor-col-resize' : 'cursor-row-resize',
              )}
              style={row ? { width: SPLITTER_PX } : { height: SPLITTER_PX }}
            >
              {!inert && (
                <span
                  aria-hidden="true"
                  data-testid="split-grip"
                  className={cn(
                    'rounded-full transition-colors',
                    live?.index === i - 1
                      ? 'bg-primary-500'
                      : ctx.editing
                        ? 'bg-line-strong'
                        : 'bg-transparent group-hover:bg-line-strong group-focus-visible:bg-primary-400',
                  )}
                  style={row ? { width: 3, height: 48 } : { width: 48, height: 3 }}
                />
              )}
            </div>
          )}
          <div
            className="relative min-h-0 min-w-0"
            style={{ flexGrow: Math.max(0, Number(shares[i]) || 0), flexShrink: 1, flexBasis: 0 }}
          >
            <NodeView node={child} ctx={ctx} />
          </div>
        </Fragment>
      ))}
    </div>
  );
});
