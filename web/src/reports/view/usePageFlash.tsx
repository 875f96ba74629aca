/**
 * The reports page's own short notices ("Relatório salvo", what an export did): one at a time, each shown
 * for 2.6 s, a new one replacing the last. A notice asked for after the page has gone is dropped.
 */
import { useCallback, useEffect, useRef, useState } from 'react';

const FLASH_MS = 2600;

export function usePageFlash(): [string, (text: string) => void] {
  const [flashText, setFlashText] = useState('');
  const mounted = useRef(true);
  const flashTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (flashTimer.current) clearTimeout(flashTimer.current);
    };
  }, []);

  const showPageFlash = useCallback((text: string) => {
    if (!mounted.current) return;
    if (flashTimer.current) clearTimeout(flashTimer.current);
    setFlashText(text);
    flashTimer.current = setTimeout(() => {
      flashTimer.current = null;
      setFlashText('');
    }, FLASH_MS);
  }, []);

  return [flashText, showPageFlash];
}

export function PageFlash({ text }: { text: string }) {
  if (!text) return null;
  return (
    <div
      role="status"
      className="pointer-events-none fixed bottom-6 left-1/2 z-[60] -translate-x-1/2 rounded-lg bg-fg px-4 py-2 text-[13px] font-medium text-surface shadow-pop"
      data-testid="reports-flash"
    >
      {text}
    </div>
  );
}
