import { createContext, useContext } from 'react';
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

/** The dashboard's data record, read by the cards only: it changes at every feed frame, the layout does not. */
export const CanvasDataContext = createContext<DashboardData | null>(null);

export function useCanvasData(): DashboardData {
  const data = useContext(CanvasDataContext);
  if (!data) throw new Error('a dashboard card drawn outside its canvas');
  return data;
}
