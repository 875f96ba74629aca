/**
 * What the widget tests share: a fixed clock (a weekday morning in São Paulo), an agent's live state a
 * number of seconds old, an alert rule, and a card drawn with an editor that applies its changes.
 */
import type { ReactNode } from 'react';
import { render } from '@testing-library/react';
import { vi } from 'vitest';
import type { AgentLiveState } from '../../agent/session/liveState';
import { queueStatsFixture } from '../data/dashboardFixture';
import type { DashboardData } from '../data/dashboardTypes';
import { newWidget, type Widget, type WidgetType } from '../model/dashboardModel';
import type { WidgetProps } from './widgetProps';

export const NOW = Date.parse('2026-12-15T10:15:00-03:00');
export const live = queueStatsFixture;
export const state = (
  s: AgentLiveState['state'],
  sinceSecAgo: number,
  extra: Partial<AgentLiveState> = {},
): AgentLiveState => ({
  state: s,
  stateSince: new Date(NOW - sinceSecAgo * 1000).toISOString(),
  pauseReason: '',
  extensionNumber: '',
  loggedInAt: null,
  ...extra,
});
export const rule = (metric: string, op: string, value: number, color = 'red') => ({
  id: metric + op,
  metric,
  op,
  value,
  color,
});

export function view(
  Component: (p: WidgetProps) => ReactNode,
  widget: Widget,
  data: DashboardData,
  size = { width: 1000, height: 400 },
) {
  let current = widget;
  const onChange = vi.fn((edit: (w: Widget) => void) => {
    current = JSON.parse(JSON.stringify(current)) as Widget;
    edit(current);
    utils.rerender(<Component widget={current} data={data} {...size} onChange={onChange} />);
  });
  const utils = render(<Component widget={widget} data={data} {...size} onChange={onChange} />);
  return { ...utils, onChange, widget: () => current };
}

export const w = (type: WidgetType, overrides: Partial<Widget> = {}) => newWidget(type, overrides);
