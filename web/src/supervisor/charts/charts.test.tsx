import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { AreaLine } from './AreaLine';
import { barFill } from './BarGradients';
import { ChartTooltip, placeTooltip } from './ChartTooltip';
import { useChartTooltipStore } from './chartTooltipStore';
import { ColumnChart } from './ColumnChart';
import { DivergingBarChart } from './DivergingBarChart';
import { fitLabel, roundedBarPath } from './geometry';
import { HBarChart } from './HBarChart';
import { LineChart } from './LineChart';
import { monotonePath } from './monotonePath';
import { niceTickStep, niceTicks } from './scale';
import { sameData } from './sameProps';
import { ShareBar } from './ShareBar';
import { Sparkline } from './Sparkline';
import type { ChartCategory } from './types';

const fmt = (v: number) => (Number.isFinite(v) ? String(Math.round(v)) : '—');
const ONE = [{ label: 'Atendidas', color: 'var(--viz-answered)' }];
const TWO = [...ONE, { label: 'Perdidas', color: 'var(--viz-lost)' }];
const cat = (label: string, ...values: number[]): ChartCategory => ({ label, title: `t ${label}`, values });

/** The y coordinates of every curve command's points in a path. */
function pathYs(d: string): number[] {
  const nums = (d.match(/-?\d+(\.\d+)?/g) ?? []).map(Number);
  return nums.filter((_, i) => i % 2 === 1);
}

afterEach(() => act(() => useChartTooltipStore.getState().hide()));

describe('nice scale', () => {
  it.each([
    { max: 7, integer: true, top: 8, ticks: [0, 2, 4, 6, 8] },
    { max: 100, integer: true, top: 100, ticks: [0, 50, 100] },
    { max: 3, integer: true, top: 3, ticks: [0, 1, 2, 3] },
    { max: 1, integer: true, top: 1, ticks: [0, 1] },
    { max: 1, integer: false, top: 1, ticks: [0, 0.5, 1] },
    { max: 0.3, integer: false, top: 0.3, ticks: [0, 0.1, 0.2, 0.3] },
    { max: 0, integer: true, top: 1, ticks: [0, 1] },
  ])('covers $max (integer $integer) with $ticks', ({ max, integer, top, ticks }) => {
    expect(niceTicks(max, 4, integer)).toEqual({ top, ticks });
  });

  it.each([
    [0, false, 1],
    [-3, false, 1],
    [0.03, false, 0.05],
    [0.03, true, 1],
    [12, false, 20],
    [51, false, 100],
    [2000, true, 2000],
  ])('steps %s (integer %s) by %s', (raw, integer, step) => {
    expect(niceTickStep(raw, integer)).toBeCloseTo(step, 12);
  });
});

describe('monotone curve', () => {
  it('writes absolute commands with one decimal and commas', () => {
    expect(monotonePath([])).toBe('');
    expect(monotonePath([[4, 5]])).toBe('M4.0,5.0');
    expect(
      monotonePath([
        [30, 20],
        [0, 0],
        [10, 10],
      ]),
    ).toBe('M0.0,0.0C3.3,3.3,6.7,7.7,10.0,10.0C16.7,14.6,23.3,16.7,30.0,20.0');
  });

  it('stays flat between equal points and never passes the highest value', () => {
    const d = monotonePath([
      [0, 0],
      [10, 10],
      [20, 10],
      [30, 0],
    ]);
    expect(Math.max(...pathYs(d))).toBeLessThanOrEqual(10);
    expect(d).toContain('C13.3,10.0,16.7,10.0,20.0,10.0');
  });

  it('survives two points at the same x', () => {
    expect(
      monotonePath([
        [5, 0],
        [5, 10],
      ]),
    ).not.toMatch(/NaN|Infinity/);
  });
});

describe('shapes and labels', () => {
  it.each([
    ['a label that fits', 200, 12, 'a label that fits'],
    ['Fila de atendimento comercial', 76, 12, 'Fila de at…'],
    ['abcdef', 5, 12, 'ab…'],
  ])('fits %j into %i px', (text, width, size, expected) => {
    expect(fitLabel(text, width, size)).toBe(expected);
  });

  it('rounds the far end with at most 5 px, less for short or thin bars', () => {
    expect(roundedBarPath(10, 0, 100, 20, 'right')).toBe('M10,0H105A5,5,0,0,1,110,5V15A5,5,0,0,1,105,20H10Z');
    expect(roundedBarPath(10, 0, 3, 20, 'right')).toContain('A3,3');
    expect(roundedBarPath(0, 0, 4, 12, 'top')).toContain('A2,2');
  });

  it('points a colour outside the list at the first gradient', () => {
    expect(barFill('g1', ['a', 'b'], 'b')).toBe('url(#g1-b1)');
    expect(barFill('g1', ['a', 'b'], 'z')).toBe('url(#g1-b0)');
  });
});

describe('chart tooltip', () => {
  it.each([
    { what: 'room on both sides', x: 100, y: 100, rows: 2, foot: false, at: { left: 114, top: 114 } },
    { what: 'near the right edge', x: 900, y: 100, rows: 2, foot: false, at: { left: 646, top: 114 } },
    // 40 + 3 × 20 + 24 = 124 px high: 700 + 14 + 124 passes 768 − 8.
    { what: 'near the bottom edge', x: 100, y: 700, rows: 3, foot: true, at: { left: 114, top: 562 } },
    {
      what: 'flipped into the top-left corner',
      x: 100,
      y: 60,
      rows: 2,
      foot: false,
      vw: 300,
      vh: 100,
      at: { left: 8, top: 8 },
    },
  ])('is placed with $what', ({ x, y, rows, foot, vw = 1024, vh = 768, at }) => {
    expect(placeTooltip(x, y, rows, foot, vw, vh)).toEqual(at);
  });

  it('draws the tip of the store and nothing without one', () => {
    const { container } = render(<ChartTooltip />);
    expect(container).toBeEmptyDOMElement();
    act(() =>
      useChartTooltipStore
        .getState()
        .show(
          { clientX: 10, clientY: 20 },
          '09:00 às 10:00',
          [{ color: 'red', label: 'Atendidas', value: '12' }],
          'Recebidas 15',
        ),
    );
    const tip = screen.getByRole('tooltip');
    expect(tip).toHaveTextContent('09:00 às 10:00');
    expect(tip).toHaveTextContent('12Atendidas');
    expect(tip).toHaveTextContent('Recebidas 15');
    expect(tip.style.left).toBe('24px');
  });
});

describe('line chart', () => {
  it('keeps a 0 to 1 scale when everything is 0 or missing', () => {
    const { container } = render(
      <LineChart cats={[cat('8h', 0), cat('9h', NaN)]} series={ONE} width={300} height={200} fmt={fmt} />,
    );
    const ticks = Array.from(container.querySelectorAll('text.tabular-nums'), (t) => t.textContent);
    expect(ticks).toEqual(['0', '1']);
  });

  it('breaks the line at a missing value, a lone point keeping its dot', () => {
    const cats = [cat('a', 1), cat('b', 2), cat('c', NaN), cat('d', 3)];
    const { container } = render(<LineChart cats={cats} series={ONE} width={400} height={200} fmt={fmt} />);
    const strokes = container.querySelectorAll('path[stroke="var(--viz-answered)"]');
    expect(strokes).toHaveLength(2);
    expect(strokes[1].getAttribute('d')).toMatch(/^M[\d.]+,[\d.]+$/);
    expect(container.querySelectorAll('circle.stroke-surface')).toHaveLength(3);
    expect(container.querySelectorAll('path[fill^="url("]')).toHaveLength(1);
  });

  it('shows dots only on the hovered point beyond 40 categories, and the tip of the slot', () => {
    const cats = Array.from({ length: 41 }, (_, i) => ({ ...cat(`${i}`, i, NaN), foot: `Recebidas ${i}` }));
    const { container } = render(<LineChart cats={cats} series={TWO} width={600} height={200} fmt={fmt} />);
    expect(container.querySelectorAll('circle.stroke-surface')).toHaveLength(0);
    fireEvent.pointerMove(container.querySelector('[data-slot="5"]')!, { clientX: 50, clientY: 60 });
    expect(container.querySelectorAll('circle.stroke-surface')).toHaveLength(1);
    expect(useChartTooltipStore.getState().tip).toEqual({
      x: 50,
      y: 60,
      title: 't 5',
      rows: [
        { color: 'var(--viz-answered)', label: 'Atendidas', value: '5' },
        { color: 'var(--viz-lost)', label: 'Perdidas', value: '0' },
      ],
      foot: 'Recebidas 5',
    });
    fireEvent.pointerLeave(container.querySelector('svg')!);
    expect(useChartTooltipStore.getState().tip).toBeNull();
  });
});

describe('area and line layer', () => {
  it('draws each layer alone and outlines the dots in the surface colour', () => {
    const props = {
      values: [1, 2],
      color: 'red',
      x: (i: number) => i * 10,
      y: (v: number) => v,
      baseY: 50,
      gradientId: 'gx',
    };
    const area = render(
      <svg>
        <AreaLine {...props} layer="area" />
      </svg>,
    ).container;
    expect(area.querySelector('linearGradient#gx')).not.toBeNull();
    expect(area.querySelector('path')!.getAttribute('d')).toMatch(/L10\.0,50\.0L0\.0,50\.0Z$/);
    expect(area.querySelectorAll('circle.stroke-surface')).toHaveLength(0);
    const line = render(
      <svg>
        <AreaLine {...props} layer="line" hover={1} />
      </svg>,
    ).container;
    expect(line.querySelector('linearGradient')).toBeNull();
    const dots = Array.from(line.querySelectorAll('circle.stroke-surface'));
    expect(dots.map((c) => c.getAttribute('r'))).toEqual(['4', '5.5']);
    expect(dots[0]).toHaveClass('stroke-surface');
  });
});

describe('bar chart', () => {
  it('holds rows at 26 px, making the chart taller than its box', () => {
    const rows = Array.from({ length: 30 }, (_, i) => ({ label: `Agente ${i}`, values: [i] }));
    const { container } = render(<HBarChart rows={rows} series={ONE} width={400} height={200} fmt={fmt} />);
    // 8 px top margin, 30 rows of 26 px, 26 px for the axis texts.
    expect(container.querySelector('svg')!.getAttribute('height')).toBe(String(8 + 30 * 26 + 26));
  });

  it('gives a row of zeros no bar but its label and a 0 total', () => {
    const { container } = render(
      <HBarChart
        rows={[{ label: 'Vendas', values: [0, 0] }]}
        series={TWO}
        width={400}
        height={200}
        fmt={fmt}
      />,
    );
    const row = container.querySelector('[data-row="0"]')!;
    expect(row.querySelectorAll('path')).toHaveLength(0);
    expect(Array.from(row.querySelectorAll('text'), (t) => t.textContent)).toEqual(['Vendas', '0']);
  });

  it('widens the scale to a target beyond every total', () => {
    const { container } = render(
      <HBarChart
        rows={[{ label: 'A', values: [30] }]}
        series={ONE}
        width={400}
        height={200}
        fmt={fmt}
        target={90}
      />,
    );
    const texts = Array.from(container.querySelectorAll('text'), (t) => t.textContent);
    expect(texts).toContain('meta 90');
    expect(texts).toContain('100');
  });

  it('stacks with a 2 px gap, rounds only the last segment and uses a row colour in the tip', () => {
    const rows = [{ label: 'A', values: [10, 10], colors: ['var(--alert-red)', 'var(--viz-lost)'] }];
    const { container } = render(
      <HBarChart rows={rows} series={TWO} width={400} height={200} fmt={fmt} max={20} />,
    );
    const row = container.querySelector('[data-row="0"]')!;
    const first = row.querySelector('rect[fill^="url"]')!;
    const last = row.querySelector('path')!;
    const lastStart = Number(/^M([\d.]+)/.exec(last.getAttribute('d')!)![1]);
    expect(lastStart - (Number(first.getAttribute('x')) + Number(first.getAttribute('width')))).toBeCloseTo(
      2,
      5,
    );
    fireEvent.pointerMove(row, { clientX: 1, clientY: 1 });
    expect(useChartTooltipStore.getState().tip).toMatchObject({
      title: 'A',
      rows: [{ color: 'var(--alert-red)' }, { color: 'var(--viz-lost)' }],
      foot: 'Total 20',
    });
  });
});

describe('diverging chart', () => {
  it('draws −150 at the −100 end and a missing value as no bar with the formatter text', () => {
    const rows = [
      { label: 'A', value: -150 },
      { label: 'B', value: null },
      { label: 'C', value: 40 },
    ];
    const { container } = render(
      <DivergingBarChart rows={rows} label="NPS" width={400} height={200} fmt={fmt} />,
    );
    expect(screen.getByRole('img', { name: 'NPS' })).toBeInTheDocument();
    const [a, b, c] = [0, 1, 2].map((i) => container.querySelector(`[data-row="${i}"]`)!);
    // Label column 104 px (26 % of 400), bars from 114 over 240 px.
    // Rounded at its left end, which reaches the chart's left edge.
    expect(a.querySelector('path')!.getAttribute('d')).toMatch(/^M234,[\d.]+H119A5,5,0,0,1,114,/);
    expect(a.querySelector('path')!.getAttribute('fill')).toMatch(/n-b1\)$/);
    expect(b.querySelector('path')).toBeNull();
    expect(b.querySelectorAll('text')[1].textContent).toBe('—');
    expect(c.querySelector('path')!.getAttribute('fill')).toMatch(/-b0\)$/);
  });
});

describe('column chart', () => {
  it('labels every sixth of 48 categories in 300 px', () => {
    const cats = Array.from({ length: 48 }, (_, i) => cat(`c${i}`, 1));
    const { container } = render(<ColumnChart cats={cats} series={ONE} width={300} height={200} fmt={fmt} />);
    const labels = Array.from(container.querySelectorAll('[data-slot] text'), (t) => t.textContent);
    expect(labels).toEqual(['c0', 'c6', 'c12', 'c18', 'c24', 'c30', 'c36', 'c42']);
  });

  it('fades the other columns and totals the hovered one', () => {
    const { container } = render(
      <ColumnChart
        cats={[cat('a', 3, 2), cat('b', 1, 0)]}
        series={TWO}
        width={300}
        height={200}
        fmt={fmt}
        totalLabel="Na faixa"
      />,
    );
    fireEvent.pointerMove(container.querySelector('[data-slot="0"]')!, { clientX: 1, clientY: 1 });
    expect(container.querySelector('[data-slot="1"]')!.getAttribute('opacity')).toBe('0.4');
    expect(useChartTooltipStore.getState().tip?.foot).toBe('Na faixa 5');
  });
});

describe('sparkline and share bar', () => {
  it('draws nothing for one sample and lays a flat series along its lower band', () => {
    const one = render(<Sparkline values={[5]} width={100} height={30} color="red" />).container;
    expect(one.querySelector('svg')!.children).toHaveLength(0);
    const flat = render(<Sparkline values={[5, 5, 5]} width={100} height={30} color="red" />).container;
    expect(flat.querySelector('path[stroke]')!.getAttribute('d')).toMatch(/^M4\.0,26\.0/);
    expect(flat.querySelectorAll('circle.stroke-surface')).toHaveLength(1);
  });

  it('splits 0, 3 and 1 three to one, the first tip reading 75% dos agentes', () => {
    const segments = [
      { key: 'available', label: 'Disponível', count: 0, color: 'green' },
      { key: 'in_call', label: 'Conversando', count: 3, color: 'blue' },
      { key: 'paused', label: 'Em pausa', count: 1, color: 'orange' },
    ];
    const { container } = render(<ShareBar segments={segments} title="Vendas" />);
    expect(screen.getByRole('img')).toHaveAccessibleName('Disponível 0, Conversando 3, Em pausa 1');
    const parts = container.querySelectorAll<HTMLElement>('[data-segment]');
    expect(Array.from(parts, (p) => p.style.flexGrow)).toEqual(['3', '1']);
    fireEvent.pointerMove(parts[0], { clientX: 5, clientY: 5 });
    expect(useChartTooltipStore.getState().tip).toMatchObject({
      title: 'Vendas',
      rows: [{ label: 'Conversando', value: '3' }],
      foot: '75% dos agentes',
    });
    fireEvent.pointerLeave(screen.getByRole('img'));
    expect(useChartTooltipStore.getState().tip).toBeNull();
  });
});

describe('charts drawn again with rows built afresh', () => {
  it.each([
    [[{ a: 1, b: [1, NaN] }], [{ a: 1, b: [1, NaN] }], true],
    [[{ a: 1, b: [1, 2] }], [{ a: 1, b: [1, 3] }], false],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [[1, 2], [1, 2, 3], false],
    [{ f: fmt }, { f: (v: number) => String(v) }, false],
    [{ el: <b /> }, { el: <b /> }, false],
  ])('sameData(%j, %j) is %s', (a, b, same) => {
    expect(sameData(a, b)).toBe(same);
  });

  it('moves the bar and total of the row whose value changed, and the tip and hover follow the new rows', () => {
    const rows = (b: number) => [
      { label: 'A', values: [10] },
      { label: 'B', values: [b] },
    ];
    const chart = (b: number) => (
      <HBarChart rows={rows(b)} series={ONE} width={400} height={200} fmt={fmt} max={20} />
    );
    const { container, rerender } = render(chart(5));
    const row = (i: number) => container.querySelector(`[data-row="${i}"]`)!;
    const barLength = (i: number) => /H([\d.]+)/.exec(row(i).querySelector('path')!.getAttribute('d')!)![1];
    const before = barLength(1);
    rerender(chart(15));
    expect(barLength(1)).not.toBe(before);
    expect(row(1).querySelectorAll('text')[1]).toHaveTextContent('15');
    fireEvent.pointerMove(row(1), { clientX: 1, clientY: 1 });
    expect(useChartTooltipStore.getState().tip).toMatchObject({ title: 'B', rows: [{ value: '15' }] });
    expect(row(0)).toHaveAttribute('opacity', '0.4');
    expect(row(1)).toHaveAttribute('opacity', '1');
  });

  it('moves the grid with a wider chart though its ticks stay the same', () => {
    const chart = (width: number) => (
      <HBarChart
        rows={[{ label: 'A', values: [10] }]}
        series={ONE}
        width={width}
        height={200}
        fmt={fmt}
        max={20}
      />
    );
    const { container, rerender } = render(chart(400));
    const lines = () =>
      Array.from(container.querySelectorAll('[data-tick] line'), (l) => l.getAttribute('x1'));
    const ticks = () =>
      Array.from(container.querySelectorAll('[data-tick]'), (g) => g.getAttribute('data-tick'));
    const [narrowTicks, narrow] = [ticks(), lines()];
    rerender(chart(600));
    expect(ticks()).toEqual(narrowTicks);
    expect(lines()).not.toEqual(narrow);
  });

  it('redraws a share bar whose counts changed in a new segment list', () => {
    const segments = (paused: number) => [
      { key: 'in_call', label: 'Conversando', count: 3, color: 'blue' },
      { key: 'paused', label: 'Em pausa', count: paused, color: 'orange' },
    ];
    const { container, rerender } = render(<ShareBar segments={segments(1)} title="Vendas" />);
    rerender(<ShareBar segments={segments(2)} title="Vendas" />);
    const parts = container.querySelectorAll<HTMLElement>('[data-segment]');
    expect(Array.from(parts, (p) => p.style.flexGrow)).toEqual(['3', '2']);
    expect(screen.getByRole('img')).toHaveAccessibleName('Conversando 3, Em pausa 2');
  });

  it('gives a share bar segment whose count stays its new share and rounded ends', () => {
    const segments = (available: number, paused: number) => [
      { key: 'available', label: 'Disponível', count: available, color: 'green' },
      { key: 'in_call', label: 'Conversando', count: 3, color: 'blue' },
      { key: 'paused', label: 'Em pausa', count: paused, color: 'orange' },
    ];
    const { container, rerender } = render(<ShareBar segments={segments(1, 0)} title="Vendas" />);
    const part = (key: string) => container.querySelector<HTMLElement>(`[data-segment="${key}"]`)!;
    expect(part('in_call').className).not.toMatch(/rounded-l/);
    expect(part('in_call').className).toMatch(/rounded-r/);
    rerender(<ShareBar segments={segments(0, 1)} title="Vendas" />);
    expect(part('in_call').className).toMatch(/rounded-l/);
    expect(part('in_call').className).not.toMatch(/rounded-r/);
    rerender(<ShareBar segments={segments(0, 5)} title="Vendas" />);
    fireEvent.pointerMove(part('in_call'), { clientX: 5, clientY: 5 });
    expect(useChartTooltipStore.getState().tip).toMatchObject({
      rows: [{ label: 'Conversando', value: '3' }],
      foot: '38% dos agentes',
    });
  });
});

describe('charts in a small card', () => {
  const rows = ['Suporte', 'Vendas', 'Retenção'].map((label, i) => ({ label, values: [i + 1, 1] }));
  const cats = ['até 15s', '15s a 30s', '30s a 1min', '1min a 2min', 'mais de 2min'].map((l) => cat(l, 3, 1));
  it.each([
    ['bar chart', () => <HBarChart rows={rows} series={TWO} width={150} height={120} fmt={fmt} />],
    ['column chart', () => <ColumnChart cats={cats} series={TWO} width={180} height={120} fmt={fmt} />],
    ['line chart', () => <LineChart cats={cats} series={TWO} width={180} height={120} fmt={fmt} />],
  ])('%s: never wider than its box, legend and labels inside it, bars with length', (_, chart) => {
    const { container } = render(chart());
    const svg = container.querySelector('svg')!;
    const width = Number(svg.getAttribute('width'));
    expect(width).toBeLessThanOrEqual(180);
    expect(Number(svg.getAttribute('height'))).toBeGreaterThan(0);
    // A line or column chart keeps to the height it is given (a pane over a table's header, for one); only
    // the bar chart grows with its rows, and its pane scrolls.
    if (!svg.querySelector('[data-row]')) expect(Number(svg.getAttribute('height'))).toBeLessThanOrEqual(120);
    // Legend entries: a text at x with about 0.56 em a character must end inside the chart.
    for (const t of svg.querySelectorAll('text')) {
      const x = Number(t.getAttribute('x'));
      const size = Number(t.getAttribute('font-size'));
      const anchor = t.getAttribute('text-anchor');
      const text = t.childNodes[t.childNodes.length - 1]?.textContent ?? '';
      const length = text.length * 0.56 * size;
      const right = anchor === 'middle' ? x + length / 2 : anchor === 'end' ? x : x + length;
      if (anchor !== 'end') expect(right, text).toBeLessThanOrEqual(width + 1);
    }
    // A cut legend label keeps its whole text as a tooltip.
    for (const title of svg.querySelectorAll('text > title'))
      expect(['Atendidas', 'Perdidas']).toContain(title.textContent);
    const bars = [...svg.querySelectorAll('[data-row] path, [data-slot] path')];
    for (const bar of bars) expect(bar.getAttribute('d')).toMatch(/H/);
  });

  it('labels the wait bands far enough apart that none runs into the next', () => {
    const { container } = render(<ColumnChart cats={cats} series={TWO} width={240} height={160} fmt={fmt} />);
    const xs = Array.from(container.querySelectorAll('[data-slot] text'), (t) => ({
      x: Number(t.getAttribute('x')),
      half: ((t.textContent ?? '').length * 0.56 * 11) / 2,
    }));
    expect(xs.length).toBeGreaterThan(1);
    for (let i = 1; i < xs.length; i++)
      expect(xs[i].x - xs[i].half).toBeGreaterThan(xs[i - 1].x + xs[i - 1].half);
  });
});
