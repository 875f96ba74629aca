/**
 * The call queues' figures for the widgets: each set of queues' live and day figures (made once per change
 * of the records they come from), the wait bands, the calls by hour, and the sampled history behind the
 * trend lines. NaN marks a figure that cannot be computed.
 */
import type { DashboardData, HistorySample, QueueMetricValues } from './dashboardTypes';
import {
  type AgentKind,
  type Row,
  agentsOfQueues,
  countAgentStates,
  finiteOrNaN,
  orZero,
  rowsOf,
  text,
} from './metrics';
import { type SurveyMetrics, mergeSurveyMetrics, surveyQueueRowsOf } from './surveyMetrics';

// ---- call queues ----

export interface QueueMetrics {
  total: number;
  answered: number;
  abandoned: number;
  lost: number;
  waiting: number;
  inService: number;
  available: number;
  busy: number;
  paused: number;
  loggedOut: number;
  tme: number;
  tma: number;
  waitMax: number;
  abandonTime: number;
  timeout: number;
  exitKey: number;
  exitEmpty: number;
  transferred: number;
  waitMaxAnswered: number;
  waitMaxAbandoned: number;
  talkTotal: number;
  talkMax: number;
  peakWaiting: number;
  answeredPct: number;
  abandonedPct: number;
  sl: number;
  answeredInSla: number;
  surveyNps: number;
  surveyAnswers: number;
}

export function reportQueuesOf(data: DashboardData, queueNumbers: readonly string[]): Row[] {
  return rowsOf(data.today?.report_queues).filter((r) => queueNumbers.includes(text(r.queue_number)));
}

export interface ReportQueueExtras {
  timeout: number;
  exit_key: number;
  exit_empty: number;
  transferred: number;
  talk_total: number;
  wait_max_answered: number;
  wait_max_abandoned: number;
  talk_max: number;
  peak_waiting: number;
}

const EXTRA_SUMS = ['timeout', 'exit_key', 'exit_empty', 'transferred', 'talk_total'] as const;
const EXTRA_MAXIMA = ['wait_max_answered', 'wait_max_abandoned', 'talk_max', 'peak_waiting'] as const;

export function reportQueueExtras(data: DashboardData, queueNumbers: readonly string[]): ReportQueueExtras {
  const out = {} as ReportQueueExtras;
  const present = Array.isArray(data.today?.report_queues);
  const rows = reportQueuesOf(data, queueNumbers);
  for (const key of EXTRA_SUMS) out[key] = present ? rows.reduce((s, r) => s + orZero(r[key]), 0) : NaN;
  for (const key of EXTRA_MAXIMA) {
    const values = rows.map((r) => finiteOrNaN(r[key])).filter((v) => !Number.isNaN(v));
    out[key] = present && values.length ? Math.max(...values) : NaN;
  }
  return out;
}

type QueueLive = NonNullable<DashboardData['live']>[string];

// Every card and row showing queue figures asks for the same queue sets at each render; the figures only
// change with the records they are made of, so each set is computed once per change of any of them. A feed
// frame brings every queue's live figures anew, but moves few of them: a set whose own live figures, agents'
// counts and day figures stay keeps its record from before.
interface QueueFigureEntry {
  polled: PolledQueueFigures;
  counts: Record<AgentKind, number>;
  lives: Array<QueueLive | undefined>;
  figures: QueueMetrics;
}
interface QueueFigureCache {
  today: DashboardData['today'];
  live: DashboardData['live'];
  states: DashboardData['states'];
  agents: DashboardData['agents'];
  surveys: DashboardData['surveys'];
  bySet: Map<string, QueueFigureEntry>;
  before: Map<string, QueueFigureEntry> | null;
}
let queueFigures: QueueFigureCache | null = null;

/** The live fields the figures are made of. */
const sameLiveFigures = (a: QueueLive | undefined, b: QueueLive | undefined) =>
  a === b ||
  (a != null &&
    b != null &&
    a.total === b.total &&
    a.answered === b.answered &&
    a.abandoned === b.abandoned &&
    Object.is(a.avg_wait_sec, b.avg_wait_sec) &&
    Object.is(a.avg_service_sec, b.avg_service_sec) &&
    Object.is(a.avg_abandon_sec, b.avg_abandon_sec) &&
    a.waiting === b.waiting &&
    a.in_service === b.in_service);

/** The figures of a set of queues. The record is shared: never change it. */
export function queueMetrics(data: DashboardData, queueNumbers: readonly string[]): QueueMetrics {
  const { today, live, states, agents, surveys } = data;
  let cache = queueFigures;
  if (
    !cache ||
    cache.today !== today ||
    cache.live !== live ||
    cache.states !== states ||
    cache.agents !== agents ||
    cache.surveys !== surveys
  ) {
    cache = { today, live, states, agents, surveys, bySet: new Map(), before: cache?.bySet ?? null };
    queueFigures = cache;
  }
  const key = queueNumbers.join('\u0000');
  let entry = cache.bySet.get(key);
  if (!entry) {
    const polled = polledQueueFigures(data, key, queueNumbers);
    const counts = countAgentStates(data, agentsOfQueues(data, queueNumbers));
    const lives = queueNumbers.map((q) => live?.[q]);
    const old = cache.before?.get(key);
    entry =
      old &&
      old.polled === polled &&
      old.counts === counts &&
      lives.every((s, i) => sameLiveFigures(s, old.lives[i]))
        ? old
        : { polled, counts, lives, figures: computeQueueMetrics(data, queueNumbers, polled, counts) };
    cache.bySet.set(key, entry);
  }
  return entry.figures;
}

interface PolledQueueFigures {
  p: {
    total: number;
    answered: number;
    abandoned: number;
    timeout: number;
    wait: number;
    talk: number;
    waitMax: number;
    abandonW: number;
    inSla: number;
    base: number;
  };
  polledAbandonUsable: boolean;
  extras: ReportQueueExtras;
  survey: SurveyMetrics;
}

// The day's figures and the surveys come every few seconds, the live figures and states at every frame:
// the polled side of a set is kept until its own records change.
let polledFigures: {
  today: DashboardData['today'];
  surveys: DashboardData['surveys'];
  bySet: Map<string, PolledQueueFigures>;
} | null = null;

function polledQueueFigures(
  data: DashboardData,
  key: string,
  queueNumbers: readonly string[],
): PolledQueueFigures {
  const { today, surveys } = data;
  let cache = polledFigures;
  if (!cache || cache.today !== today || cache.surveys !== surveys) {
    cache = { today, surveys, bySet: new Map() };
    polledFigures = cache;
  }
  let figures = cache.bySet.get(key);
  if (!figures) {
    figures = computePolledQueueFigures(data, queueNumbers);
    cache.bySet.set(key, figures);
  }
  return figures;
}

function computePolledQueueFigures(data: DashboardData, queueNumbers: readonly string[]): PolledQueueFigures {
  const rows = rowsOf(data.today?.queues).filter((r) => queueNumbers.includes(text(r.queue_number)));
  const p = {
    total: 0,
    answered: 0,
    abandoned: 0,
    timeout: 0,
    wait: 0,
    talk: 0,
    waitMax: 0,
    abandonW: 0,
    inSla: 0,
    base: 0,
  };
  for (const r of rows) {
    const answered = orZero(r.answered);
    const abandoned = orZero(r.abandoned);
    p.total += orZero(r.total);
    p.answered += answered;
    p.abandoned += abandoned;
    p.timeout += orZero(r.timeout);
    p.wait += orZero(r.avg_wait_sec) * answered;
    p.talk += orZero(r.avg_talk_sec) * answered;
    p.waitMax = Math.max(p.waitMax, orZero(r.max_wait_sec));
    p.abandonW += orZero(r.avg_abandon_sec) * abandoned;
    p.inSla += orZero(r.answered_in_sla);
    p.base += r.sl_base === undefined ? answered : orZero(r.sl_base);
  }
  return {
    p,
    polledAbandonUsable: rows.length > 0 && rows.every((r) => 'avg_abandon_sec' in r),
    extras: reportQueueExtras(data, queueNumbers),
    survey: mergeSurveyMetrics(surveyQueueRowsOf(data, queueNumbers, [])),
  };
}

function computeQueueMetrics(
  data: DashboardData,
  queueNumbers: readonly string[],
  polled: PolledQueueFigures,
  counts: Record<AgentKind, number>,
): QueueMetrics {
  const today = data.today;
  const { p, polledAbandonUsable, extras, survey } = polled;

  const l = {
    total: 0,
    answered: 0,
    abandoned: 0,
    wait: 0,
    service: 0,
    abandonW: 0,
    waiting: 0,
    inService: 0,
  };
  let liveAbandonUsable = false;
  if (data.live) {
    for (const q of queueNumbers) {
      const s = data.live[q];
      if (!s) continue;
      l.total += s.total;
      l.answered += s.answered;
      l.abandoned += s.abandoned;
      l.wait += s.avg_wait_sec * s.answered;
      l.service += s.avg_service_sec * s.answered;
      if (s.avg_abandon_sec !== undefined) liveAbandonUsable = true;
      l.abandonW += (s.avg_abandon_sec ?? 0) * s.abandoned;
      l.waiting += s.waiting;
      l.inService += s.in_service;
    }
  }

  const has = today != null;
  const total = has ? Math.max(p.total, l.total) : l.total;
  const answered = has ? Math.max(p.answered, l.answered) : l.answered;
  const abandoned = has ? Math.max(p.abandoned, l.abandoned) : l.abandoned;
  const average = (polled: number, live: number) =>
    has && p.answered > 0 ? polled / p.answered : l.answered > 0 ? live / l.answered : 0;
  let abandonTime = NaN;
  if (has && polledAbandonUsable) abandonTime = p.abandoned > 0 ? p.abandonW / p.abandoned : 0;
  else if (liveAbandonUsable) abandonTime = l.abandoned > 0 ? l.abandonW / l.abandoned : 0;
  const timeout = Number.isFinite(extras.timeout) ? extras.timeout : has ? p.timeout : NaN;

  return {
    total,
    answered,
    abandoned,
    lost: has ? Math.max(p.abandoned + p.timeout, l.abandoned) : l.abandoned,
    waiting: l.waiting,
    inService: l.inService,
    available: counts.available,
    busy: counts.ringing + counts.in_call,
    paused: counts.paused,
    loggedOut: counts.logged_out,
    tme: average(p.wait, l.wait),
    tma: average(p.talk, l.service),
    waitMax: has ? p.waitMax : NaN,
    abandonTime,
    timeout,
    exitKey: extras.exit_key,
    exitEmpty: extras.exit_empty,
    transferred: extras.transferred,
    talkTotal: extras.talk_total,
    waitMaxAnswered: extras.wait_max_answered,
    waitMaxAbandoned: extras.wait_max_abandoned,
    talkMax: extras.talk_max,
    peakWaiting: extras.peak_waiting,
    answeredPct: total > 0 ? (answered * 100) / total : NaN,
    abandonedPct: total > 0 ? (abandoned * 100) / total : NaN,
    sl: has && p.base > 0 ? (p.inSla * 100) / p.base : NaN,
    answeredInSla: has ? p.inSla : 0,
    surveyNps: survey.nps,
    surveyAnswers: survey.npsAnswers,
  };
}

export interface WaitBandCounts {
  limits: number[];
  answered: number[];
  abandoned: number[];
}

export function waitBandCounts(data: DashboardData, queueNumbers: readonly string[]): WaitBandCounts | null {
  const limits = data.today?.wait_bands;
  if (!Array.isArray(data.today?.report_queues) || !Array.isArray(limits) || limits.length !== 4) return null;
  const rows = reportQueuesOf(data, queueNumbers);
  const band = (kind: string) =>
    [1, 2, 3, 4, 5].map((i) => rows.reduce((s, r) => s + orZero(r[`band_${kind}_${i}`]), 0));
  return { limits: [...limits], answered: band('answered'), abandoned: band('abandoned') };
}

export interface HourlyCallRow {
  hour: number;
  received: number;
  answered: number;
  lost: number;
}

export function hourlyCalls(data: DashboardData, queueNumbers: readonly string[]): HourlyCallRow[] {
  if (!data.today) return [];
  const byHour = new Map<number, HourlyCallRow>();
  for (const r of rowsOf(data.today.hourly)) {
    if (!queueNumbers.includes(text(r.queue_number))) continue;
    const hour = finiteOrNaN(r.hour);
    if (!Number.isInteger(hour)) continue;
    const row = byHour.get(hour) ?? { hour, received: 0, answered: 0, lost: 0 };
    row.received += orZero(r.received);
    row.answered += orZero(r.answered);
    row.lost += orZero(r.lost);
    byHour.set(hour, row);
  }
  const hours = [...byHour.keys()];
  const current = new Date(data.now).getHours();
  const from = Math.min(8, ...hours);
  const to = Math.max(current, ...hours);
  const out: HourlyCallRow[] = [];
  if (hours.length === 0 && current < 8) return out;
  for (let h = from; h <= to; h += 1)
    out.push(byHour.get(h) ?? { hour: h, received: 0, answered: 0, lost: 0 });
  return out;
}

// ---- history ----

export const HISTORY_KEYS = [
  'waiting',
  'inService',
  'answered',
  'abandoned',
  'tme',
  'tma',
  'sl',
  'available',
] as const;
const MEAN_KEYS = new Set(['tme', 'tma', 'sl']);

/** The eight sampled figures of each scope queue, each queue alone. */
export function historySample(data: DashboardData, t: number): HistorySample {
  const per: Record<string, QueueMetricValues> = {};
  for (const q of data.queues) {
    const number = String(q.queue_number);
    const m = queueMetrics(data, [number]);
    per[number] = Object.fromEntries(HISTORY_KEYS.map((k) => [k, m[k]]));
  }
  return { t, per };
}

export function historySeries(data: DashboardData, queueNumbers: readonly string[], key: string): number[] {
  return data.history.map((sample) => {
    const values = queueNumbers
      .map((q) => sample.per[q]?.[key])
      .filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
    if (values.length === 0) return 0;
    const sum = values.reduce((s, v) => s + v, 0);
    return MEAN_KEYS.has(key) ? sum / values.length : sum;
  });
}
