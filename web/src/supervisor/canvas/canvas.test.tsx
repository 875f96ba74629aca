import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dashboardFixture } from '../data/dashboardFixture';
import type { DashboardData } from '../data/dashboardTypes';
import { newWidget, type SplitNode, type Widget } from '../model/dashboardModel';
import { CanvasData } from './CanvasData';
import type { CanvasContext } from './canvasTypes';
import { cardTitle } from './cardTitle';
import { StackedCards } from './DashboardCanvas';
import { tabNameOf, uniqueDashboardName } from './pageModel';
import { dragShares, keyShares, startDrag } from './splitMath';
import { SplitView } from './SplitView';
import { WidgetEditor } from './WidgetEditor';

const ctxOf = (overrides: Partial<CanvasContext> = {}): CanvasContext => ({
  editing: false,
  presentation: false,
  changeWidget: vi.fn(),
  setWidget: vi.fn(),
  setSizes: vi.fn(),
  splitCard: vi.fn(),
  removeCard: vi.fn(),
  configure: vi.fn(),
  ...overrides,
});

/** Draws a piece of the canvas with the fixture's data record, as the page's canvas does. */
const renderCanvas = (ui: ReactElement, data: DashboardData = dashboardFixture()) =>
  render(<CanvasData data={data}>{ui}</CanvasData>);

const split = (sizes: number[], dir: 'row' | 'col' = 'row'): SplitNode => ({
  kind: 'split',
  id: 's1',
  dir,
  sizes,
  children: sizes.map((_, i) => ({ kind: 'leaf', id: `l${i}`, widget: null })),
});

afterEach(() => vi.restoreAllMocks());

describe('separator arithmetic', () => {
  it.each([
    ['100 px right on a 1,010 px row of [50, 50]', [50, 50], 1010, 100, [60, 40]],
    ['far left stops the left pane at 140 px', [50, 50], 1010, -900, [14, 86]],
    ['far right stops the right pane at 140 px', [50, 50], 1010, 900, [86, 14]],
    ['a pair under 280 px is equalised by any drag', [30, 70], 210, 25, [50, 50]],
    ['other panes keep their shares', [20, 40, 40], 1020, 50, [20, 45, 35]],
  ])('%s', (_name, shares, length, delta, expected) => {
    const start = startDrag(shares, shares.length === 3 ? 1 : 0, length);
    expect(start).not.toBeNull();
    const next = dragShares(start!, delta).map((v) => Math.round(v * 100) / 100);
    expect(next).toEqual(expected);
  });

  it('does not start on a split without length', () => {
    expect(startDrag([50, 50], 0, 10)).toBeNull();
    expect(startDrag([50, 50], 0, 0)).toBeNull();
  });

  it('steps 4 % of the pair per key and stops at a tenth', () => {
    let shares = [50, 50];
    for (let i = 0; i < 5; i += 1) shares = keyShares(shares, 0, 1);
    expect(shares).toEqual([70, 30]);
    for (let i = 0; i < 10; i += 1) shares = keyShares(shares, 0, 1);
    expect(shares).toEqual([90, 10]);
    expect(keyShares([30, 30, 40], 1, -1)).toEqual([30, 27.2, 42.8]);
  });
});

describe('SplitView', () => {
  const rect = (width: number, height: number) =>
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({
      width,
      height,
      top: 0,
      left: 0,
      right: width,
      bottom: height,
      x: 0,
      y: 0,
      toJSON: () => ({}),
    });

  it('commits one rounded change at the end of a drag, and nothing for a click', () => {
    rect(1010, 400);
    const ctx = ctxOf();
    renderCanvas(<SplitView node={split([50, 50])} ctx={ctx} />);
    const bar = screen.getByRole('separator', { name: 'Redimensionar cards' });
    fireEvent.pointerDown(bar, { button: 0, clientX: 500 });
    fireEvent.pointerMove(bar, { clientX: 533.333 });
    fireEvent.pointerMove(bar, { clientX: 600 });
    expect(ctx.setSizes).not.toHaveBeenCalled();
    fireEvent.pointerUp(bar, { clientX: 600 });
    expect(ctx.setSizes).toHaveBeenCalledTimes(1);
    expect(ctx.setSizes).toHaveBeenCalledWith('s1', [60, 40]);
    fireEvent.pointerDown(bar, { button: 0, clientX: 500 });
    fireEvent.pointerUp(bar, { clientX: 500 });
    expect(ctx.setSizes).toHaveBeenCalledTimes(1);
  });

  it('takes the arrows of its own axis and the double click', () => {
    const ctx = ctxOf();
    renderCanvas(<SplitView node={split([50, 50])} ctx={ctx} />);
    const bar = screen.getByRole('separator');
    expect(bar).toHaveAttribute('aria-orientation', 'vertical');
    fireEvent.keyDown(bar, { key: 'ArrowUp' });
    fireEvent.keyDown(bar, { key: 'ArrowDown' });
    expect(ctx.setSizes).not.toHaveBeenCalled();
    fireEvent.keyDown(bar, { key: 'ArrowRight' });
    expect(ctx.setSizes).toHaveBeenLastCalledWith('s1', [54, 46]);
    fireEvent.doubleClick(bar);
    expect(ctx.setSizes).toHaveBeenLastCalledWith('s1', [50, 50]);
  });

  it('tells assistive technology where each pair stands, also while a drag is under way', () => {
    rect(1010, 400);
    const ctx = ctxOf();
    const { rerender } = renderCanvas(<SplitView node={split([30, 30, 40])} ctx={ctx} />);
    const bars = screen.getAllByRole('separator');
    expect(bars.map((b) => b.getAttribute('aria-valuenow'))).toEqual(['50', '43']);
    for (const bar of bars) {
      expect(bar).toHaveAttribute('aria-valuemin', '10');
      expect(bar).toHaveAttribute('aria-valuemax', '90');
    }
    fireEvent.pointerDown(bars[0], { button: 0, clientX: 300 });
    fireEvent.pointerMove(bars[0], { clientX: 400 });
    expect(Number(bars[0].getAttribute('aria-valuenow'))).toBeGreaterThan(50);
    fireEvent.pointerUp(bars[0], { clientX: 400 });
    rerender(
      <CanvasData data={dashboardFixture()}>
        <SplitView node={split([54, 6, 40])} ctx={ctx} />
      </CanvasData>,
    );
    expect(screen.getAllByRole('separator')[0]).toHaveAttribute('aria-valuenow', '90');
  });

  it('is inert in presentation mode', () => {
    rect(1010, 400);
    const ctx = ctxOf({ presentation: true });
    renderCanvas(<SplitView node={split([30, 70], 'col')} ctx={ctx} />);
    const bar = screen.getByRole('separator');
    expect(bar).toHaveAttribute('tabindex', '-1');
    expect(within(bar).queryByTestId('split-grip')).toBeNull();
    fireEvent.keyDown(bar, { key: 'ArrowDown' });
    fireEvent.doubleClick(bar);
    fireEvent.pointerDown(bar, { button: 0, clientY: 10 });
    fireEvent.pointerMove(bar, { clientY: 90 });
    fireEvent.pointerUp(bar, { clientY: 90 });
    expect(ctx.setSizes).not.toHaveBeenCalled();
  });
});

describe('cardTitle', () => {
  const data = dashboardFixture({
    bots: [{ flow_id: 11, flow_name: 'Triagem' }],
  });
  it.each<[string, Widget, string]>([
    ['its own title', newWidget('queues', { title: 'Minhas filas' }), 'Minhas filas'],
    ['a hero on waiting with no queue', newWidget('hero'), 'Todas as filas'],
    ['a hero on one queue', newWidget('hero', { queues: ['301'] }), 'Vendas'],
    ['a hero on a Tandu metric', newWidget('hero', { metric: 'tanduScore' }), 'Tandu'],
    [
      'a hero on a chat metric',
      newWidget('hero', { metric: 'chatWaiting', chatQueues: [7] }),
      'WhatsApp Suporte',
    ],
    ['a hero on a bot metric', newWidget('hero', { metric: 'botTalking' }), 'Todos os bots'],
    ['a hero on a survey metric', newWidget('hero', { metric: 'surveyNps' }), 'Pesquisa de satisfação'],
    ['a hero on an unknown metric', newWidget('hero', { metric: 'nope' }), 'Todas as filas'],
    ['a known type', newWidget('callers'), 'Chamadas na fila'],
    [
      'an unknown type',
      { type: 'heatmap', format: 'x', queues: [], title: '' },
      'Card de uma versão mais nova',
    ],
  ])('%s', (_name, widget, title) => {
    expect(cardTitle(widget, data)).toBe(title);
  });
});

describe('dashboard names', () => {
  const model = { dashboards: [{ name: 'Filas' }, { name: 'filas 2' }, { name: 'Visão geral' }] } as never;
  it.each([
    ['Agentes', 'Agentes'],
    ['Filas', 'Filas 3'],
    ['VISÃO GERAL', 'VISÃO GERAL 2'],
  ])('%s → %s', (name, unique) => {
    expect(uniqueDashboardName(name, model)).toBe(unique);
  });
  it.each([
    ['  Vendas  ', 'Vendas'],
    ['x'.repeat(50), 'x'.repeat(40)],
    ['   ', ''],
  ])('typed %j is kept as %j', (typed, kept) => {
    expect(tabNameOf(typed)).toBe(kept);
  });
});

describe('StackedCards', () => {
  it('stacks the cards with widgets in depth-first order and names an empty dashboard', () => {
    const root: SplitNode = {
      kind: 'split',
      id: 's',
      dir: 'row',
      sizes: [50, 50],
      children: [
        { kind: 'leaf', id: 'a', widget: newWidget('hero') },
        {
          kind: 'split',
          id: 't',
          dir: 'col',
          sizes: [50, 50],
          children: [
            { kind: 'leaf', id: 'b', widget: null },
            { kind: 'leaf', id: 'c', widget: newWidget('callers') },
          ],
        },
      ],
    };
    const { unmount } = renderCanvas(<StackedCards root={root} ctx={ctxOf()} />);
    const cards = screen.getAllByTestId('dashboard-card');
    expect(cards.map((c) => c.getAttribute('data-node'))).toEqual(['a', 'c']);
    expect(cards.map((c) => c.parentElement?.style.height)).toEqual(['200px', '380px']);
    unmount();
    renderCanvas(<StackedCards root={{ kind: 'leaf', id: 'x', widget: null }} ctx={ctxOf()} />);
    expect(screen.getByText('Dashboard vazio')).toBeInTheDocument();
    expect(screen.getByText('Monte o dashboard no Quilmo do computador')).toBeInTheDocument();
  });
});

describe('the canvas under a moving feed', () => {
  it('keeps its splits while the cards follow each new data record', async () => {
    const node: SplitNode = {
      ...split([50, 50]),
      children: [
        { kind: 'leaf', id: 'q', widget: { ...newWidget('queues'), queues: ['300'] } },
        { kind: 'leaf', id: 'e', widget: null },
      ],
    };
    const ctx = ctxOf();
    const named = (name: string) =>
      dashboardFixture({
        queues: [{ queue_number: '300', queue_name: name }],
        queueNames: { '300': name },
      });
    const view = renderCanvas(<SplitView node={node} ctx={ctx} />, named('Suporte'));
    const card = () => screen.getAllByTestId('dashboard-card')[0];
    expect(card()).toHaveTextContent('Suporte');
    const separator = screen.getByRole('separator');
    view.rerender(
      <CanvasData data={named('Suporte VIP')}>
        <SplitView node={node} ctx={ctx} />
      </CanvasData>,
    );
    await waitFor(() => expect(card()).toHaveTextContent('Suporte VIP'));
    expect(screen.getByRole('separator')).toBe(separator);
  });

  it('tells the cards of a new record in turns, one frame at a time, each reading the latest record', () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((cb) => frames.push(cb));
    // Every reading of the clock is 10 ms on: each card spends a whole turn.
    let t = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (t += 10));
    const leaf = (id: string) => ({
      kind: 'leaf' as const,
      id,
      widget: { ...newWidget('queues'), queues: ['300'] },
    });
    const node: SplitNode = { ...split([34, 33, 33]), children: [leaf('a'), leaf('b'), leaf('c')] };
    const named = (name: string) =>
      dashboardFixture({ queues: [{ queue_number: '300', queue_name: name }], queueNames: { '300': name } });
    const ctx = ctxOf();
    const view = renderCanvas(<SplitView node={node} ctx={ctx} />, named('Suporte'));
    const shown = () =>
      screen
        .getAllByTestId('dashboard-card')
        .map((c) => /Suporte (VIP|Ouro)/.exec(c.textContent ?? '')?.[1] ?? '-');
    const next = (name: string) =>
      view.rerender(
        <CanvasData data={named(name)}>
          <SplitView node={node} ctx={ctx} />
        </CanvasData>,
      );
    const frame = () => act(() => void frames.shift()?.(0));

    next('Suporte VIP');
    // Nothing in the record's own task: the twelve cards of a wall-board drawn there held the page for frames.
    expect(shown()).toEqual(['-', '-', '-']);
    frame();
    expect(shown()).toEqual(['VIP', '-', '-']);
    // A record that comes while cards still wait: they keep their turn and draw the latest.
    next('Suporte Ouro');
    frame();
    frame();
    expect(shown()).toEqual(['VIP', 'Ouro', 'Ouro']);
    frame();
    expect(shown()).toEqual(['Ouro', 'Ouro', 'Ouro']);
    frame();
    expect(frames).toHaveLength(0);
    // A card removed while it waits is not told.
    next('Suporte VIP');
    view.unmount();
    expect(() => frame()).not.toThrow();
  });
});

describe('WidgetEditor', () => {
  const open = (widget: Widget, data: DashboardData = dashboardFixture()) => {
    const props = {
      widget,
      data,
      onChange: vi.fn(),
      onReplace: vi.fn(),
      onSave: vi.fn(),
      onCancel: vi.fn(),
    };
    render(<WidgetEditor {...props} />);
    const sections = screen
      .getAllByRole('region')
      .map((s) => s.getAttribute('aria-label'))
      .filter((label) => label !== 'Conteúdo' && label !== 'Título');
    return { props, sections };
  };

  it.each<[string, Widget, Partial<DashboardData>, string[]]>([
    [
      'queues as cards',
      newWidget('queues', { format: 'cards' }),
      {},
      ['Formato', 'Números em cada fila', 'Filas', 'Alertas'],
    ],
    [
      'queues as a chart',
      newWidget('queues', { format: 'chart' }),
      {},
      ['Formato', 'O gráfico compara', 'Filas', 'Alertas'],
    ],
    ['a hero', newWidget('hero'), {}, ['Indicador', 'Filas', 'Alertas']],
    ['a survey hero', newWidget('hero', { metric: 'surveyNps' }), {}, ['Indicador', 'Alertas']],
    ['kpis', newWidget('kpis'), {}, ['Alternar entre as filas', 'Indicadores', 'Filas', 'Alertas']],
    ['agents while chat is on', newWidget('agents'), {}, ['Formato', 'Colunas', 'Filas de chat', 'Alertas']],
    [
      'agents while chat is off',
      newWidget('agents'),
      { chatEnabled: false },
      ['Formato', 'Colunas', 'Filas', 'Alertas'],
    ],
    ['hourly', newWidget('hourly'), {}, ['Formato', 'Filas']],
    [
      'surveys in both on the latest answers',
      newWidget('surveys', { format: 'both', surveyBy: 'latest' }),
      { surveysEnabled: true },
      ['Formato', 'Linhas', 'O gráfico compara', 'Alertas'],
    ],
    [
      'tandu as a table',
      newWidget('tandu', { format: 'table' }),
      { tanduEnabled: true },
      ['Formato', 'Linhas', 'Colunas', 'Alertas'],
    ],
    [
      'bots as cards',
      newWidget('bots', { format: 'cards' }),
      { botsEnabled: true },
      ['Formato', 'Indicadores', 'Bots', 'Alertas'],
    ],
  ])('%s shows its sections', (_name, widget, data, expected) => {
    expect(open(widget, dashboardFixture(data)).sections).toEqual(expected);
  });

  it('lists the current type and metric even where the switches hide them', () => {
    open(newWidget('hero', { metric: 'surveyNps' }), dashboardFixture({ chatEnabled: false }));
    const indicator = screen.getByRole('region', { name: 'Indicador' });
    expect(within(indicator).getByRole('radio', { name: /NPS de hoje/ })).toHaveAttribute(
      'aria-checked',
      'true',
    );
    expect(within(indicator).queryByRole('radio', { name: 'Pesquisas respondidas hoje' })).toBeNull();
  });

  it('checks "Por fila" for the latest answers outside the table and offers no "Últimas respostas"', () => {
    open(
      newWidget('surveys', { format: 'both', surveyBy: 'latest' }),
      dashboardFixture({ surveysEnabled: true }),
    );
    const rows = screen.getByRole('region', { name: 'Linhas' });
    expect(within(rows).getByRole('radio', { name: 'Por fila' })).toHaveAttribute('aria-checked', 'true');
    expect(within(rows).queryByRole('radio', { name: 'Últimas respostas' })).toBeNull();
  });

  it('replaces the type keeping only the queues, and keeps the last column', () => {
    const widget = newWidget('queues', {
      queues: ['300', '301'],
      title: 'X',
      alerts: [{ id: 'a', metric: 'waiting' }],
      columns: ['waiting'],
    });
    const { props } = open(widget);
    fireEvent.click(screen.getByRole('radio', { name: 'Chamadas por hora' }));
    expect(props.onReplace).toHaveBeenCalledWith(newWidget('hourly', { queues: ['300', '301'] }));
    fireEvent.click(
      within(screen.getByRole('region', { name: 'Colunas' })).getByRole('checkbox', { checked: true }),
    );
    expect(props.onChange).not.toHaveBeenCalled();
  });

  it('picks one chat queue out of "all" and returns to all', () => {
    const data = dashboardFixture({
      chatQueues: [
        { queue_id: 7, queue_name: 'WhatsApp Suporte' },
        { queue_id: 8, queue_name: '' },
      ],
    });
    const widget: Widget = newWidget('chats', { chatQueues: [99] });
    const { props } = open(widget, data);
    const chips = screen.getByRole('region', { name: 'Filas de chat' });
    expect(within(chips).getByRole('button', { name: 'Todas as filas de chat' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    fireEvent.click(within(chips).getByRole('button', { name: 'Fila 8' }));
    const edit = props.onChange.mock.calls[0][0] as (w: Widget) => void;
    const copy = { ...widget };
    edit(copy);
    expect(copy.chatQueues).toEqual([8]);
  });

  it('takes Escape before every other handler and cancels', () => {
    const other = vi.fn();
    window.addEventListener('keydown', other);
    const { props } = open(newWidget('hero'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(props.onCancel).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    window.removeEventListener('keydown', other);
    expect(screen.getByRole('textbox', { name: 'Título' })).toHaveAttribute('placeholder', 'Nome das filas');
  });
});
