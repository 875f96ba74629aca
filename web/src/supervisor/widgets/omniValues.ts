/** Value texts and hero values of the AI analysis, chat, bot and survey figures. */
import {
  BOT_METRIC_BY_KEY,
  CHAT_METRIC_BY_KEY,
  SURVEY_METRIC_BY_KEY,
  TANDU_METRIC_BY_KEY,
} from '../catalogues/metrics';
import type { DashboardData } from '../data/dashboardTypes';
import { formatSigned } from '../data/formatters';
import { surveyTotals } from '../data/surveyMetrics';
import { botMetrics, chatMetrics, tanduTotals } from '../data/omniMetrics';
import { formatWidgetCount, formatWidgetDuration, formatWidgetPercent } from './formats';
import type { HeroValue } from './HeroLayout';

const MISSING = '—';
const fin = (v: number) => Number.isFinite(v);

/** One decimal with a decimal comma. */
export function formatScore(value: number): string {
  return fin(value) ? value.toFixed(1).replace('.', ',') : MISSING;
}

const countOrMissing = (v: number) => (fin(v) ? formatWidgetCount(v) : MISSING);

function byKind(kind: string | undefined, value: number): string {
  switch (kind) {
    case 'duration':
      return formatWidgetDuration(value);
    case 'percent':
      return formatWidgetPercent(value);
    case 'score':
    case 'score10':
      return formatScore(value);
    case 'nps':
      return formatSigned(value);
    default:
      return countOrMissing(value);
  }
}

export const formatTanduValue = (key: string, value: number) => byKind(TANDU_METRIC_BY_KEY[key]?.kind, value);
export const formatChatValue = (key: string, value: number) => byKind(CHAT_METRIC_BY_KEY[key]?.kind, value);
export const formatBotValue = (key: string, value: number) => byKind(BOT_METRIC_BY_KEY[key]?.kind, value);
export const formatSurveyValue = (key: string, value: number) =>
  byKind(SURVEY_METRIC_BY_KEY[key]?.kind, value);

export function tanduHeroValue(metric: string, data: DashboardData): HeroValue {
  const t = tanduTotals(data.tandu);
  const common = fin(t.analyzed) ? `${formatWidgetCount(t.analyzed)} chamadas analisadas hoje` : '';
  switch (metric) {
    case 'tanduScore':
      return { value: t.avgScore, text: formatScore(t.avgScore), ctx: common };
    case 'tanduAnalyzed':
      return {
        value: t.analyzed,
        text: formatTanduValue('analyzed', t.analyzed),
        ctx: fin(t.avgScore) ? `nota média ${formatScore(t.avgScore)}` : '',
      };
    case 'tanduSatisfiedPct':
      return { value: t.satisfiedPct, text: formatWidgetPercent(t.satisfiedPct), ctx: common };
    case 'tanduDissatisfiedPct':
      return { value: t.dissatisfiedPct, text: formatWidgetPercent(t.dissatisfiedPct), ctx: common };
    default:
      return {
        value: t.alertsOpen,
        text: formatWidgetCount(t.alertsOpen),
        ctx: fin(t.alerts) ? `${formatWidgetCount(t.alerts)} alertas hoje` : '',
      };
  }
}

export function chatHeroValue(metric: string, data: DashboardData, ids: readonly number[]): HeroValue {
  const m = chatMetrics(data, ids);
  const waiting = `${formatChatValue('waitingNow', m.waitingNow)} esperando agora`;
  switch (metric) {
    case 'chatActive':
      return { value: m.activeNow, text: formatChatValue('activeNow', m.activeNow), ctx: waiting };
    case 'chatLongestWait':
      return { value: m.longestWait, text: formatWidgetDuration(m.longestWait), ctx: waiting };
    case 'chatAnswered':
      return {
        value: m.answered,
        text: formatChatValue('answered', m.answered),
        ctx: fin(m.received)
          ? `${formatWidgetPercent(m.answerRate)} dos ${formatWidgetCount(m.received)} recebidos hoje`
          : '',
      };
    case 'chatSl':
      return {
        value: m.sl,
        text: formatWidgetPercent(m.sl),
        ctx: fin(m.answered)
          ? `1ª resposta no prazo da fila · ${formatWidgetCount(m.answered)} atendidos hoje`
          : '',
      };
    default:
      return {
        value: m.waitingNow,
        text: formatChatValue('waitingNow', m.waitingNow),
        ctx: `${formatChatValue('activeNow', m.activeNow)} em atendimento agora`,
      };
  }
}

export function botHeroValue(metric: string, data: DashboardData, ids: readonly number[]): HeroValue {
  const m = botMetrics(data, ids);
  const zero = (v: number) => (fin(v) ? v : 0);
  const common = fin(m.received)
    ? `das ${formatWidgetCount(m.received - zero(m.inBotToday))} que saíram do bot hoje`
    : '';
  switch (metric) {
    case 'botLongest':
      return {
        value: m.longestInBot,
        text: formatWidgetDuration(m.longestInBot),
        ctx: `${formatBotValue('talkingNow', m.talkingNow)} conversando agora`,
      };
    case 'botResolved':
      return {
        value: m.resolved,
        text: formatBotValue('resolved', m.resolved),
        ctx: common ? `${formatWidgetPercent(m.resolvedRate)} ${common}` : '',
      };
    case 'botTransferred':
      return {
        value: m.transferred,
        text: formatBotValue('transferred', m.transferred),
        ctx: common ? `${formatWidgetPercent(m.transferRate)} ${common}` : '',
      };
    default:
      return {
        value: m.talkingNow,
        text: formatBotValue('talkingNow', m.talkingNow),
        ctx:
          m.talkingNow > 0 && fin(m.longestInBot)
            ? `maior tempo no bot ${formatWidgetDuration(m.longestInBot)}`
            : '',
      };
  }
}

export function surveyHeroValue(metric: string, data: DashboardData): HeroValue {
  const t = surveyTotals(data);
  const common = fin(t.offered)
    ? `${formatWidgetCount(t.offered)} ${t.offered === 1 ? 'pesquisa feita' : 'pesquisas feitas'} hoje`
    : '';
  switch (metric) {
    case 'surveyAnswered':
      return {
        value: t.answered,
        text: countOrMissing(t.answered),
        ctx: common ? `${formatWidgetPercent(t.responseRate)} das ${common}` : '',
      };
    case 'surveyResponseRate':
      return {
        value: t.responseRate,
        text: formatWidgetPercent(t.responseRate),
        ctx: common && fin(t.answered) ? `${formatWidgetCount(t.answered)} respondidas de ${common}` : '',
      };
    default:
      return {
        value: t.nps,
        text: formatSigned(t.nps),
        ctx: fin(t.npsAnswers)
          ? `${formatWidgetCount(t.npsAnswers)} ${t.npsAnswers === 1 ? 'resposta NPS' : 'respostas NPS'} hoje`
          : '',
      };
  }
}
