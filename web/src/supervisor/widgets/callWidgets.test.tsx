import { act, render, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AgentLiveState } from '../../agent/session/liveState';
import { useSessionStore } from '../../session/sessionStore';
import { dashboardFixture, queueStatsFixture } from '../data/dashboardFixture';
import type { DashboardData } from '../data/dashboardTypes';
import { newWidget, type Widget } from '../model/dashboardModel';
import { QueuesWidget } from './callWidgets';
import { CallersWidget } from './callersWidget';

const live = queueStatsFixture;
const available: AgentLiveState = {
  state: 'available',
  stateSince: '2026-12-15T14:00:00Z',
  pauseReason: '',
  extensionNumber: '',
  loggedInAt: null,
};

afterEach(() => useSessionStore.setState({ theme: 'light' }));

describe('queue table under a moving feed', () => {
  const widget = newWidget('queues', {
    format: 'table',
    columns: ['waiting', 'available', 'sl'],
    alerts: [{ id: 'w', metric: 'waiting', op: 'gte', value: 5, color: 'red' }],
  });
  // 300 at 90 % of its calls in time, 301 at 50 %; 2001 serves both queues, 2003 only 300.
  const base = dashboardFixture({
    live: { '300': live({ waiting: 1 }), '301': live({ waiting: 6 }) },
    today: {
      queues: [
        { queue_number: '300', answered: 10, answered_in_sla: 9 },
        { queue_number: '301', answered: 10, answered_in_sla: 5 },
      ],
    },
    states: { '2001': available },
  });

  function table(data: DashboardData, w: Widget = widget) {
    const utils = render(<QueuesWidget widget={w} data={data} width={900} height={400} onChange={vi.fn()} />);
    const cell = (row: string, column: number) =>
      utils.container.querySelectorAll(`tr[data-row="${row}"] td`)[column + 1] as HTMLElement;
    const redraw = (next: DashboardData, nextWidget: Widget = w) =>
      utils.rerender(
        <QueuesWidget widget={nextWidget} data={next} width={900} height={400} onChange={vi.fn()} />,
      );
    return { ...utils, cell, redraw };
  }

  it('changes only the cells whose figure moved, the other rows untouched', () => {
    const { container, cell, redraw } = table(base);
    const row301 = container.querySelector('tr[data-row="301"]');
    const touched = new Set<string | null | undefined>();
    const note = (records: MutationRecord[]) => {
      for (const r of records) {
        const at = r.target instanceof Element ? r.target : r.target.parentElement;
        touched.add(at?.closest('tr')?.getAttribute('data-row'));
      }
    };
    const observer = new MutationObserver(note);
    observer.observe(container, { subtree: true, childList: true, characterData: true, attributes: true });
    redraw({ ...base, live: { ...base.live, '300': live({ waiting: 2 }) } });
    note(observer.takeRecords());
    observer.disconnect();
    expect(cell('300', 0)).toHaveTextContent(/^2$/);
    expect(cell('total', 0)).toHaveTextContent(/^8$/);
    expect([...touched].sort()).toEqual(['300', 'total']);
    expect(container.querySelector('tr[data-row="301"]')).toBe(row301);
  });

  it.each([
    [
      'a waiting count reaching the rule',
      (d: DashboardData) => ({ data: { ...d, live: { ...d.live, '300': live({ waiting: 5 }) } } }),
      (cell: (r: string, c: number) => HTMLElement) => {
        expect(within(cell('300', 0)).getByText('5').closest('[data-alert="red"]')).not.toBeNull();
      },
    ],
    [
      'a new rule on an unchanged figure',
      (d: DashboardData) => ({
        data: d,
        widget: {
          ...widget,
          alerts: [
            ...(widget.alerts ?? []),
            { id: 'a', metric: 'available', op: 'eq', value: 1, color: 'blue' },
          ],
        },
      }),
      (cell: (r: string, c: number) => HTMLElement) => {
        expect(cell('300', 1).querySelector('[data-alert="blue"]')).toHaveTextContent('1');
      },
    ],
    [
      'an agent changing state',
      (d: DashboardData) => ({ data: { ...d, states: { ...d.states, '2003': available } } }),
      (cell: (r: string, c: number) => HTMLElement) => {
        expect(cell('300', 1)).toHaveTextContent(/^2$/);
        expect(cell('301', 1)).toHaveTextContent(/^1$/);
      },
    ],
    [
      'a higher goal',
      (d: DashboardData) => ({ data: { ...d, sla: { goal_pct: 95 } } }),
      (cell: (r: string, c: number) => HTMLElement) => {
        expect(cell('300', 2).querySelector('[title]')).toHaveAttribute('title', 'Atenção');
      },
    ],
    [
      'a renamed queue',
      (d: DashboardData) => ({ data: { ...d, queueNames: { ...d.queueNames, '300': 'Suporte N1' } } }),
      (_cell: unknown, container: HTMLElement) => {
        expect(container.querySelector('tr[data-row="300"]')).toHaveTextContent(/^Suporte N1 300/);
      },
    ],
  ] as const)('draws again for %s', (_label, change, check) => {
    const { cell, container, redraw } = table(base);
    const next = change(base) as { data: DashboardData; widget?: Widget };
    redraw(next.data, next.widget);
    check(cell, container);
  });

  it('draws a figure again when its rounded text stays but its place against the goal changes', () => {
    const at = (inSla: number) =>
      dashboardFixture({
        ...base,
        sla: { goal_pct: 90 },
        today: {
          queues: [
            { queue_number: '300', answered: 1000, answered_in_sla: inSla },
            { queue_number: '301', answered: 10, answered_in_sla: 5 },
          ],
        },
      });
    const { cell, redraw } = table(at(896));
    const pill = () => cell('300', 2).querySelector('[title]');
    expect(pill()).toHaveTextContent('90%');
    expect(pill()).toHaveAttribute('title', 'Atenção');
    redraw(at(898));
    expect(pill()).toHaveAttribute('title', 'Atenção');
    redraw(at(904));
    expect(pill()).toHaveTextContent('90%');
    expect(pill()).toHaveAttribute('title', 'Na meta');
  });

  it('gives an alerted cell the colours of a new theme though its figure stays', () => {
    const { cell } = table(base);
    const pill = () => cell('301', 0).querySelector<HTMLElement>('[data-alert="red"]')!;
    const light = pill().getAttribute('style');
    act(() => useSessionStore.setState({ theme: 'dark' }));
    expect(pill().getAttribute('style')).not.toBe(light);
  });

  it('keeps the sort order as figures move, the total first', () => {
    const sorted = { ...widget, sort: { key: 'waiting', dir: -1 as const } };
    const { container, redraw } = table(base, sorted);
    const order = () => [...container.querySelectorAll('tbody tr')].map((r) => r.getAttribute('data-row'));
    expect(order()).toEqual(['total', '301', '300']);
    redraw({ ...base, live: { ...base.live, '300': live({ waiting: 9 }) } });
    expect(order()).toEqual(['total', '300', '301']);
  });
});

describe('callers table under the clock', () => {
  it('moves the waits every second and still redraws a caller whose position changed', () => {
    const now = Date.parse('2026-12-15T14:20:00Z');
    const callers = (position: number) => ({
      '300': [{ position, callerId: '11999990000', callerName: '', joinedAt: '2026-12-15T14:19:50Z' }],
    });
    const widget = newWidget('callers', {
      alerts: [{ id: 'p', metric: 'position', op: 'gte', value: 2, color: 'red' }],
    });
    const first = dashboardFixture({ now, callers: callers(1) });
    const { container, rerender } = render(
      <CallersWidget widget={widget} data={first} width={900} height={400} onChange={vi.fn()} />,
    );
    const cells = () => [...container.querySelectorAll('tbody td')].map((td) => td.textContent);
    expect(cells()).toEqual(['Suporte', '1º', '11999990000', '—', '00:00:10']);
    rerender(
      <CallersWidget
        widget={widget}
        data={{ ...first, now: now + 1000, callers: callers(2) }}
        width={900}
        height={400}
        onChange={vi.fn()}
      />,
    );
    expect(cells()).toEqual(['Suporte', '2º', '11999990000', '—', '00:00:11']);
    expect(container.querySelector('[data-alert="red"]')).toHaveTextContent('2º');
  });

  it('keeps a caller’s row as the one ahead is answered, and tells apart two unknown numbers', () => {
    const caller = (position: number, callerId: string, joinedAt: string) => ({
      position,
      callerId,
      callerName: '',
      joinedAt,
    });
    const widget = newWidget('callers', { sort: { key: 'position', dir: 1 } });
    const at = '2026-12-15T14:19:00Z';
    const first = dashboardFixture({
      now: Date.parse('2026-12-15T14:20:00Z'),
      callers: {
        '300': [
          caller(1, '1130000001', at),
          caller(2, '', at),
          caller(3, '', at),
          caller(4, '1130000004', at),
        ],
      },
    });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { container, rerender } = render(
      <CallersWidget widget={widget} data={first} width={900} height={400} onChange={vi.fn()} />,
    );
    const last = container.querySelector('tr[data-caller="1130000004"]');
    const answered = {
      ...first,
      callers: { '300': [caller(1, '', at), caller(2, '', at), caller(3, '1130000004', at)] },
    };
    rerender(<CallersWidget widget={widget} data={answered} width={900} height={400} onChange={vi.fn()} />);
    const rows = [...container.querySelectorAll('tbody tr')];
    expect(rows.map((r) => r.querySelectorAll('td')[1].textContent)).toEqual(['1º', '2º', '3º']);
    expect(container.querySelector('tr[data-caller="1130000004"]')).toBe(last);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });
});
