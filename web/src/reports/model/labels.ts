// Texts and chip tones for report settings and result codes that belong to the reports alone.
import type { BadgeMap, LabelMap, OptionList } from '../../supervisor/data/labels';
import { labelOf } from '../../supervisor/data/labels';

export const PERIOD_OPTIONS: OptionList = [
  ['today', 'Hoje'],
  ['yesterday', 'Ontem'],
  ['last7', 'Últimos 7 dias'],
  ['last_week', 'Semana passada'],
  ['last30', 'Últimos 30 dias'],
  ['this_month', 'Este mês'],
  ['last_month', 'Mês passado'],
  ['custom', 'Datas fixas'],
];
export const PERIOD_LABELS: LabelMap = Object.fromEntries(PERIOD_OPTIONS);

export const CALL_RESULT_OPTIONS: OptionList = [
  ['answered', 'Atendidas'],
  ['abandoned', 'Abandonadas'],
  ['timeout', 'Tempo esgotado'],
  ['key', 'Saíram por tecla'],
  ['empty', 'Sem agentes'],
];

export const CALL_RESULT_BADGES: BadgeMap = {
  answered: { tone: 'ok', label: 'Atendida' },
  abandoned: { tone: 'danger', label: 'Abandonada' },
  timeout: { tone: 'warn', label: 'Tempo esgotado' },
  key: { tone: 'neutral', label: 'Saiu por tecla' },
  empty: { tone: 'neutral', label: 'Sem agentes' },
  waiting: { tone: 'neutral', label: 'Esperando' },
};

export const CHART_KIND_OPTIONS: Record<'summary' | 'calls' | 'pauses', OptionList> = {
  summary: [
    ['none', 'Sem gráfico'],
    ['columns', 'Colunas'],
    ['lines', 'Linhas'],
    ['bars', 'Barras'],
  ],
  calls: [
    ['none', 'Sem gráfico'],
    ['by_hour', 'Por hora'],
    ['by_day', 'Por dia'],
  ],
  pauses: [
    ['none', 'Sem gráfico'],
    ['by_reason', 'Tempo por motivo'],
    ['by_agent', 'Tempo por agente'],
    ['by_day', 'Tempo por dia'],
  ],
};

export const FIELD_KIND_NOUNS: LabelMap = {
  int: 'quantidade',
  dur: 'tempo',
  pct: 'porcentagem',
  score: 'nota de 0 a 5',
  score10: 'nota de 0 a 10',
  nps: 'NPS',
};

export const CALL_DIRECTION_OPTIONS: OptionList = [
  ['inbound', 'Recebidas'],
  ['outbound', 'Feitas'],
  ['internal', 'Internas'],
];
export const CALL_DIRECTION_LABELS: LabelMap = {
  inbound: 'Recebida',
  outbound: 'Feita',
  internal: 'Interna',
};

export const MOOD_BADGES: BadgeMap = {
  satisfied: { tone: 'ok', label: 'Satisfeito' },
  neutral: { tone: 'neutral', label: 'Neutro' },
  dissatisfied: { tone: 'danger', label: 'Insatisfeito' },
};

export const CLASSIFICATION_LABELS: LabelMap = {
  valid: 'Válida',
  inconsistent: 'Inconsistente',
  electronic_service: 'Serviço eletrônico',
  invalid: 'Inválida',
};

export const HANGUP_SIDE_LABELS: LabelMap = { customer: 'Cliente', agent: 'Atendente' };

export const AI_EXIT_LABELS: LabelMap = {
  handoff_request: 'Transferiu a pedido do cliente',
  handoff_not_found: 'Transferiu por não saber',
  handoff_limit: 'Transferiu por limite de trocas',
  farewell: 'Despedida',
  timeout: 'Cliente parou de responder',
  unavailable: 'IA indisponível',
};

export function aiExitLabel(code: unknown): string {
  if (typeof code !== 'string' || code === '') return '';
  if (code.startsWith('exit:')) return `Saída ${code.slice(5)}`;
  return labelOf(AI_EXIT_LABELS, code) ?? code;
}

export const SURVEY_CHANNEL_OPTIONS: OptionList = [
  ['voice', 'Ligação'],
  ['whatsapp', 'WhatsApp'],
];
