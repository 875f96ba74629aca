import { useCallback, useEffect, useRef, useState } from 'react';
import { pluginCall } from '../../core/host';

/**
 * The start-with-session setting as the host has it. Unknown or unreadable shows off; a change that the
 * host refuses goes back without a word.
 */
export function useAutostart(): { enabled: boolean; setEnabled: (value: boolean) => void } {
  const [enabled, setState] = useState(false);
  const current = useRef(false);
  const touched = useRef(false);

  useEffect(() => {
    let live = true;
    pluginCall<unknown>('autostart', 'is_enabled').then(
      (answer) => {
        // A late answer must not undo what the user has just switched.
        if (live && !touched.current) {
          current.current = answer === true;
          setState(current.current);
        }
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const setEnabled = useCallback((value: boolean) => {
    touched.current = true;
    const previous = current.current;
    current.current = value;
    setState(value);
    pluginCall('autostart', value ? 'enable' : 'disable').catch(() => {
      // Only the latest change is put back; an older failure has already been overtaken.
      if (current.current !== value) return;
      current.current = previous;
      setState(previous);
    });
  }, []);

  return { enabled, setEnabled };
}
