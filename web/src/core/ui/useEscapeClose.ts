import { useEffect, useRef } from 'react';

/**
 * While `active`, Escape anywhere calls `onClose`. Listening on the document in the capture
 * phase and stopping the event there means no field of the page sees that Escape, while every
 * open popover, sheet and dialog (all listening on the document itself) still does — one press
 * closes them all.
 */
export function useEscapeClose(active: boolean, onClose: () => void): void {
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    onCloseRef.current = onClose;
  });
  useEffect(() => {
    if (!active) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      onCloseRef.current();
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => document.removeEventListener('keydown', onKeyDown, true);
  }, [active]);
}
