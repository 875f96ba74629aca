import { createContext, useContext, useSyncExternalStore } from 'react';
import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';

/**
 * What the page hands every view of the canvas; every change goes back through it. It stays the same object
 * while the page is neither edited nor presented, so the splits are not drawn again at each feed frame.
 */
export interface CanvasContext {
  editing: boolean;
  presentation: boolean;
  changeWidget(leafId: string, change: (widget: Widget) => void): void;
  setWidget(leafId: string, widget: Widget | null): void;
  setSizes(splitId: string, shares: number[]): void;
  splitCard(leafId: string, dir: 'row' | 'col'): void;
  removeCard(leafId: string): void;
  configure(leafId: string): void;
  openAgent?: (agentNumber: string) => void;
}

export const SPLITTER_PX = 10;
export const MIN_PANE_PX = 140;

/**
 * The dashboard's data record as the cards read it. It changes at every feed frame; a context holding the record
 * itself would make React search every memoized part below the cards for readers at each change, so the context
 * holds this store, which stays, and the cards subscribe to it.
 */
export class CanvasDataStore {
  private readonly listeners = new Set<() => void>();

  constructor(public data: DashboardData) {}

  readonly get = (): DashboardData => this.data;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Tells the readers that were not drawn with the latest record. */
  notify(): void {
    for (const listener of this.listeners) listener();
  }
}

export const CanvasDataContext = createContext<CanvasDataStore | null>(null);

export function useCanvasData(): DashboardData {
  const store = useContext(CanvasDataContext);
  if (!store) throw new Error('a dashboard card drawn outside its canvas');
  return useSyncExternalStore(store.subscribe, store.get);
}
