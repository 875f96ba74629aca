import { fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Widget } from '../model/dashboardModel';
import type { AlertKind, AlertRule } from './alertRules';
import { AlertRulesEditor } from './AlertRulesEditor';
import { AlertValueInput } from './AlertValueInput';

describe('threshold field', () => {
  it.each([
    { kind: 'percent', start: 80, typed: '85%', committed: 85, shown: '85' },
    { kind: 'percent', start: 80, typed: '150', committed: 100, shown: '100' },
    { kind: 'score', start: 3, typed: '3,25', committed: 3.3, shown: '3,3' },
    { kind: 'nps', start: 0, typed: '\u2212120', committed: -100, shown: '-100' },
    { kind: 'nps', start: 0, typed: '+12', committed: 12, shown: '12' },
    { kind: 'duration', start: 60, typed: '1:30', committed: 90, shown: '00:01:30' },
    { kind: 'count', start: 2, typed: '\u22125', committed: null, shown: '2' },
    { kind: 'count', start: 2, typed: '', committed: null, shown: '2' },
    { kind: 'percent', start: 80, typed: 'abc', committed: null, shown: '80' },
    { kind: 'duration', start: 60, typed: '1:xx', committed: null, shown: '00:01:00' },
  ] as { kind: AlertKind; start: number; typed: string; committed: number | null; shown: string }[])(
    '$kind: $typed commits $committed and shows $shown',
    ({ kind, start, typed, committed, shown }) => {
      const onCommit = vi.fn();
      render(<AlertValueInput kind={kind} value={start} label="Valor" onCommit={onCommit} />);
      const input = screen.getByLabelText('Valor');
      fireEvent.change(input, { target: { value: typed } });
      fireEvent.keyDown(input, { key: 'Enter' });
      expect(onCommit.mock.calls).toEqual(committed === null ? [] : [[committed]]);
      expect(input).toHaveValue(shown);
    },
  );

  it('commits when it loses the focus and follows a value changed from outside', () => {
    const onCommit = vi.fn();
    const { rerender } = render(
      <AlertValueInput kind="duration" value={60} label="Valor" onCommit={onCommit} />,
    );
    const input = screen.getByLabelText('Valor');
    expect(input).toHaveAttribute('title', 'hh:mm:ss');
    fireEvent.change(input, { target: { value: '0:02:00' } });
    fireEvent.blur(input);
    expect(onCommit).toHaveBeenCalledWith(120);
    rerender(<AlertValueInput kind="duration" value={300} label="Valor" onCommit={onCommit} />);
    expect(input).toHaveValue('00:05:00');
  });
});

/** The editor over a widget held in state, applying each edit to a copy as the card editor does. */
function Harness({ initial, onWidget }: { initial: Widget; onWidget?: (w: Widget) => void }) {
  const [widget, setWidget] = useState(initial);
  return (
    <AlertRulesEditor
      widget={widget}
      onChange={(edit) =>
        setWidget((w) => {
          const copy = JSON.parse(JSON.stringify(w)) as Widget;
          edit(copy);
          onWidget?.(copy);
          return copy;
        })
      }
    />
  );
}

const kpis = (alerts: Partial<AlertRule>[] = [], extra: Partial<Widget> = {}): Widget =>
  ({
    type: 'kpis',
    format: 'cards',
    queues: [],
    title: '',
    metrics: ['tme', 'sl'],
    alerts,
    ...extra,
  }) as Widget;

describe('alert rules editor', () => {
  it('adds a red rule on the first subject the card shows, with its default threshold', () => {
    let last: Widget | undefined;
    render(<Harness initial={kpis()} onWidget={(w) => (last = w)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Adicionar alerta' }));
    expect(last!.alerts).toEqual([
      { id: expect.any(String), metric: 'tme', op: 'gt', value: 60, color: 'red' },
    ]);
    expect(screen.getByLabelText('Valor')).toHaveValue('00:01:00');
  });

  it('resets the threshold when the metric changes kind and keeps it when it does not', () => {
    let last: Widget | undefined;
    render(
      <Harness
        initial={kpis([{ id: 'a', metric: 'tme', op: 'between', value: 30, value2: 90, color: 'red' }])}
        onWidget={(w) => (last = w)}
      />,
    );
    fireEvent.change(screen.getByLabelText('Métrica'), { target: { value: 'tma' } });
    expect(last!.alerts![0]).toMatchObject({ metric: 'tma', value: 30, value2: 90 });
    fireEvent.change(screen.getByLabelText('Métrica'), { target: { value: 'sl' } });
    expect(last!.alerts![0]).toEqual({ id: 'a', metric: 'sl', op: 'between', value: 80, color: 'red' });
    expect(screen.getByLabelText('Até')).toHaveValue('80');
  });

  it('starts "entre" at the value and shows the second bound', () => {
    let last: Widget | undefined;
    render(
      <Harness
        initial={kpis([{ id: 'a', metric: 'sl', op: 'gt', value: 70, color: 'red' }])}
        onWidget={(w) => (last = w)}
      />,
    );
    expect(screen.queryByLabelText('Até')).toBeNull();
    fireEvent.change(screen.getByLabelText('Condição'), { target: { value: 'between' } });
    expect(last!.alerts![0]).toMatchObject({ op: 'between', value: 70, value2: 70 });
    const until = screen.getByLabelText('Até');
    fireEvent.change(until, { target: { value: '90' } });
    fireEvent.keyDown(until, { key: 'Enter' });
    expect(last!.alerts![0]).toMatchObject({ value: 70, value2: 90 });
  });

  it('picks a colour, blinks and removes a rule', () => {
    let last: Widget | undefined;
    render(
      <Harness
        initial={kpis([{ id: 'a', metric: 'sl', op: 'gt', value: 70, color: 'red' }])}
        onWidget={(w) => (last = w)}
      />,
    );
    const colours = screen.getByRole('radiogroup', { name: 'Cor' });
    expect(within(colours).getByRole('radio', { name: 'Vermelho' })).toHaveAttribute('aria-checked', 'true');
    fireEvent.click(within(colours).getByRole('radio', { name: 'Azul' }));
    expect(last!.alerts![0].color).toBe('blue');
    expect(colours).toHaveTextContent('Azul');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Piscar' }));
    expect(last!.alerts![0].blink).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Remover alerta' }));
    expect(last!.alerts).toEqual([]);
  });

  it('marks a rule on a hidden metric and shows an unknown one under its key, red when its colour is unknown', () => {
    render(
      <Harness
        initial={kpis([
          { id: 'a', metric: 'waiting', op: 'gt', value: 3, color: 'red' },
          { id: 'b', metric: 'legacyKey', op: 'gt', value: 3, color: 'pink' },
        ])}
      />,
    );
    const [hidden, unknown] = screen
      .getAllByLabelText('Métrica')
      .map((s) => s.closest('[data-rule]') as HTMLElement);
    expect(hidden).toHaveTextContent('O card não mostra essa métrica agora');
    const select = within(unknown).getByLabelText('Métrica') as HTMLSelectElement;
    expect(select.value).toBe('legacyKey');
    expect(select.options[0].textContent).toBe('legacyKey');
    expect(within(unknown).getByRole('radio', { name: 'Vermelho' })).toHaveAttribute('aria-checked', 'true');
    // Category headings group the offered subjects.
    expect(Array.from(select.querySelectorAll('optgroup'), (g) => g.label).slice(0, 3)).toEqual([
      'Chamadas de hoje',
      'Fila agora',
      'Agentes agora',
    ]);
  });
});
