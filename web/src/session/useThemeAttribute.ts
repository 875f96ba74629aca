import { useEffect } from 'react';
import { useSessionStore } from './sessionStore';

/** The colour tokens hang on the document element's `data-theme`; this keeps it on the session's theme. */
export function useThemeAttribute(): void {
  const theme = useSessionStore((s) => s.theme);
  useEffect(() => {
    document.documentElement.setAttribute('data-theme', theme);
  }, [theme]);
}
