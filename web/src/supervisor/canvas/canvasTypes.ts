import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';

/** What the page hands every view of the canvas; every change goes back through it. */
export interface CanvasContext {
  data: DashboardData;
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
