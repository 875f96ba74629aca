import type { ComponentType } from 'react';
import type { WidgetProps } from '../widgets/widgetProps';
import { AgentStatsWidget, AgentsWidget } from '../widgets/agentWidgets';
import { CallersWidget, KpisWidget, QueuesWidget } from '../widgets/callWidgets';
import { HourlyWidget, ServiceLevelWidget, WaitBandsWidget } from '../widgets/dailyWidgets';

/**
 * The widget views the bench can draw, by widget type. Each widget view is listed here when it is built,
 * so it can be driven in the browser runs before the dashboards page holds it.
 */
export const BENCH_VIEWS: Record<string, ComponentType<WidgetProps>> = {
  kpis: KpisWidget,
  queues: QueuesWidget,
  callers: CallersWidget,
  agents: AgentsWidget,
  agentStats: AgentStatsWidget,
  hourly: HourlyWidget,
  waitBands: WaitBandsWidget,
  service: ServiceLevelWidget,
};
