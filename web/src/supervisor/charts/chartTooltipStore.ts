/**
 * The one chart tooltip of the page: whichever chart the pointer is over writes its tip here and the
 * single `ChartTooltip` box draws it. Dashboards and reports share it, so two charts never show two boxes.
 */
import { create } from 'zustand';
import type { ChartTip, TipRow } from './types';

export interface PointerPosition {
  clientX: number;
  clientY: number;
}

export interface ChartTooltipState {
  tip: ChartTip | null;
  show(event: PointerPosition, title: string, rows: TipRow[], foot?: string): void;
  hide(): void;
}

export const useChartTooltipStore = create<ChartTooltipState>()((set, get) => ({
  tip: null,
  show: (event, title, rows, foot) =>
    set({ tip: { x: event.clientX, y: event.clientY, title, rows, ...(foot ? { foot } : {}) } }),
  hide: () => {
    if (get().tip) set({ tip: null });
  },
}));

/** The two actions alone, so a chart does not redraw when another chart moves the tip. */
export function useChartTooltip(): Pick<ChartTooltipState, 'show' | 'hide'> {
  const show = useChartTooltipStore((s) => s.show);
  const hide = useChartTooltipStore((s) => s.hide);
  return { show, hide };
}
