/**
 * Chat-queue, bot-flow and AI call-analysis figures for the omnichannel widgets. "Now" numbers come from
 * the live feed queue by queue when it has an entry, else from the polled row; day totals from the poll.
 */
import type { DashboardData } from './dashboardTypes';
import { finiteOrNaN, orZero, percentOf } from './metrics';
import { mergeSurveyMetrics, surveyQueueRowsOf, trimToActive } from './surveyMetrics';

type Row = Record<string, unknown>;

const rowsOf = (value: unknown): Row[] =>
  Array.isArray(value) ? value.filter((r): r is Row => typeof r === 'object' && r !== null) : [];
const text = (value: unknown) => (value == null ? '' : String(value));

export const CHAT_METRIC_KEYS = [
  'waitingNow',
  'activeNow',
  'longestWait',
  'agentsOnline',
  'closedToday',
  'received',
  'answered',
  'unanswered',
  'answerRate',
  'tme',
  'firstReplyAvg',
  'sl',
  'tma',
  'surveyNps',
  'surveyAnswers',
] as const;
export type ChatMetrics = Record<(typeof CHAT_METRIC_KEYS)[number], number>;

export const BOT_METRIC_KEYS = [
  'talkingNow',
  'longestInBot',
  'avgInBot',
  'received',
  'resolved',
  'unanswered',
  'transferred',
  'inBotToday',
  'resolvedRate',
  'transferRate',
  'botTimeAvg',
  'aiSessions',
  'aiNotFound',
  'aiVoiceIn',
] as const;
export type BotMetrics = Record<(typeof BOT_METRIC_KEYS)[number], number>;

export interface TanduMetrics {
  analyzed: number;
  avgScore: number;
  satisfiedPct: number;
  dissatisfiedPct: number;
  checklistOkPct: number;
  checklistFailed: number;
  alerts: number;
  alertsOpen: number;
  talkAvg: number;
}

export interface MetricRow<V> {
  key: string;
  name: string;
  v: V;
}

const allNaN = <K extends string>(keys: readonly K[]) =>
  Object.fromEntries(keys.map((k) => [k, NaN])) as Record<K, number>;

/** Σ(field × answered) / Σ answered over the rows whose field is a finite number. */
function weightedByAnswered(rows: Row[], field: string): number {
  let sum = 0;
  let weight = 0;
  for (const r of rows) {
    const v = finiteOrNaN(r[field]);
    if (Number.isNaN(v)) continue;
    const answered = orZero(r.answered);
    sum += v * answered;
    weight += answered;
  }
  return weight > 0 ? sum / weight : NaN;
}

export function chatMetrics(data: DashboardData, ids: readonly number[]): ChatMetrics {
  const out = allNaN(CHAT_METRIC_KEYS);
  const polled = rowsOf(data.chat?.queues);
  let counted = 0;
  let liveCounted = 0;
  let waiting = 0;
  let active = 0;
  let longest = 0;
  let online = 0;
  let closed = 0;
  for (const id of ids) {
    const live = data.chatLive?.[String(id)];
    if (live) {
      counted += 1;
      liveCounted += 1;
      waiting += live.waiting;
      active += live.active;
      longest = Math.max(longest, live.longestWaitSec);
      online += live.agentsOnline;
      closed += live.closedToday;
      continue;
    }
    const row = polled.find((r) => r.queue_id === id);
    if (!row) continue;
    counted += 1;
    waiting += orZero(row.waiting_now);
    active += orZero(row.active_now);
    longest = Math.max(longest, orZero(row.longest_wait_sec));
  }
  if (counted) {
    out.waitingNow = waiting;
    out.activeNow = active;
    out.longestWait = longest;
  }
  if (liveCounted) {
    out.agentsOnline = online;
    out.closedToday = closed;
  }
  const rows = polled.filter((r) => ids.includes(r.queue_id as number));
  if (rows.length) {
    const sum = (f: string) => rows.reduce((s, r) => s + orZero(r[f]), 0);
    const answered = sum('answered');
    const unanswered = sum('unanswered');
    out.received = sum('received');
    out.answered = answered;
    out.unanswered = unanswered;
    out.answerRate = answered + unanswered > 0 ? (answered * 100) / (answered + unanswered) : NaN;
    // Only the chats of rows that report a wait count towards its average, as for the other two times.
    out.tme = weightedByAnswered(rows, 'tme');
    out.firstReplyAvg = weightedByAnswered(rows, 'first_reply_avg');
    out.sl = answered > 0 ? (sum('in_sla') * 100) / answered : NaN;
    out.tma = weightedByAnswered(rows, 'tma');
  }
  const survey = mergeSurveyMetrics(surveyQueueRowsOf(data, [], ids));
  out.surveyNps = survey.nps;
  out.surveyAnswers = survey.npsAnswers;
  return out;
}

export function chatQueueRows(data: DashboardData, ids: readonly number[]): MetricRow<ChatMetrics>[] {
  return ids.map((id) => ({
    key: String(id),
    name:
      data.chatQueues.find((q) => q.queue_id === id)?.queue_name ||
      data.chatLive?.[String(id)]?.queueName ||
      `Fila ${id}`,
    v: chatMetrics(data, [id]),
  }));
}

export interface ChatHourlyRow {
  hour: number;
  received: number;
  answered: number;
  unanswered: number;
}

export function chatHourly(data: DashboardData): ChatHourlyRow[] {
  const rows = rowsOf(data.chat?.hourly).map((r) => ({
    hour: orZero(r.hour),
    received: orZero(r.received),
    answered: orZero(r.answered),
    unanswered: orZero(r.unanswered),
  }));
  return trimToActive(rows, (r) => r.received);
}

export function agentChatStats(
  data: DashboardData,
  agentNumber: string,
): { answered: number; firstReply: number; openNow: number; tma: number } {
  const row = rowsOf(data.chat?.agents).find((r) => text(r.agent_number) === String(agentNumber));
  const live = data.states[String(agentNumber)];
  return {
    answered: row ? orZero(row.answered) : data.chat ? 0 : NaN,
    firstReply: row ? finiteOrNaN(row.first_reply_avg) : NaN,
    openNow: typeof live?.chatsActive === 'number' ? live.chatsActive : row ? finiteOrNaN(row.open_now) : NaN,
    tma: row ? finiteOrNaN(row.tma) : NaN,
  };
}

export function botMetrics(data: DashboardData, ids: readonly number[]): BotMetrics {
  const out = allNaN(BOT_METRIC_KEYS);
  const polled = rowsOf(data.botsToday?.bots);
  let counted = 0;
  let liveCounted = 0;
  let talking = 0;
  let longest = 0;
  let avgWeight = 0;
  for (const id of ids) {
    const live = data.botLive?.[String(id)];
    if (live) {
      counted += 1;
      liveCounted += 1;
      talking += live.talking;
      longest = Math.max(longest, live.longestSec);
      avgWeight += live.avgSec * live.talking;
      continue;
    }
    const row = polled.find((r) => r.bot_id === id);
    if (!row) continue;
    counted += 1;
    talking += orZero(row.in_bot_now);
    longest = Math.max(longest, orZero(row.longest_bot_sec));
  }
  if (counted) {
    out.talkingNow = talking;
    out.longestInBot = longest;
  }
  if (liveCounted) out.avgInBot = talking > 0 ? avgWeight / talking : NaN;
  const rows = polled.filter((r) => ids.includes(r.bot_id as number));
  if (rows.length) {
    const sum = (f: string) => rows.reduce((s, r) => s + orZero(r[f]), 0);
    const received = sum('received');
    const inBot = sum('in_bot');
    const finished = received - inBot;
    out.received = received;
    out.inBotToday = inBot;
    out.resolved = sum('resolved');
    out.unanswered = sum('unanswered');
    out.transferred = sum('transferred');
    out.aiSessions = sum('ai_sessions');
    out.aiNotFound = sum('ai_not_found');
    out.aiVoiceIn = sum('ai_voice_in');
    out.resolvedRate = finished > 0 ? (out.resolved * 100) / finished : NaN;
    out.transferRate = finished > 0 ? (out.transferred * 100) / finished : NaN;
    let timeSum = 0;
    let timeWeight = 0;
    for (const r of rows) {
      const avg = finiteOrNaN(r.bot_time_avg);
      const done = orZero(r.received) - orZero(r.in_bot);
      if (Number.isNaN(avg) || !(done > 0)) continue;
      timeSum += avg * done;
      timeWeight += done;
    }
    out.botTimeAvg = timeWeight > 0 ? timeSum / timeWeight : NaN;
  }
  return out;
}

export function botRows(data: DashboardData, ids: readonly number[]): MetricRow<BotMetrics>[] {
  return ids.map((id) => ({
    key: String(id),
    name:
      data.bots.find((b) => b.flow_id === id)?.flow_name ||
      data.botLive?.[String(id)]?.flowName ||
      `Bot ${id}`,
    v: botMetrics(data, [id]),
  }));
}

export interface BotHourlyRow {
  hour: number;
  received: number;
  resolved: number;
  unanswered: number;
  transferred: number;
}

export function botHourly(data: DashboardData): BotHourlyRow[] {
  const rows = rowsOf(data.botsToday?.hourly).map((r) => ({
    hour: orZero(r.hour),
    received: orZero(r.received),
    resolved: orZero(r.resolved),
    unanswered: orZero(r.unanswered),
    transferred: orZero(r.transferred),
  }));
  return trimToActive(rows, (r) => r.received);
}

const TANDU_KEYS = [
  'analyzed',
  'avgScore',
  'satisfiedPct',
  'dissatisfiedPct',
  'checklistOkPct',
  'checklistFailed',
  'alerts',
  'alertsOpen',
  'talkAvg',
] as const;

export function tanduTotals(payload: { totals?: Row } | null | undefined): TanduMetrics {
  const t = payload?.totals;
  if (!t) return allNaN(TANDU_KEYS);
  const moods = finiteOrNaN(t.satisfied) + finiteOrNaN(t.neutral) + finiteOrNaN(t.dissatisfied);
  const analyzed = finiteOrNaN(t.analyzed);
  const items = finiteOrNaN(t.checklist_items);
  return {
    analyzed,
    avgScore: finiteOrNaN(t.avg_score),
    satisfiedPct: percentOf(finiteOrNaN(t.satisfied), moods),
    dissatisfiedPct: percentOf(finiteOrNaN(t.dissatisfied), moods),
    checklistOkPct: percentOf(items - finiteOrNaN(t.checklist_failed), items),
    checklistFailed: finiteOrNaN(t.checklist_failed),
    alerts: finiteOrNaN(t.alerts_total),
    alertsOpen: finiteOrNaN(t.alerts_open),
    talkAvg: analyzed > 0 ? finiteOrNaN(t.talk_seconds) / analyzed : NaN,
  };
}

export function tanduRowMetrics(row: Row): TanduMetrics {
  const moods = finiteOrNaN(row.moods);
  const analyzed = finiteOrNaN(row.analyzed);
  const items = finiteOrNaN(row.checklist_items);
  return {
    analyzed,
    avgScore: finiteOrNaN(row.avg_score),
    satisfiedPct: percentOf(finiteOrNaN(row.satisfied), moods),
    dissatisfiedPct: percentOf(finiteOrNaN(row.dissatisfied), moods),
    checklistOkPct: percentOf(items - finiteOrNaN(row.checklist_failed), items),
    checklistFailed: finiteOrNaN(row.checklist_failed),
    alerts: finiteOrNaN(row.alerts),
    alertsOpen: NaN,
    talkAvg: analyzed > 0 ? finiteOrNaN(row.talk_seconds) / analyzed : NaN,
  };
}

export interface TanduRow extends MetricRow<TanduMetrics> {
  number: string;
}

export function tanduBreakdown(
  payload: { by_queue?: Row[]; by_ring_group?: Row[]; by_subject?: Row[] } | null | undefined,
  grouping: string,
): TanduRow[] {
  if (!payload) return [];
  const rows = rowsOf(
    grouping === 'queue'
      ? payload.by_queue
      : grouping === 'ring_group'
        ? payload.by_ring_group
        : payload.by_subject,
  );
  return rows.map((r) => {
    const ref = (typeof r.ref === 'object' && r.ref !== null ? r.ref : {}) as Row;
    const number = ref.number == null ? '' : String(ref.number);
    const type = text(r.type);
    const named = typeof ref.name === 'string' ? ref.name : '';
    const name =
      named ||
      (number
        ? type === 'agent'
          ? `Agente ${number}`
          : type === 'extension'
            ? `Ramal ${number}`
            : number
        : '—');
    return { key: `${type}:${text(ref.id)}`, number, name, v: tanduRowMetrics(r) };
  });
}
