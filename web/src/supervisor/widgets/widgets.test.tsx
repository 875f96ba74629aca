import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import type { AgentLiveState } from '../../agent/session/liveState';
import { dashboardFixture } from '../data/dashboardFixture';
import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';
import { AgentsWidget } from './agentWidgets';
import { KpisWidget, QueuesWidget } from './callWidgets';
import { CallersWidget } from './callersWidget';
import { HourlyWidget, ServiceLevelWidget, WaitBandsWidget } from './dailyWidgets';
import { KpiTileGrid } from './shared';
import { queueMetrics } from '../data/queueMetrics';
import { useSessionStore } from '../../session/sessionStore';
import { NOW, live, rule, state, view, w } from './widgetTestKit';

inTimeZone('America/Sao_Paulo');

afterEach(() => vi.useRealTimers());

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
