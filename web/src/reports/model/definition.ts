// A report definition in memory and in its stored JSON form. Every read and every edit goes through the
// normalisations here, so a definition never names a column its type and rows-by cannot show.
import { CHAT_CHANNEL_OPTIONS } from '../../supervisor/data/labels';
import { DEFAULT_CATALOG, type ReportCatalog } from './catalog';
import { CALL_DIRECTION_OPTIONS, CHART_KIND_OPTIONS, PERIOD_OPTIONS, SURVEY_CHANNEL_OPTIONS } from './labels';
import {
  ROWS_BY_OPTIONS,
  defaultRowsBy,
  fieldValidFor,
  hasMetricChart,
  isDetailRows,
  isReportType,
  rowKeyColumns,
  surveyRowKind,
  type ReportField,
  type ReportType,
  type RowsBy,
} from './types';
import { isRecord } from '../../core/guard/shape';

export type PeriodKind =
  'today' | 'yesterday' | 'last7' | 'last_week' | 'last30' | 'this_month' | 'last_month' | 'custom';

export interface ReportPeriod {
  kind: PeriodKind;
  from?: string;
  to?: string;
}

export interface SortCriterion {
  key: string;
  dir: 1 | -1;
}

export interface ChartChoice {
  kind: string;
  metrics: string[];
}

export interface ReportDefinition {
  id: number;
  name: string;
  type: ReportType;
  rowsBy: RowsBy;
  fields: string[];
  period: ReportPeriod;
  hours: { from: number; to: number } | null;
  weekdays: number[];
  queues: string[];
  agents: string[];
  results: string[];
  reasons: string[];
  ringGroups: string[];
  extensions: string[];
  directions: string[];
  chatQueues: number[];
  channels: string[];
  bots: number[];
  questions: string[];
  surveys: number[];
  sort: SortCriterion[];
  chart: ChartChoice;
}

export interface LayoutField {
  key: string;
  cat: string;
  short: string;
  label: string;
  kind: string;
}

export interface StoredReportDefinition {
  layout?: { v: 1; fields: LayoutField[] };
  v: 1;
  type: ReportType;
  rowsBy: RowsBy;
  fields: string[];
  period: ReportPeriod;
  hours: { from: number; to: number } | null;
  weekdays: number[];
  queues: string[];
  agents: string[];
  results: string[];
  reasons: string[];
  ringGroups: string[];
  extensions: string[];
  directions: string[];
  chatQueues: number[];
  channels: string[];
  bots: number[];
  questions: string[];
  surveys: number[];
  sort: SortCriterion[];
  chart: ChartChoice;
}

export function fieldsForRows(catalog: ReportCatalog, type: ReportType, rowsBy: RowsBy): ReportField[] {
  return (catalog.fields[type] ?? []).filter((f) => fieldValidFor(type, rowsBy, f));
}

export function findField(
  catalog: ReportCatalog,
  type: ReportType,
  key: string,
  rowsBy?: RowsBy,
): ReportField | undefined {
  const all = catalog.fields[type] ?? [];
  if (rowsBy !== undefined) {
    const valid = all.find((f) => f.key === key && fieldValidFor(type, rowsBy, f));
    if (valid) return valid;
  }
  return all.find((f) => f.key === key);
}

const DEFAULT_FIELDS: Record<string, string[]> = {
  'queues:queue_agent': ['answered', 'tme', 'tma', 'talk_total'],
  queues: ['received', 'answered', 'abandoned', 'tme', 'tma', 'sl'],
  'agents:agent_queue': ['offered', 'answered', 'no_answer', 'answer_rate', 'tma'],
  agents: ['answered', 'no_answer', 'tma', 'talk_total', 'pauses', 'pause_sec'],
  calls: ['entered_at', 'queue', 'caller', 'result', 'agent', 'wait', 'talk'],
  'pauses:pause': ['day', 'agent', 'reason', 'start', 'end', 'duration'],
  pauses: ['count', 'total', 'avg', 'max'],
  'tandu:calls': [
    'started_at',
    'subject',
    'queue',
    'remote_number',
    'talk',
    'score',
    'mood',
    'checklist_failed',
    'alerts',
    'summary',
  ],
  tandu: [
    'analyzed',
    'avg_score',
    'satisfied_pct',
    'dissatisfied_pct',
    'checklist_ok_pct',
    'alerts',
    'talk_avg',
  ],
  'chats:sessions': [
    'queued_at',
    'channel',
    'customer',
    'queue',
    'agent',
    'outcome',
    'wait',
    'first_reply',
    'talk',
    'msgs',
    'closed_by',
    'close_reason',
  ],
  'chats:agent': [
    'answered',
    'offers',
    'offers_declined',
    'offers_timeout',
    'first_reply_after_answer_avg',
    'tma',
    'msgs_agent',
    'closed_by_agent',
  ],
  chats: ['received', 'answered', 'unanswered', 'answer_rate', 'tme', 'first_reply_avg', 'sl', 'tma'],
  'bots:sessions': [
    'started_at',
    'bot',
    'channel',
    'customer',
    'outcome',
    'bot_time',
    'msgs',
    'ai_turns',
    'ai_exit',
    'queue',
    'agent',
  ],
  bots: [
    'received',
    'resolved',
    'unanswered',
    'transferred',
    'resolved_rate',
    'bot_time_avg',
    'ai_sessions',
    'ai_not_found',
  ],
  'surveys:answers': [
    'asked_at',
    'channel',
    'queue',
    'agent',
    'customer',
    'question',
    'value_label',
    'class',
    'comment',
  ],
  'surveys:runs': [
    'ended_at',
    'channel',
    'queue',
    'agent',
    'customer',
    'survey_status',
    'survey_reason',
    'nps',
    'csat',
    'comment',
  ],
  'surveys:score': ['kind', 'count', 'pct', 'class'],
  'surveys:question': [
    'kind',
    'questions_asked',
    'questions_answered',
    'answer_rate',
    'avg',
    'nps_answers',
    'nps',
  ],
  'surveys:run': [
    'attendances',
    'offered',
    'response_rate',
    'nps_answers',
    'nps',
    'promoters_pct',
    'detractors_pct',
    'csat_avg',
  ],
  'adherence:agent_day': [
    'schedule',
    'login_planned',
    'login_actual',
    'login_late',
    'logout_actual',
    'logout_early',
    'adherence_pct',
    'breaks_missed',
    'overrun',
  ],
  adherence: [
    'days',
    'scheduled',
    'adherent',
    'adherence_pct',
    'late_logins',
    'early_logouts',
    'breaks_missed',
    'overrun',
    'unplanned',
  ],
  wfm_blocked_calls: [
    'at',
    'extension',
    'agent',
    'direction',
    'action',
    'counterpart',
    'schedule',
    'next_start',
  ],
};

export function defaultFields(type: ReportType, rowsBy: RowsBy): string[] {
  let key: string = type;
  if (type === 'surveys') key = `surveys:${surveyRowKind(rowsBy)}`;
  else if (type === 'chats' && (rowsBy === 'agent' || rowsBy === 'queue_agent')) key = 'chats:agent';
  else if (DEFAULT_FIELDS[`${type}:${rowsBy}`]) key = `${type}:${rowsBy}`;
  return [...(DEFAULT_FIELDS[key] ?? [])];
}

export function isPerDayRows(report: Pick<ReportDefinition, 'rowsBy'>): boolean {
  return report.rowsBy === 'queue_day' || report.rowsBy === 'agent_day';
}

export function chartableFields(catalog: ReportCatalog, report: ReportDefinition): string[] {
  return report.fields.filter((key) => {
    const f = findField(catalog, report.type, key, report.rowsBy);
    return !!f && f.kind !== 'text' && f.kind !== 'stamp';
  });
}

export function sortableColumns(catalog: ReportCatalog, report: ReportDefinition): [string, string][] {
  const out: [string, string][] = rowKeyColumns(report.type, report.rowsBy).map(([k, label]) => [k, label]);
  for (const key of report.fields) {
    const f = findField(catalog, report.type, key, report.rowsBy);
    if (f) out.push([key, f.label]);
  }
  return out;
}

export type SortKind = 'date' | 'hour' | 'text' | 'num';

export const SORT_DIRECTION_LABELS: Record<SortKind, [string, string]> = {
  date: ['Mais antigo primeiro', 'Mais recente primeiro'],
  hour: ['Mais cedo primeiro', 'Mais tarde primeiro'],
  text: ['A → Z', 'Z → A'],
  num: ['Menor primeiro', 'Maior primeiro'],
};

const HOUR_KEYS = ['hour', 'first_login', 'last_logout'];
const DATE_KEYS = [
  'day',
  'week',
  'month',
  'dayhour',
  'entered_at',
  'start',
  'end',
  'started_at',
  'queued_at',
  'ended_at',
  'asked_at',
  'answered_at',
  'alert_acknowledged_at',
];
const TEXT_KEYS = [
  'queue',
  'agent',
  'reason',
  'subject',
  'ring_group',
  'channel',
  'tag',
  'question',
  'survey',
];

export function sortKindOf(catalog: ReportCatalog, type: ReportType, key: string): SortKind {
  if (HOUR_KEYS.includes(key)) return 'hour';
  if (DATE_KEYS.includes(key)) return 'date';
  if (TEXT_KEYS.includes(key)) return 'text';
  if (type === 'surveys' && (key === 'score' || key === 'value_label')) return 'num';
  return findField(catalog, type, key)?.kind === 'text' ? 'text' : 'num';
}

export function defaultSortDir(catalog: ReportCatalog, type: ReportType, key: string): 1 | -1 {
  return sortKindOf(catalog, type, key) === 'num' ? -1 : 1;
}

export function normalizeFields(report: ReportDefinition): void {
  const valid = new Set(fieldsForRows(DEFAULT_CATALOG, report.type, report.rowsBy).map((f) => f.key));
  const kept = report.fields.filter((k) => valid.has(k));
  report.fields = kept.length > 0 ? kept : defaultFields(report.type, report.rowsBy);
}

const DETAIL_CHARTLESS: ReportType[] = ['tandu', 'chats', 'bots', 'surveys', 'wfm_blocked_calls'];

export function normalizeChart(report: ReportDefinition): void {
  const chart = report.chart;
  if (DETAIL_CHARTLESS.includes(report.type) && isDetailRows(report.type, report.rowsBy)) {
    report.chart = { kind: 'none', metrics: [] };
    return;
  }
  if (!hasMetricChart(report.type)) {
    const list =
      report.type === 'calls'
        ? CHART_KIND_OPTIONS.calls
        : report.type === 'pauses'
          ? CHART_KIND_OPTIONS.pauses
          : [];
    if (!list.some(([code]) => code === chart.kind)) report.chart = { kind: 'none', metrics: [] };
    return;
  }
  const chartable = chartableFields(DEFAULT_CATALOG, report);
  let metrics = chart.metrics.filter((m) => chartable.includes(m));
  let kind = chart.kind;
  if (isPerDayRows(report)) {
    metrics = metrics.slice(0, 1);
    if (kind === 'bars') kind = 'columns';
  }
  if (kind !== 'none' && metrics.length === 0 && chartable.length > 0) metrics = [chartable[0]];
  report.chart = { kind, metrics };
}

export function normalizeSort(report: ReportDefinition): void {
  const keys = new Set(sortableColumns(DEFAULT_CATALOG, report).map(([k]) => k));
  report.sort = report.sort.filter((c) => keys.has(c.key)).slice(0, 3);
}

export function newReport(): ReportDefinition {
  return {
    id: 0,
    name: '',
    type: 'queues',
    rowsBy: 'queue',
    fields: defaultFields('queues', 'queue'),
    period: { kind: 'last7' },
    hours: null,
    weekdays: [],
    queues: [],
    agents: [],
    results: [],
    reasons: [],
    ringGroups: [],
    extensions: [],
    directions: [],
    chatQueues: [],
    channels: [],
    bots: [],
    questions: [],
    surveys: [],
    sort: [],
    chart: { kind: 'none', metrics: [] },
  };
}

export function makePreset(partial: Partial<ReportDefinition>): ReportDefinition {
  const report = { ...newReport(), ...partial };
  normalizeFields(report);
  normalizeChart(report);
  normalizeSort(report);
  return report;
}

export function cloneReport(report: ReportDefinition): ReportDefinition {
  return JSON.parse(JSON.stringify(report)) as ReportDefinition;
}

export function serializeReport(report: ReportDefinition, catalog?: ReportCatalog): StoredReportDefinition {
  const out: Partial<StoredReportDefinition> = {};
  if (catalog) {
    const seen = new Set<string>();
    const fields: LayoutField[] = [];
    for (const key of [...report.fields, ...report.chart.metrics]) {
      if (seen.has(key)) continue;
      seen.add(key);
      const f = findField(catalog, report.type, key, report.rowsBy);
      if (f) fields.push({ key: f.key, cat: f.cat, short: f.short, label: f.label, kind: f.kind });
    }
    out.layout = { v: 1, fields };
  }
  Object.assign(out, {
    v: 1,
    type: report.type,
    rowsBy: report.rowsBy,
    fields: report.fields,
    period: report.period,
    hours: report.hours,
    weekdays: report.weekdays,
    queues: report.queues,
    agents: report.agents,
    results: report.results,
    reasons: report.reasons,
    ringGroups: report.ringGroups,
    extensions: report.extensions,
    directions: report.directions,
    chatQueues: report.chatQueues,
    channels: report.channels,
    bots: report.bots,
    questions: report.questions,
    surveys: report.surveys,
    sort: report.sort,
    chart: report.chart,
  });
  return out as StoredReportDefinition;
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

function positiveInts(value: unknown): number[] {
  return Array.isArray(value)
    ? value.filter((v): v is number => typeof v === 'number' && Number.isInteger(v) && v > 0)
    : [];
}

const PERIOD_KINDS = PERIOD_OPTIONS.map(([code]) => code);
const DIRECTIONS = CALL_DIRECTION_OPTIONS.map(([code]) => code);

export function parseReport(id: number, name: string, stored: unknown): ReportDefinition | null {
  if (!isRecord(stored) || !isReportType(stored.type)) return null;
  const type = stored.type;
  const options = ROWS_BY_OPTIONS[type];
  const rowsBy =
    typeof stored.rowsBy === 'string' &&
    (options.length === 0 ? stored.rowsBy === '' : options.some(([k]) => k === stored.rowsBy))
      ? stored.rowsBy
      : defaultRowsBy(type);

  let period: ReportPeriod = { kind: 'last7' };
  if (isRecord(stored.period) && PERIOD_KINDS.includes(stored.period.kind as string)) {
    period = { kind: stored.period.kind as PeriodKind };
    if ('from' in stored.period) period.from = stored.period.from as string;
    if ('to' in stored.period) period.to = stored.period.to as string;
  }

  let hours: ReportDefinition['hours'] = null;
  if (isRecord(stored.hours)) {
    const { from, to } = stored.hours;
    if (Number.isInteger(from) && Number.isInteger(to) && (from as number) < (to as number)) {
      hours = { from: from as number, to: to as number };
    }
  }

  const channelCodes = (type === 'surveys' ? SURVEY_CHANNEL_OPTIONS : CHAT_CHANNEL_OPTIONS).map(([c]) => c);
  const sort: SortCriterion[] = Array.isArray(stored.sort)
    ? stored.sort
        .filter((c): c is Record<string, unknown> => isRecord(c) && typeof c.key === 'string')
        .map((c) => ({ key: c.key as string, dir: c.dir === -1 ? -1 : 1 }))
    : [];
  const chartIn = isRecord(stored.chart) ? stored.chart : {};

  const report: ReportDefinition = {
    id,
    name,
    type,
    rowsBy,
    fields: texts(stored.fields),
    period,
    hours,
    weekdays: Array.isArray(stored.weekdays)
      ? stored.weekdays.filter((d): d is number => Number.isInteger(d) && d >= 0 && d <= 6)
      : [],
    queues: texts(stored.queues),
    agents: texts(stored.agents),
    results: texts(stored.results),
    reasons: texts(stored.reasons),
    ringGroups: texts(stored.ringGroups),
    extensions: texts(stored.extensions),
    directions: texts(stored.directions).filter((d) => DIRECTIONS.includes(d)),
    chatQueues: positiveInts(stored.chatQueues),
    channels: texts(stored.channels).filter((c) => channelCodes.includes(c)),
    bots: positiveInts(stored.bots),
    questions: texts(stored.questions),
    surveys: positiveInts(stored.surveys),
    sort,
    chart: {
      kind: typeof chartIn.kind === 'string' ? chartIn.kind : 'none',
      metrics: texts(chartIn.metrics),
    },
  };
  normalizeFields(report);
  normalizeChart(report);
  normalizeSort(report);
  return report;
}
