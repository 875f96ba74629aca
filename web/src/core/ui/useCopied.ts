import { useCallback, useEffect, useRef, useState } from 'react';
import { copyPlainText } from '../host/clipboard';

export const COPIED_MS = 1_500;

/** A copy action with its copied state, shown for 1,500 ms after a successful write; a failure shows nothing. */
export function useCopied(): [boolean, (text: string) => void] {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const copy = useCallback((text: string) => {
    copyPlainText(text).then(
      () => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => undefined,
    );
  }, []);
  return [copied, copy];
}
