/**
 * Alert rules of a dashboard card: which metrics a rule may name per widget type, which of them the card
 * shows now, the evaluation of a number against the card's rules and the wording of a rule. All of it is
 * pure computation over the widget record and the catalogues; the rules themselves live in the widget.
 */
import { CircleCheck, CircleX, Info, OctagonAlert, TriangleAlert, type LucideIcon } from 'lucide-react';
import { formatDuration } from '../../core/format/duration';
import {
  AGENT_STAT_METRICS,
  BOT_METRICS,
  CALL_KPI_METRICS,
  CHAT_METRICS,
  DEFAULT_AGENT_COLUMNS,
  DEFAULT_AGENT_STAT_COLUMNS,
  DEFAULT_BOT_CARD_METRICS,
  DEFAULT_BOT_COLUMNS,
  DEFAULT_CHAT_CARD_METRICS,
  DEFAULT_CHAT_COLUMNS,
  DEFAULT_KPI_METRICS,
  DEFAULT_QUEUE_COLUMNS,
  DEFAULT_SURVEY_CARD_METRICS,
  DEFAULT_SURVEY_COLUMNS,
  DEFAULT_TANDU_METRICS,
  HERO_METRICS,
  SURVEY_METRICS,
  TANDU_METRIC_BY_KEY,
  TANDU_METRICS,
  type MetricDef,
} from '../catalogues/metrics';
import type { Widget } from '../model/dashboardModel';

export type AlertKind = 'count' | 'duration' | 'percent' | 'score' | 'score10' | 'nps';
export type AlertColorKey = 'red' | 'orange' | 'yellow' | 'blue' | 'green';
export type AlertOperatorKey = 'gt' | 'gte' | 'lt' | 'lte' | 'eq' | 'neq' | 'between';

export interface AlertRule {
  id: string;
  metric: string;
  op: string;
  value: number;
  value2?: number;
  color: string;
  blink?: boolean;
}

export interface AlertColor {
  key: AlertColorKey;
  label: string;
  Icon: LucideIcon;
  /** Token of an "r g b" triple: the alerted number's text and icon. */
  ink: string;
  /** Token of an "r g b" triple: the alerted number's background. */
  soft: string;
  /** Token of a plain colour: ring, swatch and chart bar. */
  solid: string;
}

export const ALERT_COLORS: readonly AlertColor[] = [
  {
    key: 'red',
    label: 'Vermelho',
    Icon: CircleX,
    ink: '--c-danger',
    soft: '--c-danger-soft',
    solid: '--alert-red',
  },
  {
    key: 'orange',
    label: 'Laranja',
    Icon: OctagonAlert,
    ink: '--c-orange',
    soft: '--c-orange-soft',
    solid: '--alert-orange',
  },
  {
    key: 'yellow',
    label: 'Amarelo',
    Icon: TriangleAlert,
    ink: '--c-warn',
    soft: '--c-warn-soft',
    solid: '--alert-yellow',
  },
  { key: 'blue', label: 'Azul', Icon: Info, ink: '--c-info', soft: '--c-info-soft', solid: '--alert-blue' },
  {
    key: 'green',
    label: 'Verde',
    Icon: CircleCheck,
    ink: '--c-ok',
    soft: '--c-ok-soft',
    solid: '--alert-green',
  },
];

export const ALERT_COLOR_BY_KEY: Record<string, AlertColor> = Object.fromEntries(
  ALERT_COLORS.map((c) => [c.key, c]),
);
export const ALERT_COLOR_RANK: Record<string, number> = Object.fromEntries(
  ALERT_COLORS.map((c, i) => [c.key, i]),
);

export const ALERT_OPERATORS: readonly { key: AlertOperatorKey; label: string }[] = [
  { key: 'gt', label: 'maior que' },
  { key: 'gte', label: 'maior ou igual a' },
  { key: 'lt', label: 'menor que' },
  { key: 'lte', label: 'menor ou igual a' },
  { key: 'eq', label: 'igual a' },
  { key: 'neq', label: 'diferente de' },
  { key: 'between', label: 'entre' },
];

const OPERATOR_LABEL: Record<string, string> = Object.fromEntries(
  ALERT_OPERATORS.map((o) => [o.key, o.label]),
);

export const ALERT_DEFAULT_VALUE: Record<AlertKind, number> = {
  count: 0,
  duration: 60,
  percent: 80,
  score: 3,
  score10: 7,
  nps: 0,
};

export const ALERT_VALUE_RANGE: Record<AlertKind, [number, number]> = {
  count: [0, Infinity],
  duration: [0, Infinity],
  percent: [0, 100],
  score: [0, 5],
  score10: [0, 10],
  nps: [-100, 100],
};

export interface AlertSubject {
  key: string;
  cat: string;
  label: string;
  kind: AlertKind;
}

export interface AlertHit {
  rule: AlertRule;
  color: AlertColor;
  phrase: string;
  title: string;
}

const ALERT_KINDS = new Set<string>(['count', 'duration', 'percent', 'score', 'score10', 'nps']);
const asKind = (kind: string): AlertKind => (ALERT_KINDS.has(kind) ? (kind as AlertKind) : 'count');
const fromCatalogue = (rows: readonly MetricDef[]): AlertSubject[] =>
  rows.map((m) => ({ key: m.key, cat: m.cat, label: m.long, kind: asKind(m.kind) }));

const NOW = 'Agora';
export const AGENT_TIME_SUBJECTS: readonly AlertSubject[] = [
  { key: 'time', cat: NOW, label: 'Tempo no estado (qualquer estado)', kind: 'duration' },
  { key: 'time:available', cat: NOW, label: 'Disponível há', kind: 'duration' },
  { key: 'time:ringing', cat: NOW, label: 'Chamando há', kind: 'duration' },
  { key: 'time:in_call', cat: NOW, label: 'Conversando há', kind: 'duration' },
  { key: 'time:paused', cat: NOW, label: 'Em pausa há', kind: 'duration' },
];
const TIME_KEYS = AGENT_TIME_SUBJECTS.map((s) => s.key);

export const WFM_ALERT_SUBJECTS: readonly AlertSubject[] = [
  { key: 'wfmOut', cat: 'Escala', label: 'Fora da escala há', kind: 'duration' },
  { key: 'wfmPct', cat: 'Escala', label: 'Aderência hoje', kind: 'percent' },
];

export const AGENT_SURVEY_SUBJECTS: readonly AlertSubject[] = [
  {
    key: 'surveyNps',
    cat: 'Pesquisa de satisfação',
    label: 'NPS de hoje (% promotores − % detratores)',
    kind: 'nps',
  },
  { key: 'surveyAnswers', cat: 'Pesquisa de satisfação', label: 'Respostas NPS de hoje', kind: 'count' },
];

export const CALL_ALERT_SUBJECTS: readonly AlertSubject[] = fromCatalogue(CALL_KPI_METRICS);

const STAT_KINDS = new Set(['count', 'duration', 'percent', 'nps']);

export const ALERT_SUBJECTS: Record<string, readonly AlertSubject[]> = {
  kpis: CALL_ALERT_SUBJECTS,
  queues: CALL_ALERT_SUBJECTS,
  hero: HERO_METRICS.map((m) => ({ key: m.key, cat: 'Indicador', label: m.label, kind: asKind(m.kind) })),
  tandu: fromCatalogue(TANDU_METRICS),
  chats: fromCatalogue(CHAT_METRICS),
  bots: fromCatalogue(BOT_METRICS),
  surveys: fromCatalogue(SURVEY_METRICS),
  callers: [
    { key: 'wait', cat: 'Chamada esperando', label: 'Tempo na fila', kind: 'duration' },
    { key: 'position', cat: 'Chamada esperando', label: 'Posição na fila', kind: 'count' },
  ],
  agents: [
    ...AGENT_TIME_SUBJECTS,
    { key: 'connected', cat: NOW, label: 'Conectado há', kind: 'duration' },
    ...WFM_ALERT_SUBJECTS,
    ...AGENT_SURVEY_SUBJECTS,
  ],
  agentStats: [
    ...fromCatalogue(AGENT_STAT_METRICS.filter((m) => STAT_KINDS.has(m.kind) && m.key !== 'time')),
    ...AGENT_TIME_SUBJECTS,
  ],
};

export const ALERT_SUBJECT_INDEX: Record<string, Record<string, AlertSubject>> = Object.fromEntries(
  Object.entries(ALERT_SUBJECTS).map(([type, list]) => [
    type,
    Object.fromEntries(list.map((s) => [s.key, s])),
  ]),
);

export const SURVEY_SUBJECT_KEYS: readonly string[] = [
  'surveyNps',
  'surveyAnswers',
  'surveyAnswered',
  'surveyResponseRate',
];
const WFM_KEYS = new Set(['wfmOut', 'wfmPct']);

/** What a rule of this card may name; the WFM and survey subjects only while those are released. */
export function availableAlertSubjects(widget: Widget, wfm = true, surveys = true): AlertSubject[] {
  return (ALERT_SUBJECTS[widget.type] ?? []).filter(
    (s) =>
      (wfm || !WFM_KEYS.has(s.key)) &&
      (surveys || widget.type === 'surveys' || !SURVEY_SUBJECT_KEYS.includes(s.key)),
  );
}

const listOr = (value: unknown, fallback: readonly string[]): readonly string[] =>
  Array.isArray(value) && value.length ? (value as string[]) : fallback;

/** The keys the card shows in its current format; null for a type that restricts nothing. */
export function visibleMetrics(widget: Widget): Set<string> | null {
  const format = widget.format;
  const table = format === 'table' || format === 'both';
  const chart = format === 'chart' || format === 'both';
  const cards = format === 'cards';
  const keys = new Set<string>();
  const add = (list: readonly string[]) => list.forEach((k) => keys.add(k));
  switch (widget.type) {
    case 'kpis':
      add(listOr(widget.metrics, DEFAULT_KPI_METRICS));
      return keys;
    case 'queues': {
      if (format !== 'chart') add(listOr(widget.columns, DEFAULT_QUEUE_COLUMNS));
      if (cards) add(['waiting', 'inService']);
      const key = typeof widget.chart === 'string' && widget.chart ? widget.chart : 'volume';
      if (chart && key !== 'volume') keys.add(key);
      return keys;
    }
    case 'hero':
      keys.add(typeof widget.metric === 'string' && widget.metric ? widget.metric : 'waiting');
      return keys;
    case 'tandu': {
      const metrics = listOr(widget.tanduMetrics, DEFAULT_TANDU_METRICS);
      if (cards) add(metrics);
      if (table) add(metrics.filter((k) => TANDU_METRIC_BY_KEY[k]?.rows));
      if (chart) keys.add(widget.tanduChart || 'avgScore');
      return keys;
    }
    case 'chats':
      if (cards) add(listOr(widget.chatMetrics, DEFAULT_CHAT_CARD_METRICS));
      if (table) add(listOr(widget.columns, DEFAULT_CHAT_COLUMNS));
      if (chart && widget.chatChart === 'waiting') keys.add('waitingNow');
      return keys;
    case 'bots':
      if (cards) add(listOr(widget.botMetrics, DEFAULT_BOT_CARD_METRICS));
      if (table) add(listOr(widget.columns, DEFAULT_BOT_COLUMNS));
      if (chart && widget.botChart === 'talking') keys.add('talkingNow');
      return keys;
    case 'surveys':
      if (cards) add(listOr(widget.surveyMetrics, DEFAULT_SURVEY_CARD_METRICS));
      if (table && widget.surveyBy !== 'latest') add(listOr(widget.columns, DEFAULT_SURVEY_COLUMNS));
      if (chart && (widget.surveyChart || 'nps') === 'nps') keys.add('nps');
      return keys;
    case 'callers':
      add(['wait', 'position']);
      return keys;
    case 'agents': {
      const columns = listOr(widget.columns, DEFAULT_AGENT_COLUMNS);
      const has = (k: string) => table && columns.includes(k);
      if (cards || has('time')) add(TIME_KEYS);
      if (has('connected')) keys.add('connected');
      if (cards || has('wfmOut')) keys.add('wfmOut');
      for (const k of ['wfmPct', 'surveyNps', 'surveyAnswers']) if (has(k)) keys.add(k);
      return keys;
    }
    case 'agentStats': {
      if (!table) return keys;
      const columns = listOr(widget.columns, DEFAULT_AGENT_STAT_COLUMNS);
      add(columns);
      if (columns.includes('time')) add(TIME_KEYS);
      return keys;
    }
    default:
      return null;
  }
}

/** The measured value as a rule compares it: scores to one decimal, NPS halves away from zero. */
export function roundAlertValue(value: number, kind: AlertKind): number {
  if (kind === 'score' || kind === 'score10') return Math.round(value * 10) / 10;
  if (kind === 'nps') return Math.sign(value) * Math.round(Math.abs(value)) || 0;
  return Math.round(value);
}

export function ruleMatches(rule: AlertRule, v: number): boolean {
  const a = rule.value;
  switch (rule.op) {
    case 'gt':
      return v > a;
    case 'gte':
      return v >= a;
    case 'lt':
      return v < a;
    case 'lte':
      return v <= a;
    case 'eq':
      return v === a;
    case 'neq':
      return v !== a;
    case 'between': {
      const b = typeof rule.value2 === 'number' ? rule.value2 : a;
      return Math.min(a, b) <= v && v <= Math.max(a, b);
    }
    default:
      return false;
  }
}

export function formatAlertValue(value: number, kind: AlertKind): string {
  switch (kind) {
    case 'duration':
      return formatDuration(value);
    case 'percent':
      return `${value}%`;
    case 'score':
    case 'score10':
      return Number.isFinite(value) ? value.toFixed(1).replace('.', ',') : String(value);
    case 'nps':
      return value > 0 ? `+${value}` : value < 0 ? `\u2212${-value}` : '0';
    default:
      return String(value);
  }
}

export function describeAlertRule(rule: AlertRule, kind: AlertKind): string {
  if (rule.op === 'between') {
    const second = typeof rule.value2 === 'number' ? rule.value2 : rule.value;
    return `entre ${formatAlertValue(rule.value, kind)} e ${formatAlertValue(second, kind)}`;
  }
  return `${OPERATOR_LABEL[rule.op] ?? rule.op} ${formatAlertValue(rule.value, kind)}`;
}

/** The kind a rule on this key is judged by; a key the type does not offer counts as a count. */
export function subjectKind(widget: Widget, key: string): AlertKind {
  return ALERT_SUBJECT_INDEX[widget.type]?.[key]?.kind ?? 'count';
}

function rulesOf(widget: Widget): AlertRule[] {
  return Array.isArray(widget.alerts) ? (widget.alerts as unknown as AlertRule[]) : [];
}

/**
 * The strongest rule of the card that holds for `value` under one of `keys`; the first listed among rules of
 * equal colour. Nothing for a missing value.
 */
export function evaluateAlerts(
  widget: Widget,
  keys: string | readonly string[],
  value: number,
): AlertHit | null {
  const rules = rulesOf(widget);
  if (!rules.length || typeof value !== 'number' || !Number.isFinite(value)) return null;
  const wanted = typeof keys === 'string' ? [keys] : keys;
  let best: AlertRule | null = null;
  let bestRank = Infinity;
  let bestKind: AlertKind = 'count';
  for (const rule of rules) {
    if (!rule || !wanted.includes(rule.metric)) continue;
    const rank = ALERT_COLOR_RANK[rule.color];
    if (rank === undefined) continue;
    const kind = subjectKind(widget, rule.metric);
    if (value < 0 && kind !== 'nps') continue;
    if (rank < bestRank && ruleMatches(rule, roundAlertValue(value, kind))) {
      best = rule;
      bestRank = rank;
      bestKind = kind;
    }
  }
  if (!best) return null;
  const phrase = describeAlertRule(best, bestKind);
  const label = ALERT_SUBJECT_INDEX[widget.type]?.[best.metric]?.label ?? best.metric;
  return { rule: best, color: ALERT_COLOR_BY_KEY[best.color], phrase, title: `Alerta: ${label} ${phrase}` };
}

export function evaluateAgentTimeAlerts(widget: Widget, state: string, seconds: number): AlertHit | null {
  return evaluateAlerts(widget, ['time', `time:${state}`], seconds);
}

/** The first hit of the strongest colour. */
export function strongestAlert(hits: readonly (AlertHit | null | undefined)[]): AlertHit | null {
  let best: AlertHit | null = null;
  for (const hit of hits) {
    if (hit && (!best || ALERT_COLOR_RANK[hit.color.key] < ALERT_COLOR_RANK[best.color.key])) best = hit;
  }
  return best;
}

export function hasAlertRule(widget: Widget, metric: string): boolean {
  return rulesOf(widget).some((r) => r && r.metric === metric);
}

/** Seconds from "90", "1:30" or "0:01:30"; NaN for anything else. */
export function parseClockDuration(text: string): number {
  const parts = text.trim().split(':');
  if (parts.length > 3 || parts.some((p) => !/^\d+$/.test(p))) return NaN;
  return parts.reduce((sum, p) => sum * 60 + Number(p), 0);
}
