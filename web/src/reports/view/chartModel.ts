// What a result's chart shows: kind, unit, title, categories and series, built from the report's chart
// choice. Pure: the card, the chart components and the exports all start from this description.
import {
  datePart,
  formatCount,
  formatDayWeekday,
  formatDecimal1,
  formatDurationOrDash,
  formatPercent,
  formatScore,
  formatSigned,
  hourOf,
  pad2,
} from '../../supervisor/data/formatters';
import type { ReportCatalog } from '../model/catalog';
import { findField } from '../model/definition';
import { CALL_RESULT_OPTIONS } from '../model/labels';
import { ROW_KEY_NOUNS, rowKeyShortText, rowKeyText, type ReportField, type RowKey } from '../model/types';
import { resultKeyColumns, type ReportResult } from '../run/run';

export const CHART_SERIES_COLORS = [
  'var(--viz-s1)',
  'var(--viz-s2)',
  'var(--viz-s3)',
  'var(--viz-s4)',
  'var(--viz-s5)',
  'var(--viz-s6)',
];

export interface ReportChartSeries {
  label: string;
  color: string;
  values: number[];
}

export interface ChartModel {
  kind: 'lines' | 'columns' | 'bars';
  unit: string;
  title: string;
  categories: string[];
  series: ReportChartSeries[];
  total?: boolean;
}

export interface AxisScale {
  bottom: number;
  top: number;
  ticks: number[];
}

const DUR_LADDER = [
  5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 28800, 43200, 86400, 172800, 345600,
];

export function niceStep(value: number, unit: string): number {
  if (unit === 'dur') {
    const step = DUR_LADDER.find((s) => s >= value);
    return step ?? Math.ceil(value / 86400) * 86400;
  }
  if (!(value > 0)) return 1;
  const p = 10 ** Math.floor(Math.log10(value));
  const r = value / p;
  const step = r <= 1 ? p : r <= 2 ? 2 * p : r <= 5 ? 5 * p : 10 * p;
  return unit === 'int' ? Math.max(1, step) : step;
}

export function chartScale(largest: number, unit: string): AxisScale {
  if (unit === 'score') return { bottom: 0, top: 5, ticks: [0, 1, 2, 3, 4, 5] };
  if (unit === 'score10') return { bottom: 0, top: 10, ticks: [0, 2, 4, 6, 8, 10] };
  if (unit === 'nps') return { bottom: -100, top: 100, ticks: [-100, -50, 0, 50, 100] };
  const m = Number.isFinite(largest) && largest > 0 ? largest : 1;
  const step = niceStep(m / 4, unit);
  const top = Math.max(step, Math.ceil(m / step) * step);
  const ticks: number[] = [];
  for (let t = 0; t <= top + 1e-9; t += step) ticks.push(t);
  return { bottom: 0, top, ticks };
}

export function formatChartValue(value: number, unit: string): string {
  switch (unit) {
    case 'dur':
      return formatDurationOrDash(value);
    case 'pct':
      return formatPercent(value);
    case 'score':
      return formatDecimal1(value);
    case 'score10':
      return formatScore(value);
    case 'nps':
      return formatSigned(value);
    default:
      return formatCount(value);
  }
}

export function hasChartData(model: ChartModel | null | undefined): boolean {
  if (!model || model.categories.length === 0) return false;
  return model.series.some((s) =>
    s.values.some((v) => Number.isFinite(v) && (model.unit === 'nps' || v > 0)),
  );
}

/** "a, b e c": the last ", " that no further comma follows becomes " e ". */
function joinTitle(labels: string[]): string {
  const text = labels.join(', ');
  const at = text.lastIndexOf(', ');
  return at < 0 || text.indexOf(',', at + 2) >= 0 ? text : `${text.slice(0, at)} e ${text.slice(at + 2)}`;
}

/** The hour of a date-time text, or NaN when its two hour characters are not digits. */
function hourOfStamp(text: string): number {
  const hh = text.slice(11, 13);
  return /^\d\d$/.test(hh) ? hourOf(text) : NaN;
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : NaN);

function pausesChart(result: ReportResult, kind: string): ChartModel {
  const pauses = Array.isArray(result.data.pauses) ? result.data.pauses : [];
  if (kind === 'by_day') {
    const days = Array.isArray(result.data.days) ? result.data.days : [];
    const values = days.map((d) =>
      pauses.reduce((a, p) => a + (p.day === d ? num(p.duration_sec) || 0 : 0), 0),
    );
    return {
      kind: 'lines',
      unit: 'dur',
      title: 'Tempo em pausa por dia',
      categories: days.map((d) => formatDayWeekday(d)),
      series: [{ label: 'Tempo em pausa', color: CHART_SERIES_COLORS[0], values }],
    };
  }
  const byAgent = kind === 'by_agent';
  const sums = new Map<string, number>();
  for (const p of pauses) {
    const key = byAgent ? p.agent_name || `Agente ${p.agent_number ?? ''}` : (p.reason ?? '');
    sums.set(key, (sums.get(key) ?? 0) + (num(p.duration_sec) || 0));
  }
  // Map keeps first-seen order, and the sort is stable: equal sums stay in that order.
  const entries = [...sums.entries()].sort((a, b) => b[1] - a[1]);
  return {
    kind: 'bars',
    unit: 'dur',
    title: `Tempo em pausa por ${byAgent ? 'agente' : 'motivo'}`,
    categories: entries.map(([k]) => k),
    series: [{ label: 'Tempo em pausa', color: CHART_SERIES_COLORS[0], values: entries.map(([, v]) => v) }],
  };
}

function callsChart(result: ReportResult, kind: string): ChartModel {
  const rows = Array.isArray(result.data.rows) ? result.data.rows : [];
  const byDay = kind === 'by_day';
  let keys: (string | number)[];
  if (byDay) {
    keys = Array.isArray(result.data.days) ? [...result.data.days] : [];
  } else {
    const hours = rows
      .map((r) => (typeof r.entered_at === 'string' ? hourOfStamp(r.entered_at) : NaN))
      .filter((h) => Number.isFinite(h));
    const window = result.report.hours;
    const first = window ? window.from : hours.length ? Math.min(...hours) : 0;
    const last = window ? window.to - 1 : hours.length ? Math.max(...hours) : -1;
    keys = [];
    for (let h = first; h <= last; h++) keys.push(h);
  }
  const index = new Map(keys.map((k, i) => [String(k), i]));
  const series = CALL_RESULT_OPTIONS.map(([code, label], i) => ({
    code,
    label,
    color: CHART_SERIES_COLORS[i],
    values: keys.map(() => 0),
  }));
  for (const row of rows) {
    if (typeof row.entered_at !== 'string') continue;
    const cat = byDay ? datePart(row.entered_at) : String(hourOfStamp(row.entered_at));
    const at = index.get(cat);
    const s = series.find((x) => x.code === row.result);
    if (at === undefined || !s) continue;
    s.values[at] += 1;
  }
  return {
    kind: 'lines',
    unit: 'int',
    total: true,
    title: `Chamadas ${byDay ? 'por dia' : 'por hora'}, por resultado`,
    categories: keys.map((k) => (byDay ? formatDayWeekday(String(k)) : `${pad2(Number(k))}h`)),
    series: series
      .filter((s) => s.values.some((v) => v > 0))
      .map(({ label, color, values }) => ({ label, color, values })),
  };
}

export function buildChartModel(catalog: ReportCatalog, result: ReportResult): ChartModel | null {
  const report = result.report;
  const chart = report.chart;
  if (!chart || chart.kind === 'none') return null;
  if (report.type === 'pauses') return pausesChart(result, chart.kind);
  if (report.type === 'calls') return callsChart(result, chart.kind);

  const metrics = chart.metrics
    .map((k) => findField(catalog, report.type, k, report.rowsBy))
    .filter((f): f is ReportField => !!f && f.kind !== 'text' && f.kind !== 'stamp');
  if (metrics.length === 0) return null;
  const unit = metrics[0].kind;
  const kind: ChartModel['kind'] = chart.kind === 'lines' || chart.kind === 'bars' ? chart.kind : 'columns';
  const keys = resultKeyColumns(result);
  const useShort =
    metrics.length > 1 &&
    metrics.every((m) => m.cat === metrics[0].cat) &&
    metrics.every((m) => m.short !== m.label);
  const labelOf = (f: ReportField) => (useShort ? f.short : f.label);
  const rows = Array.isArray(result.data.rows) ? result.data.rows : [];

  if (keys.length === 2 && keys[1][0] === 'day') {
    const metric = metrics[0];
    const first = keys[0][0];
    const entityOf = (r: Record<string, unknown>) => {
      const v = first === 'queue' ? r.queue_number : r.agent_number;
      return v == null ? '' : String(v);
    };
    const entities: string[] = [];
    const firstRow = new Map<string, Record<string, unknown>>();
    for (const r of rows) {
      const e = entityOf(r);
      if (!firstRow.has(e)) {
        firstRow.set(e, r);
        entities.push(e);
      }
    }
    const days = [
      ...new Set(rows.map((r) => (typeof r.day === 'string' ? r.day : '')).filter((d) => d)),
    ].sort();
    const series = entities.map((e, i) => ({
      label: rowKeyText(first, firstRow.get(e) ?? {}),
      color: CHART_SERIES_COLORS[i % 6],
      values: days.map((d) => {
        const row = rows.find((r) => entityOf(r) === e && r.day === d);
        return row ? num(row[metric.key]) : NaN;
      }),
    }));
    return {
      kind: chart.kind === 'bars' ? 'columns' : kind,
      unit,
      title: `${metric.label} por ${ROW_KEY_NOUNS[first]}, dia a dia`,
      categories: days.map((d) => formatDayWeekday(d)),
      series,
    };
  }

  let ordered = rows.map((r) => r);
  if (kind === 'bars') {
    const v = (r: Record<string, unknown>) => num(r[metrics[0].key]) || 0;
    ordered = ordered
      .map((r, i) => ({ r, i }))
      .sort((a, b) => v(b.r) - v(a.r) || a.i - b.i)
      .map((x) => x.r);
  }
  const title = `${useShort ? metrics[0].cat : joinTitle(metrics.map((m) => m.label))} por ${keys
    .map(([k]) => ROW_KEY_NOUNS[k as RowKey])
    .join(' e ')}`;
  return {
    kind,
    unit,
    title,
    categories: ordered.map((r) => keys.map(([k]) => rowKeyShortText(k, r)).join(' · ')),
    series: metrics.map((m, i) => ({
      label: labelOf(m),
      color: CHART_SERIES_COLORS[i],
      values: ordered.map((r) => num(r[m.key])),
    })),
  };
}
