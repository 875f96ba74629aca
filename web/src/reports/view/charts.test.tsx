import { render } from '@testing-library/react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import { DEFAULT_CATALOG } from '../model/catalog';
import { makePreset, type ReportDefinition } from '../model/definition';
import type { ResultRow } from '../model/types';
import type { PauseRecord, ReportResult } from '../run/run';
import { ColumnLineChart, HorizontalBarChart } from './ReportChart';
import {
  buildChartModel,
  chartScale,
  formatChartValue,
  hasChartData,
  niceStep,
  type ChartModel,
} from './chartModel';

inTimeZone('America/Sao_Paulo');

function result(
  report: Partial<ReportDefinition>,
  rows: ResultRow[],
  extra: { days?: string[]; pauses?: PauseRecord[] } = {},
): ReportResult {
  return {
    report: makePreset(report),
    data: { rows, days: extra.days ?? [], pauses: extra.pauses, totals: null },
    range: { start: '', end: '', label: '' },
    ranAt: new Date(),
  };
}

describe('scales', () => {
  it.each([
    [37, 'int', [0, 10, 20, 30, 40]],
    [1234, 'int', [0, 500, 1000, 1500]],
    [3, 'int', [0, 1, 2, 3]],
    [1, 'int', [0, 1]],
    [0, 'int', [0, 1]],
    [45, 'dur', [0, 15, 30, 45]],
    [5000, 'dur', [0, 1800, 3600, 5400]],
    [200000, 'dur', [0, 86400, 172800, 259200]],
    [86, 'pct', [0, 50, 100]],
    [3.2, 'score', [0, 1, 2, 3, 4, 5]],
    [7, 'score10', [0, 2, 4, 6, 8, 10]],
    [12, 'nps', [-100, -50, 0, 50, 100]],
  ])('%s %s', (largest, unit, ticks) => {
    const scale = chartScale(largest, unit);
    expect(scale.ticks).toEqual(ticks);
    expect(scale.bottom).toBe(unit === 'nps' ? -100 : 0);
  });

  it('steps and value texts', () => {
    expect([niceStep(0, 'pct'), niceStep(0.3, 'int'), niceStep(0.3, 'pct'), niceStep(400000, 'dur')]).toEqual(
      [1, 1, 0.5, 432000],
    );
    expect([formatChartValue(-12, 'nps'), formatChartValue(90, 'dur'), formatChartValue(NaN, 'int')]).toEqual(
      ['−12', '00:01:30', '—'],
    );
  });
});

describe('buildChartModel', () => {
  it('counts calls by hour inside the window, keeping hours without calls', () => {
    const rows = [
      { entered_at: '2025-05-05T09:10:00', result: 'answered' },
      { entered_at: '2025-05-05T09:40:00', result: 'abandoned' },
      { entered_at: '2025-05-05T15:00:00', result: 'answered' },
      { entered_at: '2025-05-05T19:00:00', result: 'answered' },
      { entered_at: 'x', result: 'answered' },
    ];
    const model = buildChartModel(
      DEFAULT_CATALOG,
      result(
        { type: 'calls', rowsBy: '', hours: { from: 8, to: 18 }, chart: { kind: 'by_hour', metrics: [] } },
        rows,
      ),
    )!;
    expect(model.categories).toEqual(['08h', '09h', '10h', '11h', '12h', '13h', '14h', '15h', '16h', '17h']);
    expect(model.series.map((s) => s.label)).toEqual(['Atendidas', 'Abandonadas']);
    expect(model.series[0].values.slice(0, 2)).toEqual([0, 1]);
    expect(model).toMatchObject({
      kind: 'lines',
      unit: 'int',
      total: true,
      title: 'Chamadas por hora, por resultado',
    });
    const open = buildChartModel(
      DEFAULT_CATALOG,
      result({ type: 'calls', rowsBy: '', chart: { kind: 'by_hour', metrics: [] } }, rows),
    )!;
    expect(open.categories[0]).toBe('09h');
    expect(open.categories[open.categories.length - 1]).toBe('19h');
  });

  it('sums pauses by agent, named or numbered, keeping first-seen order on ties', () => {
    const pauses = [
      { agent_number: '1', agent_name: 'Bia', reason: 'Café', day: '2025-05-05', duration_sec: 60 },
      { agent_number: '2', agent_name: '', reason: 'Café', day: '2025-05-05', duration_sec: 60 },
      { agent_number: '3', agent_name: 'Caio', reason: 'Almoço', day: '2025-05-05', duration_sec: 300 },
    ];
    const model = buildChartModel(
      DEFAULT_CATALOG,
      result({ type: 'pauses', rowsBy: 'agent', chart: { kind: 'by_agent', metrics: [] } }, [], { pauses }),
    )!;
    expect(model.categories).toEqual(['Caio', 'Bia', 'Agente 2']);
    expect(model.title).toBe('Tempo em pausa por agente');
  });

  it('pivots per-day rows into one series per entity, with gaps and colours repeating after six', () => {
    const rows: ResultRow[] = [];
    for (let a = 1; a <= 7; a++) {
      for (const day of ['2025-05-06', '2025-05-05']) {
        if (a === 2 && day === '2025-05-06') continue;
        rows.push({ agent: `Agente ${a}`, agent_number: String(a), day, answered: a * 10 });
      }
    }
    const model = buildChartModel(
      DEFAULT_CATALOG,
      result(
        {
          type: 'agents',
          rowsBy: 'agent_day',
          fields: ['answered', 'tma'],
          chart: { kind: 'bars', metrics: ['answered', 'tma'] },
        },
        rows,
      ),
    )!;
    expect(model.kind).toBe('columns');
    expect(model.categories).toEqual(['05/05 seg', '06/05 ter']);
    expect(model.series).toHaveLength(7);
    expect(model.series[1].values[1]).toBeNaN();
    expect(model.series[6].color).toBe(model.series[0].color);
    expect(model.title).toBe('Atendidas por agente, dia a dia');
  });

  it('orders bars by the first metric and joins titles with " e "', () => {
    const rows = [
      { queue: 'A', received: 5, answered: 1, abandoned: 1 },
      { queue: 'B', received: 9, answered: 3, abandoned: 2 },
      { queue: 'C', answered: 2, abandoned: 0 },
    ];
    const bars = buildChartModel(
      DEFAULT_CATALOG,
      result(
        {
          fields: ['received', 'answered', 'tme'],
          chart: { kind: 'bars', metrics: ['received', 'answered', 'tme'] },
        },
        rows,
      ),
    )!;
    expect(bars.categories).toEqual(['B', 'A', 'C']);
    expect(bars.title).toBe('Recebidas, Atendidas e TME por fila');
    const short = buildChartModel(
      DEFAULT_CATALOG,
      result(
        {
          type: 'agents',
          rowsBy: 'agent',
          fields: ['direct_in', 'direct_out'],
          chart: { kind: 'columns', metrics: ['direct_in', 'direct_out'] },
        },
        [{ agent: 'Ana', direct_in: 1, direct_out: 2 }],
      ),
    )!;
    expect(short.title).toBe('Chamadas diretas por agente');
    expect(short.series.map((s) => s.label)).toEqual(['Recebidas', 'Realizadas']);
  });

  it('has data only with a value above 0, or any finite NPS', () => {
    const model = (unit: string, values: number[]): ChartModel => ({
      kind: 'columns',
      unit,
      title: '',
      categories: ['a'],
      series: [{ label: '', color: '', values }],
    });
    expect(hasChartData(model('int', [0]))).toBe(false);
    expect(hasChartData(model('nps', [0]))).toBe(true);
    expect(hasChartData(model('int', [NaN, 2]))).toBe(true);
    expect(hasChartData(null)).toBe(false);
  });
});

describe('drawn charts', () => {
  const barsOf = (svg: string) => [...svg.matchAll(/<path d="([^"]+)" fill="url\(#([^)]+)\)"/g)];

  it('draws a negative NPS bar left of zero from the second gradient set', () => {
    const model: ChartModel = {
      kind: 'bars',
      unit: 'nps',
      title: 'NPS',
      categories: ['Vendas', 'Suporte'],
      series: [{ label: 'NPS', color: 'var(--viz-s1)', values: [40, -30] }],
    };
    const svg = renderToStaticMarkup(<HorizontalBarChart model={model} W={800} />);
    const bars = barsOf(svg);
    expect(bars).toHaveLength(2);
    // Zero sits at the middle of the plot: L 170 + 8, plot width 800 − 178 − 46 = 576.
    const zero = 178 + 576 / 2;
    const startX = (d: string) => Number(/^M([\d.]+)/.exec(d)![1]);
    expect(startX(bars[0][1])).toBeCloseTo(zero, 0);
    expect(startX(bars[1][1])).toBeGreaterThan(zero - 1);
    expect(bars[1][2]).toMatch(/n-b0$/);
    expect(svg).toContain('−30');
  });

  it('cuts long bar labels and thins column labels to fit', () => {
    const long = 'Atendimento Geral Noturno X';
    const bar = renderToStaticMarkup(
      <HorizontalBarChart
        model={{
          kind: 'bars',
          unit: 'int',
          title: '',
          categories: [long, 'x'.repeat(26)],
          series: [{ label: '', color: 'c', values: [1, 2] }],
        }}
        W={800}
      />,
    );
    expect(bar).toContain(`${long.slice(0, 25)}…`);
    expect(bar).toContain('x'.repeat(26));
    const cats = Array.from({ length: 30 }, (_, i) => `${String(i + 1).padStart(2, '0')}/05 seg`);
    const cols = renderToStaticMarkup(
      <ColumnLineChart
        model={{
          kind: 'columns',
          unit: 'int',
          title: '',
          categories: cats,
          series: [{ label: '', color: 'c', values: cats.map(() => 1) }],
        }}
        W={800}
      />,
    );
    const shown = cats.filter((c) => cols.includes(`>${c}</text>`));
    expect(shown).toEqual(cats.filter((_, i) => i % 3 === 0));
  });

  it('dots every point up to 40 categories, and past that only the hovered one', () => {
    const model = (n: number): ChartModel => ({
      kind: 'lines',
      unit: 'int',
      title: '',
      categories: Array.from({ length: n }, (_, i) => `c${i}`),
      series: [{ label: '', color: 'c', values: Array.from({ length: n }, () => 3) }],
    });
    expect(
      (renderToStaticMarkup(<ColumnLineChart model={model(40)} W={900} />).match(/<circle/g) ?? []).length,
    ).toBe(40);
    const { container } = render(<ColumnLineChart model={model(41)} W={900} />);
    expect(container.querySelectorAll('circle')).toHaveLength(0);
  });
});
