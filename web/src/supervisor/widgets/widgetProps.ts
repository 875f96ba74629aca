import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';

/** What the card frame hands every widget view, unchanged through the renderer. */
export interface WidgetProps {
  widget: Widget;
  data: DashboardData;
  /** The card body in whole pixels; the frame draws the body only once the width is above 0. */
  width: number;
  height: number;
  /** Takes an edit that changes the widget record in place; the frame stores the result in the dashboard. */
  onChange: (edit: (widget: Widget) => void) => void;
  /** Opens an agent's actions; present only where the page allows them. */
  onAgent?: (agentNumber: string) => void;
}
