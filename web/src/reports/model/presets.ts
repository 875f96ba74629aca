// The ready-made reports a supervisor's list starts with, one group per feature. Each group function
// builds its reports afresh, so a caller may change what it gets without touching the next caller's copy.
import { WAIT_BAND_FIELDS } from './catalog';
import {
  makePreset,
  serializeReport,
  type PeriodKind,
  type ReportDefinition,
  type SortCriterion,
} from './definition';
import type { ReportType, RowsBy } from './types';

export type PresetRow = [
  name: string,
  type: ReportType,
  rowsBy: RowsBy,
  fields: string[],
  period: PeriodKind,
  chart: [kind: string, metrics?: string[]] | null,
  sort?: [key: string, dir: 1 | -1][],
];

function build(rows: readonly PresetRow[]): ReportDefinition[] {
  return rows.map(([name, type, rowsBy, fields, period, chart, sort]) =>
    makePreset({
      name,
      type,
      rowsBy,
      fields: [...fields],
      period: { kind: period },
      chart: chart ? { kind: chart[0], metrics: [...(chart[1] ?? [])] } : { kind: 'none', metrics: [] },
      sort: (sort ?? []).map(([key, dir]): SortCriterion => ({ key, dir })),
    }),
  );
}

export const NPS_PRESET_FIELDS = [
  'attendances',
  'offered',
  'response_rate',
  'nps_answers',
  'nps_avg',
  'nps',
  'promoters_pct',
  'passives_pct',
  'detractors_pct',
];

const BASE_ROWS: PresetRow[] = [
  [
    'Resumo das filas',
    'queues',
    'queue',
    ['received', 'answered', 'abandoned', 'abandon_pct', 'tme', 'wait_max_answered', 'tma', 'sl'],
    'today',
    ['bars', ['answered', 'abandoned']],
  ],
  [
    'Filas dia a dia',
    'queues',
    'day',
    ['received', 'answered', 'abandon_pct', 'tme', 'tma', 'sl'],
    'last7',
    ['lines', ['received', 'answered']],
  ],
  [
    'Tempo de espera por faixa',
    'queues',
    'queue',
    ['answered', ...WAIT_BAND_FIELDS.answered, 'abandoned', ...WAIT_BAND_FIELDS.abandoned],
    'last7',
    ['columns', WAIT_BAND_FIELDS.abandoned],
  ],
  ['TMA por fila, dia a dia', 'queues', 'queue_day', ['answered', 'tma', 'tme'], 'last7', ['lines', ['tma']]],
  [
    'Filas semana a semana',
    'queues',
    'week',
    ['received', 'answered', 'abandon_pct', 'tme', 'tma', 'sl', 'peak_waiting'],
    'last30',
    ['lines', ['received', 'answered']],
  ],
  [
    'Produtividade dos agentes',
    'agents',
    'agent',
    [
      'offered',
      'answered',
      'no_answer',
      'canceled',
      'answer_rate',
      'tma',
      'ring_avg',
      'ring_max',
      'occupancy',
    ],
    'last7',
    ['columns', ['answered', 'no_answer', 'canceled']],
  ],
  [
    'Agentes por fila',
    'agents',
    'agent_queue',
    ['offered', 'answered', 'no_answer', 'answer_rate', 'tma', 'ring_avg'],
    'last7',
    null,
  ],
  [
    'Jornada de ontem',
    'agents',
    'agent',
    [
      'first_login',
      'last_logout',
      'logged',
      'talk_total',
      'direct_talk',
      'ring_total',
      'idle',
      'pause_sec',
      'talk_pct',
      'pause_pct',
      'idle_pct',
      'occupancy',
    ],
    'yesterday',
    null,
    [['first_login', 1]],
  ],
  [
    'Ligações diretas dos agentes',
    'agents',
    'agent',
    ['direct_in', 'direct_out', 'direct_internal', 'direct_talk', 'direct_pct'],
    'last7',
    ['columns', ['direct_in', 'direct_out', 'direct_internal']],
  ],
  [
    'Pausas de ontem',
    'agents',
    'agent',
    ['logged', 'pauses', 'pause_sec', 'pause_avg', 'pause_pct'],
    'yesterday',
    null,
    [['pause_sec', -1]],
  ],
  [
    'Abandonos no horário comercial',
    'calls',
    '',
    ['entered_at', 'queue', 'caller', 'result', 'wait', 'position'],
    'last7',
    ['by_day'],
  ],
  [
    'Pausas por motivo',
    'pauses',
    'reason',
    ['count', 'total', 'avg', 'max', 'pct'],
    'last7',
    ['by_reason'],
    [['total', -1]],
  ],
  [
    'Pausas da equipe na semana',
    'pauses',
    'pause',
    ['day', 'agent', 'reason', 'start', 'end', 'duration'],
    'last7',
    ['by_agent'],
    [
      ['day', 1],
      ['agent', 1],
    ],
  ],
];

export function basePresets(): ReportDefinition[] {
  const presets = build(BASE_ROWS);
  const abandons = presets[10];
  abandons.hours = { from: 9, to: 18 };
  abandons.weekdays = [1, 2, 3, 4, 5];
  abandons.results = ['abandoned'];
  return presets;
}

const TANDU_ROWS: PresetRow[] = [
  [
    'Qualidade por agente',
    'tandu',
    'subject',
    [
      'analyzed',
      'avg_score',
      'satisfied_pct',
      'dissatisfied_pct',
      'checklist_ok_pct',
      'calls_failed',
      'alerts',
      'talk_avg',
    ],
    'last7',
    ['bars', ['avg_score']],
    [['avg_score', 1]],
  ],
  [
    'Tandu dia a dia',
    'tandu',
    'day',
    ['analyzed', 'avg_score', 'satisfied_pct', 'dissatisfied_pct', 'checklist_ok_pct', 'alerts'],
    'last30',
    ['lines', ['satisfied_pct', 'dissatisfied_pct']],
  ],
  [
    'Chamadas analisadas de ontem',
    'tandu',
    'calls',
    [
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
    'yesterday',
    null,
    [['score', 1]],
  ],
];

export function tanduPresets(): ReportDefinition[] {
  return build(TANDU_ROWS);
}

const CHAT_ROWS: PresetRow[] = [
  [
    'Filas de chat',
    'chats',
    'queue',
    ['received', 'answered', 'unanswered', 'answer_rate', 'tme', 'first_reply_avg', 'sl', 'tma'],
    'today',
    ['bars', ['answered', 'unanswered']],
  ],
  [
    'Agentes no chat',
    'chats',
    'agent',
    [
      'answered',
      'offers',
      'offers_declined',
      'offers_timeout',
      'first_reply_after_answer_avg',
      'tma',
      'msgs_agent',
      'closed_by_agent',
    ],
    'last7',
    ['columns', ['answered', 'offers_declined', 'offers_timeout']],
  ],
  [
    'Chats dia a dia',
    'chats',
    'day',
    ['received', 'answered', 'unanswered', 'tme', 'first_reply_avg', 'sl'],
    'last30',
    ['lines', ['received', 'answered']],
  ],
  [
    'Chats por etiqueta',
    'chats',
    'tag',
    ['received', 'answered', 'tma', 'msgs_per_chat'],
    'last30',
    ['bars', ['received']],
    [['received', -1]],
  ],
  [
    'Atendimentos de chat de ontem',
    'chats',
    'sessions',
    [
      'queued_at',
      'channel',
      'customer',
      'queue',
      'agent',
      'outcome',
      'wait',
      'first_reply',
      'talk',
      'closed_by',
      'close_reason',
      'tags',
    ],
    'yesterday',
    null,
    [['queued_at', 1]],
  ],
];

export function chatPresets(): ReportDefinition[] {
  return build(CHAT_ROWS);
}

const BOT_ROWS: PresetRow[] = [
  [
    'Bots hoje',
    'bots',
    'bot',
    [
      'received',
      'resolved',
      'unanswered',
      'transferred',
      'resolved_rate',
      'bot_time_avg',
      'ai_sessions',
      'ai_not_found',
    ],
    'today',
    ['bars', ['resolved', 'unanswered', 'transferred']],
  ],
  [
    'Bots dia a dia',
    'bots',
    'day',
    ['received', 'resolved', 'unanswered', 'transferred', 'resolved_rate', 'ai_not_found'],
    'last30',
    ['lines', ['received', 'resolved']],
  ],
  [
    'Conversas de bot de ontem',
    'bots',
    'sessions',
    [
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
    'yesterday',
    null,
    [['started_at', 1]],
  ],
];

export function botPresets(): ReportDefinition[] {
  return build(BOT_ROWS);
}

const SURVEY_ROWS: PresetRow[] = [
  ['NPS por fila', 'surveys', 'queue', NPS_PRESET_FIELDS, 'last30', ['bars', ['nps']]],
  ['NPS por agente', 'surveys', 'agent', NPS_PRESET_FIELDS, 'last30', ['bars', ['nps']]],
  [
    'Pesquisas dia a dia',
    'surveys',
    'day',
    ['attendances', 'offered', 'response_rate', 'nps_answers', 'nps', 'csat_avg'],
    'last30',
    ['lines', ['nps']],
  ],
  [
    'Respostas de ontem',
    'surveys',
    'answers',
    ['asked_at', 'channel', 'queue', 'agent', 'customer', 'question', 'value_label', 'class', 'comment'],
    'yesterday',
    null,
    [['asked_at', 1]],
  ],
  ['Notas por pergunta', 'surveys', 'score', ['kind', 'count', 'pct', 'class'], 'last30', null],
];

export function surveyPresets(): ReportDefinition[] {
  return build(SURVEY_ROWS);
}

const WFM_ROWS: PresetRow[] = [
  [
    'Aderência à escala na semana',
    'adherence',
    'agent',
    [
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
    'last7',
    ['bars', ['adherence_pct']],
    [['adherence_pct', 1]],
  ],
  [
    'Pontualidade de ontem',
    'adherence',
    'agent_day',
    [
      'schedule',
      'login_planned',
      'login_actual',
      'login_late',
      'logout_planned',
      'logout_actual',
      'logout_early',
      'adherence_pct',
    ],
    'yesterday',
    null,
    [['login_late', -1]],
  ],
  [
    'Aderência dia a dia',
    'adherence',
    'day',
    ['days', 'adherence_pct', 'late_logins', 'early_logouts', 'breaks_missed', 'overrun'],
    'last30',
    ['lines', ['adherence_pct']],
  ],
  [
    'Ligações fora da jornada',
    'wfm_blocked_calls',
    '',
    ['at', 'extension', 'agent', 'direction', 'action', 'counterpart', 'schedule', 'next_start'],
    'last7',
    null,
    [['at', -1]],
  ],
];

export function wfmPresets(): ReportDefinition[] {
  return build(WFM_ROWS);
}

const LEGACY_SURVEY_ROWS: PresetRow[] = [
  [
    'NPS por fila',
    'surveys',
    'queue',
    [
      'attendances',
      'offered',
      'response_rate',
      'nps_answers',
      'nps',
      'promoters_pct',
      'passives_pct',
      'detractors_pct',
    ],
    'last30',
    ['bars', ['nps']],
  ],
  [
    'NPS por agente',
    'surveys',
    'agent',
    ['offered', 'response_rate', 'nps_answers', 'nps', 'promoters', 'passives', 'detractors', 'csat_avg'],
    'last30',
    ['bars', ['nps']],
  ],
];

/** Earlier versions of the survey presets: never created, kept to recognise a stored copy left unchanged. */
export function legacySurveyPresets(): ReportDefinition[] {
  return build(LEGACY_SURVEY_ROWS);
}

/**
 * The current version of a saved report that is still exactly an earlier survey preset (same name, same
 * stored definition), keeping the saved report's id and name; otherwise none. Any change the supervisor
 * made keeps the report as it is.
 */
export function upgradeSurveyPreset(report: ReportDefinition): ReportDefinition | null {
  if (report.type !== 'surveys') return null;
  const earlier = legacySurveyPresets().find((p) => p.name === report.name);
  if (!earlier) return null;
  if (JSON.stringify(serializeReport(report)) !== JSON.stringify(serializeReport(earlier))) return null;
  const current = surveyPresets().find((p) => p.name === report.name);
  if (!current) return null;
  return { ...current, id: report.id, name: report.name };
}

/** The rows the groups are built from, for checking that building changes none of them. */
export const PRESET_ROWS = {
  basePresets: BASE_ROWS,
  tanduPresets: TANDU_ROWS,
  chatPresets: CHAT_ROWS,
  botPresets: BOT_ROWS,
  surveyPresets: SURVEY_ROWS,
  wfmPresets: WFM_ROWS,
  legacySurveyPresets: LEGACY_SURVEY_ROWS,
};
