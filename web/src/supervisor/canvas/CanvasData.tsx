import { useLayoutEffect, useState, type ReactNode } from 'react';
import type { DashboardData } from '../data/dashboardTypes';
import { CanvasDataContext, CanvasDataStore } from './canvasTypes';

/** Hands `data` to the cards below. */
export function CanvasData({ data, children }: { data: DashboardData; children: ReactNode }) {
  const [store] = useState(() => new CanvasDataStore(data));
  // The cards drawn in this render read the new record here; the others are told in turns once it is committed.
  store.data = data;
  useLayoutEffect(() => store.notify(), [store, data]);
  return <CanvasDataContext.Provider value={store}>{children}</CanvasDataContext.Provider>;
}
