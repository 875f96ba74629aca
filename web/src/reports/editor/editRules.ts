// The editor's decisions as pure functions over a draft: what a type switch keeps, which chart kinds and
// metrics are offered, how the hour and weekday windows are written, and the check before a run or a save.
// The form and the page share them, so the two can never disagree on what a draft may hold.
import { WEEK_ORDER } from '../../supervisor/data/formatters';
import type { OptionList } from '../../supervisor/data/labels';
import {
  chartableFields,
  defaultFields,
  defaultSortDir,
  fieldsForRows,
  findField,
  isPerDayRows,
  normalizeChart,
  normalizeFields,
  normalizeSort,
  sortableColumns,
  type ReportDefinition,
} from '../model/definition';
import type { ReportCatalog } from '../model/catalog';
import { PREVIEW_KEY, type ReportResult } from '../run/run';
import { CHART_KIND_OPTIONS, FIELD_KIND_NOUNS } from '../model/labels';
import {
  ROWS_BY_OPTIONS,
  defaultRowsBy,
  hasMetricChart,
  isDetailRows,
  surveyRowKind,
  type ReportField,
  type ReportType,
  type RowsBy,
} from '../model/types';

/** One edit: it changes the working copy it is given, in place. */
export type EditStep = (draft: ReportDefinition) => void;

const OWN_SOURCES: ReportType[] = ['tandu', 'chats', 'bots', 'surveys'];

export function changeReportType(d: ReportDefinition, type: ReportType): void {
  const old = d.type;
  if (OWN_SOURCES.includes(type) || OWN_SOURCES.includes(old)) {
    d.queues = [];
    d.agents = [];
  }
  if (type !== 'tandu') {
    d.ringGroups = [];
    d.extensions = [];
    d.directions = [];
  }
  // Survey channels and queue choices are not the chat ones, so nothing crosses that border.
  if (type !== old && (type === 'surveys' || old === 'surveys')) {
    d.chatQueues = [];
    d.channels = [];
  }
  if (type !== 'chats' && type !== 'surveys') d.chatQueues = [];
  if (type !== 'bots') d.bots = [];
  if (type !== 'chats' && type !== 'bots' && type !== 'surveys') d.channels = [];
  if (type !== 'surveys') {
    d.questions = [];
    d.surveys = [];
  }
  d.type = type;
  d.rowsBy = defaultRowsBy(type);
  d.fields = defaultFields(type, d.rowsBy);
  d.chart = { kind: 'none', metrics: [] };
  d.sort = [];
  if (type === 'queues') d.agents = [];
  if (type !== 'calls') d.results = [];
  if (type !== 'pauses') d.reasons = [];
}

export function changeRowsBy(d: ReportDefinition, rowsBy: RowsBy): void {
  // Survey rows of another kind share almost no columns; keeping the few that match would read as a bug.
  if (d.type === 'surveys' && surveyRowKind(d.rowsBy) !== surveyRowKind(rowsBy)) d.fields = [];
  d.rowsBy = rowsBy;
  normalizeFields(d);
  normalizeChart(d);
  normalizeSort(d);
}

export function toggleField(d: ReportDefinition, key: string): void {
  d.fields = d.fields.includes(key) ? d.fields.filter((k) => k !== key) : [...d.fields, key];
  normalizeChart(d);
  normalizeSort(d);
}

export function removeField(d: ReportDefinition, key: string): void {
  d.fields = d.fields.filter((k) => k !== key);
  normalizeChart(d);
  normalizeSort(d);
}

/** Adds the missing inputs of a formula just before its field when that is shown, else at the end. */
export function addFieldsBefore(d: ReportDefinition, keys: string[], before: string): void {
  const at = d.fields.indexOf(before);
  const fresh = keys.filter((k) => !d.fields.includes(k));
  d.fields = at >= 0 ? [...d.fields.slice(0, at), ...fresh, ...d.fields.slice(at)] : [...d.fields, ...fresh];
  normalizeChart(d);
  normalizeSort(d);
}

export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const out = list.slice();
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

export function joinLabels(labels: readonly string[]): string {
  if (labels.length <= 1) return labels[0] ?? '';
  return `${labels.slice(0, -1).join(', ')} e ${labels[labels.length - 1]}`;
}

/** The fields the column list offers: catalogue order, survey fields only where surveys are on or chosen. */
export function availableFields(
  cat: ReportCatalog,
  d: ReportDefinition,
  surveysEnabled: boolean,
): ReportField[] {
  return fieldsForRows(cat, d.type, d.rowsBy).filter(
    (f) => !f.surveys || surveysEnabled || d.fields.includes(f.key),
  );
}

/** The formula inputs a field's help box can offer to add: not chosen, offered for these rows. */
export function missingInputs(
  deps: readonly string[],
  d: ReportDefinition,
  available: ReportField[],
): string[] {
  const offered = new Set(available.map((f) => f.key));
  return deps.filter((k) => !d.fields.includes(k) && offered.has(k));
}

export function fieldLabel(cat: ReportCatalog, d: ReportDefinition, key: string): string {
  return findField(cat, d.type, key, d.rowsBy)?.label ?? key;
}

// Sort criteria

export function sortOptionsFor(cat: ReportCatalog, d: ReportDefinition, index: number): OptionList {
  const all = sortableColumns(cat, d);
  const used = new Set(d.sort.map((c) => c.key));
  const own = d.sort[index]?.key;
  const options: OptionList = all.filter(([k]) => k === own || !used.has(k));
  return index === 0 ? [['', 'Ordem padrão'], ...options] : options;
}

export function setSortKey(cat: ReportCatalog, d: ReportDefinition, index: number, key: string): void {
  if (key === '') {
    d.sort = [];
    return;
  }
  const criterion = { key, dir: defaultSortDir(cat, d.type, key) };
  if (index >= d.sort.length) d.sort = [criterion];
  else d.sort = d.sort.map((c, i) => (i === index ? criterion : c));
}

/** The first sort option no criterion uses, or none: "Adicionar critério" is offered only with one. */
export function nextSortOption(cat: ReportCatalog, d: ReportDefinition): string | null {
  if (d.sort.length === 0 || d.sort.length >= 3) return null;
  const used = new Set(d.sort.map((c) => c.key));
  const free = sortableColumns(cat, d).find(([k]) => !used.has(k));
  return free ? free[0] : null;
}

// Chart

export function chartKindOptions(d: ReportDefinition): OptionList {
  const chartless =
    d.type === 'wfm_blocked_calls' || (OWN_SOURCES.includes(d.type) && isDetailRows(d.type, d.rowsBy));
  if (chartless) return CHART_KIND_OPTIONS.summary.slice(0, 1);
  if (d.type === 'calls') return CHART_KIND_OPTIONS.calls;
  if (d.type === 'pauses') return CHART_KIND_OPTIONS.pauses;
  if (!hasMetricChart(d.type)) return CHART_KIND_OPTIONS.summary.slice(0, 1);
  const summary = CHART_KIND_OPTIONS.summary;
  return isPerDayRows(d) ? summary.filter(([k]) => k !== 'bars') : summary;
}

export function setChartKind(d: ReportDefinition, kind: string): void {
  d.chart = { kind, metrics: kind === 'none' ? [] : d.chart.metrics };
  normalizeChart(d);
}

export interface MetricButton {
  key: string;
  label: string;
  noun: string;
  on: boolean;
  disabled: boolean;
  title?: string;
}

export const MAX_CHART_METRICS = 5;

export function chartUnit(cat: ReportCatalog, d: ReportDefinition): string | null {
  const first = d.chart.metrics[0];
  return first === undefined ? null : (findField(cat, d.type, first, d.rowsBy)?.kind ?? null);
}

export function metricButtons(cat: ReportCatalog, d: ReportDefinition): MetricButton[] {
  const perDay = isPerDayRows(d);
  const unit = chartUnit(cat, d);
  const full = d.chart.metrics.length >= MAX_CHART_METRICS;
  return chartableFields(cat, d).map((key) => {
    const f = findField(cat, d.type, key, d.rowsBy) as ReportField;
    const on = d.chart.metrics.includes(key);
    const otherUnit = !perDay && !on && unit !== null && f.kind !== unit;
    return {
      key,
      label: f.label,
      noun: FIELD_KIND_NOUNS[f.kind] ?? '',
      on,
      disabled: !perDay && !on && (full || otherUnit),
      title: otherUnit ? `O gráfico já mostra ${FIELD_KIND_NOUNS[unit] ?? unit}` : undefined,
    };
  });
}

export function pickMetric(d: ReportDefinition, key: string): void {
  if (isPerDayRows(d)) d.chart.metrics = [key];
  else if (d.chart.metrics.includes(key)) d.chart.metrics = d.chart.metrics.filter((k) => k !== key);
  else d.chart.metrics = [...d.chart.metrics, key];
}

// Hour and weekday windows

export const DEFAULT_HOURS = { from: 8, to: 18 };

export function setHourFrom(d: ReportDefinition, h: number): void {
  const to = d.hours?.to ?? DEFAULT_HOURS.to;
  d.hours = { from: h, to: Math.max(to, h + 1) };
}

export function setHourTo(d: ReportDefinition, h: number): void {
  const from = d.hours?.from ?? DEFAULT_HOURS.from;
  d.hours = { from: Math.min(from, h - 1), to: h };
}

/** Weekday numbers as chips hand them over, stored Monday first. */
export function weekdaysFromChips(values: readonly string[]): number[] {
  const chosen = new Set(values.map(Number));
  return WEEK_ORDER.filter((day) => chosen.has(day));
}

// The check before a preview or a save

export interface DraftCheckInput {
  draft: ReportDefinition;
  forSave: boolean;
  isNew: boolean;
  saved: readonly Pick<ReportDefinition, 'id' | 'name'>[];
}

function sameName(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

export function checkDraft({ draft, forSave, isNew, saved }: DraftCheckInput): string {
  if (draft.fields.length === 0) return 'Escolha ao menos uma coluna.';
  if (hasMetricChart(draft.type) && draft.chart.kind !== 'none' && draft.chart.metrics.length === 0) {
    return 'Escolha o que o gráfico mostra, ou deixe sem gráfico.';
  }
  if (!forSave) return '';
  if (draft.name.trim() === '') return 'Dê um nome ao relatório para salvar.';
  if (saved.some((r) => (isNew || r.id !== draft.id) && sameName(r.name, draft.name))) {
    return 'Já existe um relatório com esse nome.';
  }
  return '';
}

export function rowsByOptions(type: ReportType): OptionList {
  return ROWS_BY_OPTIONS[type];
}

/**
 * The kept result the help boxes take their worked examples from: the edited report's own, then the
 * preview's, then any other, the first whose report has the draft's type and rows-by.
 */
export function editorExample(
  results: Readonly<Record<string, ReportResult>>,
  editedKey: string | null,
  draft: Pick<ReportDefinition, 'type' | 'rowsBy'>,
): ReportResult | null {
  const fits = (r: ReportResult | undefined): r is ReportResult =>
    !!r && r.report.type === draft.type && r.report.rowsBy === draft.rowsBy;
  const first = [editedKey, PREVIEW_KEY].filter((k): k is string => k !== null);
  for (const key of first) if (fits(results[key])) return results[key];
  for (const [key, r] of Object.entries(results)) if (!first.includes(key) && fits(r)) return r;
  return null;
}
