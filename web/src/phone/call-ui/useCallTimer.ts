import { useEffect, useState } from 'react';

function secondsSince(start: Date | null | undefined): number {
  if (!start) return 0;
  return Math.max(0, Math.floor((Date.now() - start.getTime()) / 1000));
}

/** Whole seconds since `start` while `running`, else 0; redrawn every second. */
export function useCallTimer(start: Date | null | undefined, running: boolean): number {
  const [secs, setSecs] = useState(() => (running ? secondsSince(start) : 0));
  useEffect(() => {
    if (!running || !start) {
      setSecs(0);
      return undefined;
    }
    setSecs(secondsSince(start));
    const timer = setInterval(() => setSecs(secondsSince(start)), 1000);
    return () => clearInterval(timer);
  }, [start, running]);
  return running && start ? secs : 0;
}
