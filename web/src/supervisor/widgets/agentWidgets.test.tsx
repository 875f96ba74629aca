import { useState } from 'react';
import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import { dashboardFixture } from '../data/dashboardFixture';
import type { DashboardData } from '../data/dashboardTypes';
import type { Widget } from '../model/dashboardModel';
import { AgentStatsWidget } from './agentStats';
import { AgentsWidget } from './agentWidgets';
import { SortableHeader } from './shared';
import type { WidgetProps } from './widgetProps';
import { WIDGET_VIEWS, WidgetBody } from './WidgetBody';
import { NOW, live, rule, state, view, w } from './widgetTestKit';

inTimeZone('America/Sao_Paulo');

afterEach(() => vi.useRealTimers());

describe('agent widgets', () => {
  const data = dashboardFixture({
    now: NOW,
    states: {
      '2001': state('paused', 90, { pauseReason: 'Almoço' }),
      '2003': state('available', 30),
    },
  });

  it('shows the columns in catalogue order and orders by state, logged-out marked but not faded', () => {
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
    expect(rows[2]).toHaveAttribute('data-logged-out');
    expect(rows[2]).not.toHaveClass('opacity-60');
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
