import { useEffect, useRef } from 'react';

/**
 * Escape closes this panel and nothing else: listening on the window in the capture phase and stopping the
 * event there, so no handler of the page below (another panel, a field, the page's own keys) sees it.
 */
export function useTopmostEscape(onEscape: () => void): void {
  const escapeRef = useRef(onEscape);
  useEffect(() => {
    escapeRef.current = onEscape;
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopImmediatePropagation();
      event.stopPropagation();
      escapeRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
}
