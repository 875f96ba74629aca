import type { MouseEvent } from 'react';
import { getCurrentWindow } from './index';

/** Marks an area of the page that moves the window when pressed and dragged (the window has no title bar). */
export const DRAG_REGION_ATTRIBUTE = 'data-qlm-drag-region';

const INTERACTIVE = 'button, a, input, textarea, select, [role="button"], [role="menuitem"]';

function onDragRegionMouseDown(event: MouseEvent<HTMLElement>): void {
  if (event.button !== 0) return;
  const target = event.target;
  if (target instanceof Element && target.closest(INTERACTIVE)) return;
  // The window system takes over the pointer from here; a refusal leaves the window where it is.
  getCurrentWindow()
    .startDragging()
    .catch(() => undefined);
}

/** Spread on an element to make it a drag region of the window. */
export const dragRegionProps = {
  [DRAG_REGION_ATTRIBUTE]: '',
  onMouseDown: onDragRegionMouseDown,
} as const;
