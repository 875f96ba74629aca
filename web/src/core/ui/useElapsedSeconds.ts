import { useEffect, useState } from 'react';

function secondsSince(start: string | null | undefined, now: number): number {
  if (!start) return 0;
  const at = Date.parse(start);
  if (Number.isNaN(at)) return 0;
  return Math.max(0, Math.floor((now - at) / 1000));
}

/** Whole seconds since `start`, ticking each second while a start is given; 0 without one. */
export function useElapsedSeconds(start: string | null | undefined): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!start) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [start]);
  return secondsSince(start, start ? now : 0);
}
