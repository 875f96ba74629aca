import { create } from 'zustand';

/** What the shell reads of the dashboards; the rest of their state comes with the dashboards subsystem. */
export interface DashboardsState {
  presentation: boolean;
  setPresentation(value: boolean): void;
}

export const useDashboardsStore = create<DashboardsState>()((set) => ({
  presentation: false,
  setPresentation: (presentation) => set({ presentation }),
}));
