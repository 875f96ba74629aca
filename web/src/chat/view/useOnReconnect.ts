import { useEffect, useRef } from 'react';
import { useCoordination } from '../../realtime/CoordinationProvider';

/** Calls the latest callback each time the hub connection comes back. */
export function useOnReconnect(callback: () => void): void {
  const { connected } = useCoordination();
  const latest = useRef(callback);
  latest.current = callback;
  const was = useRef(connected);
  useEffect(() => {
    const before = was.current;
    was.current = connected;
    if (!before && connected) latest.current();
  }, [connected]);
}
