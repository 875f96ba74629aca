import { useState, type ReactNode } from 'react';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import type { AgentLiveState } from '../../agent/session/liveState';
import { dashboardFixture, queueStatsFixture } from '../data/dashboardFixture';
import type { DashboardData } from '../data/dashboardTypes';
import { newWidget, type Widget, type WidgetType } from '../model/dashboardModel';
import { AgentStatsWidget } from './agentStats';
import { AgentsWidget } from './agentWidgets';
import { CallersWidget, KpisWidget, QueuesWidget } from './callWidgets';
import { HourlyWidget, ServiceLevelWidget, WaitBandsWidget } from './dailyWidgets';
import { ChartTableSplit, KpiTileGrid, SortableHeader, nextSort, tileGridLayout } from './shared';
import type { WidgetProps } from './widgetProps';
import { WIDGET_VIEWS, WidgetBody } from './WidgetBody';
import { queueMetrics } from '../data/queueMetrics';
import { useSessionStore } from '../../session/sessionStore';

inTimeZone('America/Sao_Paulo');

const NOW = Date.parse('2026-12-15T10:15:00-03:00');
const live = queueStatsFixture;
const state = (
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
const rule = (metric: string, op: string, value: number, color = 'red') => ({
  id: metric + op,
  metric,
  op,
  value,
  color,
});

function view(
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

const w = (type: WidgetType, overrides: Partial<Widget> = {}) => newWidget(type, overrides);

afterEach(() => vi.useRealTimers());

describe('SortableHeader', () => {
  it.each([
    [null, -1, { key: 'total', dir: -1 }],
    [{ key: 'total', dir: -1 }, -1, { key: 'total', dir: 1 }],
    [{ key: 'total', dir: 1 }, -1, null],
    [{ key: 'name', dir: 1 }, 1, { key: 'name', dir: -1 }],
    [{ key: 'other', dir: 1 }, 1, { key: 'name', dir: 1 }],
  ] as const)('from %j with first direction %d goes to %j', (sort, dir, next) => {
    const key = next?.key ?? (sort?.key as string);
    expect(nextSort(w('queues', { sort: sort as Widget['sort'] }), key, dir)).toEqual(next);
  });

  it('marks only the active column', () => {
    const onChange = vi.fn();
    render(
      <table>
        <thead>
          <tr>
            <SortableHeader
              label="Recebidas"
              colKey="total"
              widget={w('queues', { sort: { key: 'total', dir: 1 } })}
              onChange={onChange}
            />
            <SortableHeader
              label="TME"
              colKey="tme"
              widget={w('queues', { sort: { key: 'total', dir: 1 } })}
              onChange={onChange}
            />
          </tr>
        </thead>
      </table>,
    );
    expect(screen.getByRole('columnheader', { name: /Recebidas/ })).toHaveTextContent('Recebidas▲');
    expect(screen.getByRole('columnheader', { name: /Recebidas/ })).toHaveAttribute('aria-sort', 'ascending');
    expect(screen.getByRole('columnheader', { name: 'TME' })).not.toHaveAttribute('aria-sort');
  });
});

describe('ChartTableSplit', () => {
  it.each([
    // width, height, table width, split, chart pane along the split
    [440, 325, 0, 'col', 170],
    [440, 200, 0, 'col', 132],
    [440, 120, 0, 'col', 60],
    [1100, 410, 0, 'row', 506],
    [1100, 410, 906, 'col', 188],
  ])('%i x %i px, a table of %i px: %s, chart pane %i px', (width, height, tableWidth, dir, pane) => {
    const chart = vi.fn((cw: number, ch: number) => (
      <svg role="img" aria-label="Gráfico" width={cw} height={ch * 3} />
    ));
    const { container } = render(
      <ChartTableSplit
        width={width}
        height={height}
        chart={chart}
        tableWidth={tableWidth}
        table={<table />}
      />,
    );
    const split = container.firstElementChild as HTMLElement;
    expect(split.dataset.split).toBe(dir);
    const chartPane = split.firstElementChild as HTMLElement;
    expect(parseFloat(dir === 'row' ? chartPane.style.width : chartPane.style.height)).toBe(pane);
    // The chart's own pane scrolls a chart taller than it, so it never runs into the table.
    expect(chartPane).toHaveClass('overflow-y-auto', 'overflow-x-hidden');
    expect(chart).toHaveBeenLastCalledWith(
      dir === 'row' ? pane - 24 : width - 24,
      dir === 'row' ? height - 18 : pane - 18,
    );
    // Stacked, the table keeps its header and a row under the chart while the card has room for them.
    if (dir === 'col' && height >= 2 * 68) expect(height - pane).toBeGreaterThanOrEqual(68);
  });
});

describe('KpiTileGrid', () => {
  it.each([
    // width, height, single lines: a low card keeps both rows of figures in sight as single lines
    [890, 139, true],
    [890, 300, false],
    [890, 90, false],
  ])(
    'eight tiles in %i x %i px: single lines %s, every row inside the card when they fit',
    (width, height, compact) => {
      const data = dashboardFixture({
        today: { queues: [{ queue_number: '300', answered: 184, avg_wait_sec: 19 }] },
      });
      const keys = ['total', 'answered', 'abandoned', 'waiting', 'available', 'tme', 'tma', 'sl'];
      const { container } = render(
        <KpiTileGrid
          widget={w('kpis')}
          values={queueMetrics(data, ['300'])}
          keys={keys}
          width={width}
          height={height}
          goal={80}
        />,
      );
      const grid = container.firstElementChild as HTMLElement;
      const rows = Number(grid.dataset.rows);
      const rowHeight = parseFloat(grid.style.gridAutoRows);
      expect(grid.hasAttribute('data-compact')).toBe(compact);
      expect(container.querySelectorAll('[data-kpi][data-compact]')).toHaveLength(compact ? keys.length : 0);
      if (compact || rowHeight > 76)
        expect(24 + rows * rowHeight + 10 * (rows - 1)).toBeLessThanOrEqual(height);
      else expect(rowHeight).toBe(76);
      // A figure is never larger than its row.
      for (const value of container.querySelectorAll<HTMLElement>('[data-font]'))
        expect(parseFloat(value.style.fontSize)).toBeLessThanOrEqual(rowHeight);
    },
  );

  it('balances ten tiles in 1,000 px to two rows of five, and sizes durations apart from counts', () => {
    expect(tileGridLayout(10, 1000, 300)).toMatchObject({ columns: 5, rows: 2 });
    expect(tileGridLayout(3, 200, 100).tileHeight).toBe(76);
    const data = dashboardFixture({
      today: { queues: [{ queue_number: '300', answered: 1234, avg_wait_sec: 12, avg_talk_sec: 3600 }] },
    });
    const keys = [
      'total',
      'answered',
      'abandoned',
      'waiting',
      'inService',
      'available',
      'paused',
      'tme',
      'tma',
      'sl',
    ];
    const { container } = render(
      <KpiTileGrid
        widget={w('kpis')}
        values={queueMetrics(data, ['300'])}
        keys={keys}
        width={1000}
        height={300}
        goal={80}
      />,
    );
    const grid = container.firstElementChild as HTMLElement;
    expect(grid.dataset).toMatchObject({ columns: '5', rows: '2' });
    const sizes = (group: string) =>
      new Set(
        [...container.querySelectorAll<HTMLElement>(`[data-font="${group}"]`)].map((e) => e.style.fontSize),
      );
    expect(sizes('duration').size).toBe(1);
    expect(sizes('other').size).toBe(1);
    expect([...sizes('duration')][0]).not.toBe([...sizes('other')][0]);
  });

  it('reads the goal status on the service level tile without rules', () => {
    const data = dashboardFixture({
      today: { queues: [{ queue_number: '300', answered: 10, answered_in_sla: 7 }] },
    });
    render(
      <KpiTileGrid
        widget={w('kpis')}
        values={queueMetrics(data, ['300'])}
        keys={['sl']}
        width={300}
        height={200}
        goal={80}
      />,
    );
    expect(screen.getByText('Atenção · meta de 80%')).toBeInTheDocument();
  });
});

describe('KPI tiles and the agents by state chart under a moving feed', () => {
  afterEach(() => useSessionStore.setState({ theme: 'light' }));

  it('draws a tile again for a new text, a rule reached, a goal crossed and a new theme', () => {
    const widget = w('kpis', { alerts: [rule('waiting', 'gte', 5)] });
    const grid = (waiting: number, sl: number) => (
      <KpiTileGrid
        widget={widget}
        values={{ ...queueMetrics(dashboardFixture(), []), waiting, sl }}
        keys={['waiting', 'sl']}
        width={400}
        height={200}
        goal={90}
      />
    );
    const { container, rerender } = render(grid(1, 89.6));
    const tile = (key: string) => container.querySelector<HTMLElement>(`[data-kpi="${key}"]`)!;
    expect(tile('sl')).toHaveTextContent('90%Atenção · meta de 90%');
    rerender(grid(4, 90.4));
    expect(tile('waiting')).toHaveTextContent(/^Esperando4/);
    expect(tile('sl')).toHaveTextContent('90%Na meta de 90%');
    expect(tile('waiting')).not.toHaveAttribute('title');
    rerender(grid(5, 90.4));
    expect(tile('waiting').title).toMatch(/^Alerta: /);
    const light = tile('waiting').getAttribute('style');
    act(() => useSessionStore.setState({ theme: 'dark' }));
    expect(tile('waiting').getAttribute('style')).not.toBe(light);
  });

  it('moves the bar of the queue whose agent changed state, and the legend with it', () => {
    const data = (s: AgentLiveState) =>
      dashboardFixture({ now: NOW, states: { '2001': state('available', 10), '2003': s } });
    const chart = (d: DashboardData) => (
      <AgentsWidget
        widget={w('agents', { format: 'chart' })}
        data={d}
        width={600}
        height={400}
        onChange={vi.fn()}
      />
    );
    const { container, rerender } = render(chart(data(state('available', 5))));
    const bar = (title: string) =>
      container.querySelector(`[title="${title}"]`)!.nextElementSibling!.getAttribute('aria-label');
    const legend = (kind: string) =>
      within(screen.getByTestId('agent-state-legend')).getByText(
        (_, el) => el?.getAttribute('data-state') === kind,
      );
    expect(bar('Suporte')).toMatch(/Disponível 2, .*Conversando 0/);
    rerender(chart(data(state('in_call', 1))));
    expect(bar('Suporte')).toMatch(/Disponível 1, .*Conversando 1/);
    expect(bar('Vendas')).toMatch(/Disponível 1, .*Conversando 0/);
    expect(legend('in_call')).toHaveTextContent(/1$/);
  });
});

describe('KpisWidget rotation', () => {
  const three = dashboardFixture({
    queues: [
      { queue_number: '300', queue_name: 'Suporte' },
      { queue_number: '301', queue_name: 'Vendas' },
      { queue_number: '302', queue_name: 'Retenção' },
    ],
    queueNames: { '300': 'Suporte', '301': 'Vendas', '302': 'Retenção' },
  });
  beforeEach(() => vi.useFakeTimers());

  it('pages through the set and each queue every 8 s; the buttons wrap both ways and keep the beat', () => {
    view(KpisWidget, w('kpis', { rotate: true }), three);
    const title = () => screen.getByTestId('kpi-page-title').textContent;
    expect(title()).toBe('Todas as filas');
    act(() => vi.advanceTimersByTime(8_000));
    expect(title()).toBe('Suporte');
    act(() => vi.advanceTimersByTime(16_000));
    expect(title()).toBe('Retenção');
    fireEvent.click(screen.getByRole('button', { name: 'Próxima' }));
    expect(title()).toBe('Todas as filas');
    fireEvent.click(screen.getByRole('button', { name: 'Anterior' }));
    expect(title()).toBe('Retenção');
    act(() => vi.advanceTimersByTime(8_000));
    expect(title()).toBe('Todas as filas');
  });

  it('shows no bar and runs no timer for a single queue', () => {
    view(KpisWidget, w('kpis', { rotate: true, queues: ['301'] }), three);
    expect(screen.queryByTestId('kpi-page-title')).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('QueuesWidget table', () => {
  const data = dashboardFixture({ live: { '300': live({ waiting: 1 }), '301': live({ waiting: 4 }) } });
  const order = (container: HTMLElement) =>
    [...container.querySelectorAll('tbody tr')].map((r) => r.getAttribute('data-row'));

  it.each([
    [null, ['total', '300', '301']],
    [{ key: 'waiting', dir: -1 }, ['total', '301', '300']],
    [{ key: 'name', dir: -1 }, ['total', '301', '300']],
    [{ key: 'gone', dir: -1 }, ['total', '300', '301']],
  ] as const)('keeps the total first under sort %j', (sort, expected) => {
    const { container } = view(
      QueuesWidget,
      w('queues', { sort: sort as Widget['sort'], columns: ['waiting', 'sl'] }),
      data,
    );
    expect(order(container)).toEqual(expected);
    if (sort?.key === 'gone') expect(container.textContent).not.toMatch(/[▲▼]/);
  });

  it('has no total row for one queue, and a rule’s pill comes before the service level pill', () => {
    const one = dashboardFixture({
      today: { queues: [{ queue_number: '300', answered: 10, answered_in_sla: 5 }] },
    });
    const { container } = view(
      QueuesWidget,
      w('queues', { queues: ['300'], columns: ['sl'], alerts: [rule('sl', 'lt', 60)] }),
      one,
    );
    expect(order(container)).toEqual(['300']);
    expect(container.querySelector('[data-alert="red"]')).toHaveTextContent('50%');
  });
});

describe('CallersWidget', () => {
  const callersAt = (waitSec: number, extra: Partial<DashboardData> = {}) =>
    dashboardFixture({
      now: NOW,
      sla: { answer_target_sec: 20 },
      live: { '300': live({ waiting: 1 }) },
      callers: {
        '300': [
          {
            position: 1,
            callerId: '1199',
            callerName: 'Ana',
            joinedAt: new Date(NOW - waitSec * 1000).toISOString(),
          },
        ],
      },
      ...extra,
    });
  const waitCell = (container: HTMLElement) => container.querySelector('tbody td:last-child') as HTMLElement;

  it.each([
    [20, undefined, false],
    [21, undefined, true],
    [21, [rule('wait', 'gt', 600, 'yellow')], false],
  ])('at %d s with rules %j is red: %s', (secs, alerts, red) => {
    const { container } = view(CallersWidget, w('callers', { alerts }), callersAt(secs));
    expect(waitCell(container).dataset.late === 'true' && !alerts).toBe(red);
    const header = screen.getByRole('columnheader', { name: /Tempo na fila/ });
    if (alerts) expect(header).not.toHaveAttribute('title');
    else expect(header).toHaveAttribute('title', 'Prazo de atendimento: 20 s');
  });

  it('turns into the server notice when a live record has no callers list', () => {
    view(CallersWidget, w('callers'), callersAt(5, { callersSupported: false }));
    expect(screen.getByText('Disponível após atualizar o servidor')).toBeInTheDocument();
  });
});

describe('daily widgets', () => {
  const hourly = (time: string, hours: number[]) =>
    dashboardFixture({
      now: Date.parse(`2026-12-15T${time}:00-03:00`),
      today: {
        hourly: hours.map((hour) => ({ queue_number: '300', hour, received: 3, answered: 2, lost: 1 })),
      },
    });

  it('shows “Nenhuma chamada hoje” at 07:30 without entries and the latest hour first in the table', () => {
    view(HourlyWidget, w('hourly', { format: 'table' }), hourly('07:30', []));
    expect(screen.getByText('Nenhuma chamada hoje')).toBeInTheDocument();
    const { container } = render(
      <HourlyWidget
        widget={w('hourly', { format: 'table' })}
        data={hourly('10:15', [9])}
        width={600}
        height={300}
        onChange={vi.fn()}
      />,
    );
    expect([...container.querySelectorAll('tbody tr')].map((r) => r.getAttribute('data-hour'))).toEqual([
      '10',
      '9',
      '8',
    ]);
  });

  it('shows the server notice for three band limits', () => {
    const data = dashboardFixture({ today: { wait_bands: [15, 30, 60], report_queues: [] } });
    view(WaitBandsWidget, w('waitBands'), data);
    expect(screen.getByText('Disponível após atualizar o servidor')).toBeInTheDocument();
  });

  it('draws a missing level as “—” and “Sem chamadas”, and 103 % as a full bar', () => {
    const data = dashboardFixture({
      today: {
        queues: [
          { queue_number: '300', queue_name: 'Suporte', sl_pct: -1, answered: 0 },
          { queue_number: '301', queue_name: 'Vendas', sl_pct: 103, answered_in_sla: 31, answered: 30 },
        ],
      },
    });
    const { container } = view(ServiceLevelWidget, w('service'), data);
    const suporte = screen.getByRole('meter', { name: 'Suporte: —' });
    expect(suporte).toHaveAttribute('aria-valuenow', '0');
    expect(container.querySelector('[data-queue="300"]')?.parentElement?.textContent).toContain(
      'Sem chamadas',
    );
    const vendas = screen.getByRole('meter', { name: 'Vendas: 103%' });
    expect((vendas.querySelector('[data-fill]') as HTMLElement).style.width).toBe('100%');
    expect(screen.getByText(/Meta de 80% · atendidas dentro do prazo de cada fila/)).toBeInTheDocument();
  });
});

describe('service level tracks', () => {
  afterEach(() => {
    for (const name of ['--c-surface', '--viz-good']) document.documentElement.style.removeProperty(name);
    document.documentElement.removeAttribute('data-theme');
  });

  it('take the new theme’s colours at a theme change, with no new figures', async () => {
    const root = document.documentElement.style;
    root.setProperty('--viz-good', '#00aa00');
    root.setProperty('--c-surface', '#ffffff');
    document.documentElement.setAttribute('data-theme', 'light');
    const data = dashboardFixture({
      today: {
        queues: [
          { queue_number: '300', queue_name: 'Suporte', sl_pct: 95, answered_in_sla: 19, answered: 20 },
        ],
      },
    });
    view(ServiceLevelWidget, w('service'), data);
    const track = () => screen.getByRole('meter', { name: 'Suporte: 95%' }).style.background;
    const light = track();
    // The app puts the new theme on the document after the render that read the session's theme.
    root.setProperty('--c-surface', '#000000');
    document.documentElement.setAttribute('data-theme', 'dark');
    await waitFor(() => expect(track()).not.toBe(light));
  });
});

describe('agent widgets', () => {
  const data = dashboardFixture({
    now: NOW,
    states: {
      '2001': state('paused', 90, { pauseReason: 'Almoço' }),
      '2003': state('available', 30),
    },
  });

  it('shows the columns in catalogue order and orders by state, logged-out faded', () => {
    const withMarcos = {
      ...data,
      agents: [
        ...data.agents,
        { agent_number: '2005', name: 'Marcos Rocha', extension_number: '1005', queues: ['301'] },
      ],
    };
    const { container } = view(AgentsWidget, w('agents', { columns: ['time', 'name', 'state'] }), withMarcos);
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual([
      'Nome',
      'Estado',
      'Tempo no estado',
    ]);
    const rows = [...container.querySelectorAll('tbody tr')];
    expect(rows.map((r) => r.getAttribute('data-agent'))).toEqual(['2003', '2001', '2005']);
    expect(rows[2]).toHaveClass('opacity-60');
  });

  it.each([
    [[rule('time:paused', 'gt', 60)], ['2001']],
    [[rule('time', 'gt', 10)], ['2001', '2003']],
  ])('rules %j colour the time of %j', (alerts, agents) => {
    const { container } = view(AgentsWidget, w('agents', { alerts, columns: ['name', 'time'] }), data);
    const alerted = [...container.querySelectorAll('[data-alert]')].map((e) =>
      e.closest('tr')?.getAttribute('data-agent'),
    );
    expect(alerted.sort()).toEqual(agents);
  });

  it('shows a first login by its own characters, and drops pause columns without pause data', () => {
    const today = {
      generated_at: new Date(NOW).toISOString(),
      report_agents: [{ agent_number: '2001', answered: 3, first_login: '2026-12-15T08:03:11-03:00' }],
    };
    const { container } = view(
      AgentStatsWidget,
      w('agentStats', { columns: ['firstLogin', 'answered', 'pauseSec'] }),
      dashboardFixture({ now: NOW, today }),
    );
    const ana = container.querySelector('tr[data-agent="2001"]') as HTMLElement;
    expect(within(ana).getByText('08:03:11')).toBeInTheDocument();
    expect(screen.queryByRole('columnheader', { name: 'Total' })).not.toBeNull(); // pause data comes with the report rows

    const polled = { agents: [{ agent_number: '2001', answered: 3 }] };
    view(
      AgentStatsWidget,
      w('agentStats', { columns: ['answered', 'pauseSec', 'pauses'] }),
      dashboardFixture({ now: NOW, today: polled }),
    );
    expect(screen.queryByText('Qtd')).toBeNull();
  });
});

describe('agents under a moving feed', () => {
  // Thirty agents, the first ten available, the rest in a call; then the last one becomes available.
  const agents = Array.from({ length: 30 }, (_, i) => ({
    agent_number: String(3000 + i),
    name: `Agente ${i}`,
    extension_number: String(4000 + i),
    queues: ['300'],
  }));
  const states = Object.fromEntries(
    agents.map((a, i) => [a.agent_number, state(i < 10 ? 'available' : 'in_call', 100 + i)]),
  );
  const before = dashboardFixture({ now: NOW, agents, states });
  const after = { ...before, states: { ...states, '3029': state('available', 0) } };

  it.each([
    ['table', 'tbody tr'],
    ['cards', 'div[data-agent]'],
  ])('as %s: one agent changing state redraws and moves only that agent', (format, selector) => {
    const widget = w('agents', { format, columns: ['name', 'state', 'time'] });
    const { container, rerender } = render(
      <AgentsWidget widget={widget} data={before} width={1000} height={400} onChange={vi.fn()} />,
    );
    const rowOf = (n: string) => container.querySelector(`[data-agent="${n}"]`);
    const others = agents.slice(0, 29).map((a) => rowOf(a.agent_number));
    const changed: Node[] = [];
    const observer = new MutationObserver((records) => {
      for (const r of records) changed.push(r.target, ...r.addedNodes);
    });
    observer.observe(container, { subtree: true, childList: true, characterData: true, attributes: true });

    rerender(<AgentsWidget widget={widget} data={after} width={1000} height={400} onChange={vi.fn()} />);
    observer.takeRecords().forEach((r) => changed.push(r.target, ...r.addedNodes));
    observer.disconnect();

    // The order is still by state, the newly available agent after the ten others by its place in the list.
    const order = [...container.querySelectorAll(selector)].map((e) => e.getAttribute('data-agent'));
    expect(order.slice(0, 11)).toEqual([...agents.slice(0, 10).map((a) => a.agent_number), '3029']);
    expect(within(rowOf('3029') as HTMLElement).getByText('Disponível')).toBeInTheDocument();
    // Every other agent's element is the one drawn before, and nothing in it was touched.
    agents.slice(0, 29).forEach((a, i) => expect(rowOf(a.agent_number)).toBe(others[i]));
    const touched = new Set(
      changed.map((n) =>
        (n instanceof Element ? n : n.parentElement)?.closest('[data-agent]')?.getAttribute('data-agent'),
      ),
    );
    touched.delete(undefined);
    expect([...touched]).toEqual(['3029']);
  });
});

describe('a card under a feed that changes other fields', () => {
  const base = dashboardFixture({
    now: NOW,
    states: { '2001': state('paused', 90, { pauseReason: 'Almoço' }) },
  });
  const caller = { position: 1, callerId: '11999990000', callerName: 'Cliente Novo', joinedAt: null };

  it('is drawn again only for a field it has read, and follows a field it reads only later', () => {
    let draws = 0;
    // Reads the day's figures only once there are live ones.
    function Probe({ data }: WidgetProps) {
      draws += 1;
      const name = data.callers['300']?.[0]?.callerName ?? 'ninguém';
      return (
        <p data-testid="probe">{data.live ? `${name} ${data.today ? 'com o dia' : 'sem o dia'}` : name}</p>
      );
    }
    WIDGET_VIEWS.probe = Probe;
    try {
      const widget = { ...w('callers'), type: 'probe' } as unknown as Widget;
      let data = base;
      const { rerender } = render(
        <WidgetBody widget={widget} data={data} width={800} height={300} onChange={vi.fn()} />,
      );
      const next = (fields: Partial<DashboardData>) => {
        data = { ...data, ...fields };
        rerender(<WidgetBody widget={widget} data={data} width={800} height={300} onChange={vi.fn()} />);
      };
      expect(draws).toBe(1);
      next({ states: { '2001': state('available', 0) }, now: NOW + 1000 });
      next({ today: { queues: [] } as unknown as DashboardData['today'] });
      expect(draws).toBe(1);
      next({ callers: { '300': [caller] } });
      expect(draws).toBe(2);
      expect(screen.getByTestId('probe')).toHaveTextContent('Cliente Novo');
      next({ live: { '300': live({ waiting: 1 }) } });
      expect(screen.getByTestId('probe')).toHaveTextContent('Cliente Novo com o dia');
      next({ today: null });
      expect(screen.getByTestId('probe')).toHaveTextContent('Cliente Novo sem o dia');
    } finally {
      delete WIDGET_VIEWS.probe;
    }
  });

  it('drawn again by its own state, reads the latest record, not the one of its last draw', () => {
    // Shows the day's figures only once opened, a field it had not read before.
    function Probe({ data }: WidgetProps) {
      const [open, setOpen] = useState(false);
      return (
        <button type="button" onClick={() => setOpen(true)}>
          {data.callers['300']?.length ?? 0} {open ? (data.today ? 'com o dia' : 'sem o dia') : 'fechado'}
        </button>
      );
    }
    WIDGET_VIEWS.probe = Probe;
    try {
      const widget = { ...w('callers'), type: 'probe' } as unknown as Widget;
      const props = { widget, width: 800, height: 300, onChange: vi.fn() };
      const { rerender } = render(<WidgetBody {...props} data={base} />);
      rerender(
        <WidgetBody
          {...props}
          data={{ ...base, today: { queues: [] } as unknown as DashboardData['today'] }}
        />,
      );
      fireEvent.click(screen.getByRole('button'));
      expect(screen.getByRole('button')).toHaveTextContent('0 com o dia');
    } finally {
      delete WIDGET_VIEWS.probe;
    }
  });

  it('a sort click after the frame handed a new edit callback goes to the new one', () => {
    const widget = { ...w('agents'), columns: ['name', 'state'] } as Widget;
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = render(
      <WidgetBody widget={widget} data={base} width={1000} height={400} onChange={first} />,
    );
    rerender(<WidgetBody widget={widget} data={base} width={1000} height={400} onChange={latest} />);
    fireEvent.click(screen.getByRole('columnheader', { name: 'Nome' }));
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledTimes(1);
  });
});

describe('agent lists as the clock and the feed move', () => {
  const states = {
    '2001': state('paused', 90, { pauseReason: 'Almoço' }),
    '2003': state('available', 30),
  };
  const first = dashboardFixture({ now: NOW, states });
  // The clock alone, then one agent changed in place and the queues renamed.
  const later = { ...first, now: NOW + 15_000 };
  const changed = {
    ...later,
    states: { ...states, '2001': state('paused', 105, { pauseReason: 'Café' }) },
    queueNames: { '300': 'Suporte N1', '301': 'Vendas' },
  };
  const alerts = [rule('time:available', 'gt', 40)];

  it.each(['table', 'cards'])(
    'as %s: times follow the clock, a rule on the time starts to hold, a changed agent is drawn again',
    (format) => {
      const widget = w('agents', { format, alerts, columns: ['name', 'queues', 'reason', 'time'] });
      const props = { widget, width: 1000, height: 400, onChange: vi.fn() };
      const { container, rerender } = render(<AgentsWidget {...props} data={first} />);
      const agent = (n: string) => container.querySelector(`[data-agent="${n}"]`) as HTMLElement;
      const alerted = (n: string) =>
        format === 'table' ? !!agent(n).querySelector('[data-alert]') : agent(n).hasAttribute('title');
      expect(agent('2003')).toHaveTextContent('00:00:30');
      expect(alerted('2003')).toBe(false);

      rerender(<AgentsWidget {...props} data={later} />);
      expect(agent('2003')).toHaveTextContent('00:00:45');
      expect(agent('2001')).toHaveTextContent('00:01:45');
      expect(alerted('2003')).toBe(true);

      rerender(<AgentsWidget {...props} data={changed} />);
      expect(agent('2001')).toHaveTextContent('Café');
      expect(agent('2001')).toHaveTextContent('00:02:00');
      expect(agent('2003')).toHaveTextContent('Suporte N1');

      // The clock again, over texts the clock wrote last time and over one the new row drew.
      rerender(<AgentsWidget {...props} data={{ ...changed, now: NOW + 20_000 }} />);
      expect(agent('2001')).toHaveTextContent('00:02:05');
      expect(agent('2003')).toHaveTextContent('00:00:50');
    },
  );

  it('the day table: the time follows the clock and a changed figure is drawn again', () => {
    const today = (answered: number) => ({
      generated_at: new Date(NOW).toISOString(),
      report_agents: [{ agent_number: '2003', answered }],
    });
    const widget = w('agentStats', { alerts, columns: ['answered', 'time'] });
    const props = { widget, width: 1000, height: 400, onChange: vi.fn() };
    const { container, rerender } = render(
      <AgentStatsWidget {...props} data={{ ...first, today: today(3) }} />,
    );
    const beatriz = () => container.querySelector('tr[data-agent="2003"]') as HTMLElement;
    expect(beatriz()).toHaveTextContent('00:00:30');
    rerender(<AgentStatsWidget {...props} data={{ ...later, today: today(3) }} />);
    expect(beatriz()).toHaveTextContent('00:00:45');
    expect(beatriz().querySelector('[data-alert]')).not.toBeNull();
    rerender(<AgentStatsWidget {...props} data={{ ...later, today: today(4) }} />);
    expect(within(beatriz()).getAllByRole('cell')[1]).toHaveTextContent('4');
  });

  it('a column head follows a change of the card’s sort', () => {
    const onChange = vi.fn();
    const head = (sort: Widget['sort']) => (
      <table>
        <thead>
          <tr>
            <SortableHeader
              label="Recebidas"
              colKey="total"
              widget={w('queues', { sort })}
              onChange={onChange}
            />
          </tr>
        </thead>
      </table>
    );
    const { rerender } = render(head({ key: 'total', dir: 1 }));
    rerender(head({ key: 'total', dir: -1 }));
    expect(screen.getByRole('columnheader')).toHaveAttribute('aria-sort', 'descending');
    rerender(head({ key: 'tme', dir: -1 }));
    expect(screen.getByRole('columnheader')).not.toHaveAttribute('aria-sort');
  });
});
