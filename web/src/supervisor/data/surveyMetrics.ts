/**
 * The surveys' figures for the widgets: a row's metrics, their sums over queues and agents, the breakdowns
 * by question and answer, and the answers by hour.
 */
import type { DashboardData } from './dashboardTypes';
import { TRANSFERRED_OUTSIDE_AGENTS } from './labels';
import { type Row, finiteOrNaN, orZero, percentOf, roundAwayFromZero, rowsOf, text } from './metrics';

// ---- surveys ----

export interface SurveyMetrics {
  nps: number;
  npsAnswers: number;
  npsAvg: number;
  promoters: number;
  passives: number;
  detractors: number;
  promotersPct: number;
  passivesPct: number;
  detractorsPct: number;
  attendances: number;
  offered: number;
  answered: number;
  noAnswer: number;
  inProgress: number;
  notOffered: number;
  responseRate: number;
  csatAvg: number;
  csatAnswers: number;
  csatSatisfiedPct: number;
  comments: number;
  voiceComments: number;
  alerts: number;
  alertsOpen: number;
}

const SURVEY_FIELDS: Array<[keyof SurveyMetrics, string]> = [
  ['nps', 'nps'],
  ['npsAnswers', 'nps_answers'],
  ['npsAvg', 'nps_avg'],
  ['promoters', 'promoters'],
  ['passives', 'passives'],
  ['detractors', 'detractors'],
  ['promotersPct', 'promoters_pct'],
  ['passivesPct', 'passives_pct'],
  ['detractorsPct', 'detractors_pct'],
  ['attendances', 'attendances'],
  ['offered', 'offered'],
  ['noAnswer', 'no_answer'],
  ['inProgress', 'in_progress'],
  ['notOffered', 'not_offered'],
  ['responseRate', 'response_rate'],
  ['csatAvg', 'csat_avg'],
  ['csatAnswers', 'csat_answers'],
  ['csatSatisfiedPct', 'csat_satisfied_pct'],
  ['comments', 'comments'],
  ['voiceComments', 'voice_comments'],
  ['alerts', 'alerts'],
  ['alertsOpen', 'alerts_open'],
];

export const EMPTY_SURVEY_METRICS: SurveyMetrics = Object.freeze(
  Object.fromEntries(
    [...SURVEY_FIELDS.map(([k]) => k), 'answered'].map((k) => [k, NaN]),
  ) as unknown as SurveyMetrics,
);

export function surveyRowMetrics(row: Row | null | undefined): SurveyMetrics {
  if (!row) return EMPTY_SURVEY_METRICS;
  const out = {} as SurveyMetrics;
  for (const [key, field] of SURVEY_FIELDS) out[key] = finiteOrNaN(row[field]);
  out.answered = finiteOrNaN(row.completed) + finiteOrNaN(row.partial);
  return out;
}

const SUMMED: Array<[keyof SurveyMetrics, string]> = [
  ['npsAnswers', 'nps_answers'],
  ['promoters', 'promoters'],
  ['passives', 'passives'],
  ['detractors', 'detractors'],
  ['attendances', 'attendances'],
  ['offered', 'offered'],
  ['noAnswer', 'no_answer'],
  ['inProgress', 'in_progress'],
  ['notOffered', 'not_offered'],
  ['csatAnswers', 'csat_answers'],
  ['comments', 'comments'],
  ['voiceComments', 'voice_comments'],
  ['alerts', 'alerts'],
  ['alertsOpen', 'alerts_open'],
];

export function mergeSurveyMetrics(rows: Row[] | null): SurveyMetrics {
  if (rows == null) return EMPTY_SURVEY_METRICS;
  if (rows.length === 1) return surveyRowMetrics(rows[0]);
  const sum = (field: string) => rows.reduce((s, r) => s + orZero(r[field]), 0);
  const weighted = (field: string, weight: string) =>
    rows.reduce(
      (s, r) => (Number.isFinite(finiteOrNaN(r[field])) ? s + (r[field] as number) * orZero(r[weight]) : s),
      0,
    );
  const out = {} as SurveyMetrics;
  for (const [key, field] of SUMMED) out[key] = sum(field);
  out.answered = sum('completed') + sum('partial');
  const n = out.npsAnswers;
  out.nps = n > 0 ? roundAwayFromZero(((out.promoters - out.detractors) * 100) / n) : NaN;
  out.npsAvg = n > 0 ? weighted('nps_avg', 'nps_answers') / n : NaN;
  out.promotersPct = percentOf(out.promoters, n);
  out.passivesPct = percentOf(out.passives, n);
  out.detractorsPct = percentOf(out.detractors, n);
  out.responseRate = percentOf(out.answered, out.offered);
  out.csatAvg = out.csatAnswers > 0 ? weighted('csat_avg', 'csat_answers') / out.csatAnswers : NaN;
  out.csatSatisfiedPct = percentOf(sum('csat_satisfied'), out.csatAnswers);
  return out;
}

export function surveyTotals(data: DashboardData): SurveyMetrics {
  return data.surveys ? surveyRowMetrics(data.surveys.totals as Row | undefined) : EMPTY_SURVEY_METRICS;
}

export function surveyQueueRowsOf(
  data: DashboardData,
  queueNumbers: readonly string[],
  chatQueueIds: readonly number[],
): Row[] | null {
  if (!data.surveys) return null;
  return rowsOf(data.surveys.queues).filter((r) =>
    r.queue_channel === 'chat'
      ? chatQueueIds.includes(r.chat_queue_id as number)
      : queueNumbers.includes(text(r.queue_number)),
  );
}

export function agentSurveyMetrics(data: DashboardData, agentNumber: string): SurveyMetrics {
  if (!data.surveys) return EMPTY_SURVEY_METRICS;
  const row = rowsOf(data.surveys.agents).find(
    (r) => r.agent_transferred !== true && text(r.agent_number) === String(agentNumber),
  );
  return row ? surveyRowMetrics(row) : mergeSurveyMetrics([]);
}

export interface SurveyBreakdownRow {
  key: string;
  name: string;
  sub: string;
  chat: boolean;
  none: boolean;
  transferred: boolean;
  v: SurveyMetrics;
}

const str = (value: unknown) => (typeof value === 'string' ? value : '');

export function surveyBreakdown(
  data: DashboardData,
  grouping: string,
  kindLabel: (kind: string) => string,
): SurveyBreakdownRow[] {
  if (!data.surveys) return [];
  const base = { sub: '', chat: false, none: false, transferred: false };
  if (grouping === 'agent') {
    return rowsOf(data.surveys.agents).map((r) => {
      if (r.agent_transferred === true) {
        return {
          ...base,
          key: 'a:~transferred',
          name: TRANSFERRED_OUTSIDE_AGENTS,
          transferred: true,
          v: surveyRowMetrics(r),
        };
      }
      const number = str(r.agent_number);
      const name = str(r.agent) || (number ? `Agente ${number}` : 'Sem agente identificado');
      return { ...base, key: `a:${number}`, name, sub: number, none: number === '', v: surveyRowMetrics(r) };
    });
  }
  if (grouping === 'question') {
    return rowsOf(data.surveys.questions).map((r, i) => ({
      ...base,
      key: `q:${str(r.question_key)}:${i}`,
      name: str(r.question) || str(r.question_key),
      sub: kindLabel(str(r.kind)),
      v: surveyRowMetrics(r),
    }));
  }
  return rowsOf(data.surveys.queues).map((r) => {
    const chat = r.queue_channel === 'chat';
    const number = str(r.queue_number);
    const name = str(r.queue) || number || `Fila ${text(r.chat_queue_id)}`;
    return chat
      ? { ...base, key: `c:${text(r.chat_queue_id)}`, name, chat: true, v: surveyRowMetrics(r) }
      : { ...base, key: `v:${number}`, name, sub: number, v: surveyRowMetrics(r) };
  });
}

export interface SurveyHourlyRow {
  hour: number;
  answered: number;
  noAnswer: number;
  offered: number;
}

/** Rows from the first to the last with a value above 0 in `field`; none when no row has one. */
export function trimToActive<T>(rows: T[], value: (row: T) => number): T[] {
  const first = rows.findIndex((r) => value(r) > 0);
  if (first < 0) return [];
  let last = rows.length - 1;
  while (last > first && !(value(rows[last]) > 0)) last -= 1;
  return rows.slice(first, last + 1);
}

export function surveyHourly(data: DashboardData): SurveyHourlyRow[] {
  const rows = rowsOf(data.surveys?.hourly).map((r) => ({
    hour: orZero(r.hour),
    answered: orZero(r.completed) + orZero(r.partial),
    noAnswer: orZero(r.no_answer),
    offered: orZero(r.offered),
  }));
  return trimToActive(rows, (r) => r.offered);
}
