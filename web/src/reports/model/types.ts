// The report vocabulary: the ten report types, how each groups its rows, the key columns of grouped rows and
// the field record. Constant data and pure functions only.
import {
  BOT_OUTCOME_BADGES,
  CHANNEL_LABELS,
  TRANSFERRED_OUTSIDE_AGENTS,
  badgeOf,
  labelOf,
} from '../../supervisor/data/labels';
import {
  formatDayHourLabel,
  formatDayWeekday,
  formatMonthLabel,
  formatWeekLabel,
  pad2,
} from '../../supervisor/data/formatters';

export type ReportType =
  | 'queues'
  | 'agents'
  | 'calls'
  | 'pauses'
  | 'tandu'
  | 'chats'
  | 'bots'
  | 'surveys'
  | 'adherence'
  | 'wfm_blocked_calls';

export type ReportTypeIcon =
  | 'Layers'
  | 'Users'
  | 'PhoneCall'
  | 'Coffee'
  | 'ScanSearch'
  | 'MessagesSquare'
  | 'Bot'
  | 'SmilePlus'
  | 'CalendarClock'
  | 'PhoneOff';

export interface ReportTypeInfo {
  label: string;
  description: string;
  icon: ReportTypeIcon;
}

export const REPORT_TYPES: Record<ReportType, ReportTypeInfo> = {
  queues: { label: 'Filas', description: 'Volume, espera e nível de serviço de cada fila', icon: 'Layers' },
  agents: {
    label: 'Agentes',
    description: 'Jornada, chamadas, tempos e pausas de cada agente',
    icon: 'Users',
  },
  calls: { label: 'Chamadas', description: 'Lista das chamadas com resultado e tempos', icon: 'PhoneCall' },
  pauses: { label: 'Pausas', description: 'Cada pausa, ou o resumo por motivo e por agente', icon: 'Coffee' },
  tandu: {
    label: 'Tandu',
    description: 'Nota, humor, checklist e alertas das chamadas analisadas',
    icon: 'ScanSearch',
  },
  chats: {
    label: 'Chats',
    description: 'Atendimentos de WhatsApp e WebChat: filas, agentes, espera, 1ª resposta e encerramento',
    icon: 'MessagesSquare',
  },
  bots: {
    label: 'Bots',
    description:
      'Conversas atendidas pelos bots dos fluxos: concluídas, sem resposta, transferidas e o atendente virtual',
    icon: 'Bot',
  },
  surveys: {
    label: 'Pesquisas',
    description:
      'Pesquisa de satisfação depois do atendimento: NPS, notas, comentários e quantas foram respondidas',
    icon: 'SmilePlus',
  },
  adherence: {
    label: 'Aderência à escala',
    description: 'Quanto cada agente cumpriu a escala: entrada, saída, pausas planejadas e % de aderência',
    icon: 'CalendarClock',
  },
  wfm_blocked_calls: {
    label: 'Fora da jornada',
    description: 'Ligações barradas ou desviadas por estarem fora da jornada dos ramais dos agentes',
    icon: 'PhoneOff',
  },
};

export const REPORT_TYPE_ORDER: ReportType[] = [
  'queues',
  'agents',
  'calls',
  'pauses',
  'tandu',
  'chats',
  'bots',
  'surveys',
  'adherence',
  'wfm_blocked_calls',
];

export function isReportType(value: unknown): value is ReportType {
  return typeof value === 'string' && (REPORT_TYPE_ORDER as string[]).includes(value);
}

export function isWfmReportType(type: string): boolean {
  return type === 'adherence' || type === 'wfm_blocked_calls';
}

export type RowsBy = string;

export const ROWS_BY_OPTIONS: Record<ReportType, [RowsBy, string][]> = {
  queues: [
    ['queue', 'Por fila'],
    ['queue_agent', 'Por fila e agente'],
    ['queue_day', 'Por fila e dia'],
    ['day', 'Por dia'],
    ['week', 'Por semana'],
    ['month', 'Por mês'],
    ['hour', 'Por hora do dia'],
    ['dayhour', 'Hora a hora'],
  ],
  agents: [
    ['agent', 'Por agente'],
    ['agent_queue', 'Por agente e fila'],
    ['agent_day', 'Por agente e dia'],
    ['day', 'Por dia'],
    ['week', 'Por semana'],
    ['month', 'Por mês'],
  ],
  calls: [],
  pauses: [
    ['pause', 'Uma linha por pausa'],
    ['reason', 'Por motivo'],
    ['agent', 'Por agente'],
    ['agent_reason', 'Por agente e motivo'],
    ['day', 'Por dia'],
  ],
  tandu: [
    ['subject', 'Por agente ou ramal'],
    ['queue', 'Por fila'],
    ['ring_group', 'Por grupo de toque'],
    ['day', 'Por dia'],
    ['week', 'Por semana'],
    ['month', 'Por mês'],
    ['calls', 'Uma linha por chamada analisada'],
  ],
  chats: [
    ['queue', 'Por fila'],
    ['queue_agent', 'Por fila e agente'],
    ['agent', 'Por agente'],
    ['channel', 'Por canal'],
    ['day', 'Por dia'],
    ['week', 'Por semana'],
    ['month', 'Por mês'],
    ['hour', 'Por hora do dia'],
    ['dayhour', 'Hora a hora'],
    ['tag', 'Por etiqueta'],
    ['sessions', 'Uma linha por atendimento'],
  ],
  bots: [
    ['bot', 'Por bot'],
    ['channel', 'Por canal'],
    ['outcome', 'Por desfecho'],
    ['day', 'Por dia'],
    ['week', 'Por semana'],
    ['month', 'Por mês'],
    ['hour', 'Por hora do dia'],
    ['dayhour', 'Hora a hora'],
    ['sessions', 'Uma linha por conversa'],
  ],
  surveys: [
    ['queue', 'Por fila'],
    ['agent', 'Por agente'],
    ['queue_agent', 'Por fila e agente'],
    ['question', 'Por pergunta'],
    ['queue_question', 'Por fila e pergunta'],
    ['agent_question', 'Por agente e pergunta'],
    ['survey', 'Por pesquisa'],
    ['channel', 'Por canal'],
    ['day', 'Por dia'],
    ['week', 'Por semana'],
    ['month', 'Por mês'],
    ['hour', 'Por hora do dia'],
    ['dayhour', 'Hora a hora'],
    ['score', 'Por resposta de cada pergunta'],
    ['answers', 'Uma linha por resposta'],
    ['runs', 'Uma linha por pesquisa'],
  ],
  adherence: [
    ['agent', 'Por agente'],
    ['agent_day', 'Por agente e dia'],
    ['day', 'Por dia'],
  ],
  wfm_blocked_calls: [],
};

/** The type's default rows-by: its first option, or the empty text for a type without options. */
export function defaultRowsBy(type: ReportType): RowsBy {
  return ROWS_BY_OPTIONS[type][0]?.[0] ?? '';
}

export function isRowsByOption(type: ReportType, rowsBy: string): boolean {
  return ROWS_BY_OPTIONS[type].some(([key]) => key === rowsBy);
}

export function isDetailRows(type: ReportType, rowsBy: RowsBy): boolean {
  switch (type) {
    case 'calls':
    case 'wfm_blocked_calls':
      return true;
    case 'pauses':
      return rowsBy === 'pause';
    case 'tandu':
      return rowsBy === 'calls';
    case 'chats':
    case 'bots':
      return rowsBy === 'sessions';
    case 'surveys':
      return rowsBy === 'answers' || rowsBy === 'runs';
    default:
      return false;
  }
}

const METRIC_CHART_TYPES: ReportType[] = [
  'queues',
  'agents',
  'tandu',
  'chats',
  'bots',
  'surveys',
  'adherence',
];

export function hasMetricChart(type: ReportType): boolean {
  return METRIC_CHART_TYPES.includes(type);
}

export type SurveyRowKind = 'answers' | 'runs' | 'score' | 'question' | 'run';

export function surveyRowKind(rowsBy: RowsBy): SurveyRowKind {
  if (rowsBy === 'answers' || rowsBy === 'runs' || rowsBy === 'score') return rowsBy;
  if (rowsBy === 'question' || rowsBy === 'queue_question' || rowsBy === 'agent_question') return 'question';
  return 'run';
}

export type RowKey =
  | 'queue'
  | 'agent'
  | 'reason'
  | 'day'
  | 'week'
  | 'month'
  | 'hour'
  | 'dayhour'
  | 'subject'
  | 'ring_group'
  | 'channel'
  | 'tag'
  | 'bot'
  | 'outcome'
  | 'question'
  | 'survey'
  | 'score';

export const ROW_KEY_LABELS: Record<RowKey, string> = {
  queue: 'Fila',
  agent: 'Agente',
  reason: 'Motivo',
  day: 'Dia',
  week: 'Semana',
  month: 'Mês',
  hour: 'Hora do dia',
  dayhour: 'Dia e hora',
  subject: 'Agente ou ramal',
  ring_group: 'Grupo de toque',
  channel: 'Canal',
  tag: 'Etiqueta',
  bot: 'Bot',
  outcome: 'Desfecho',
  question: 'Pergunta',
  survey: 'Pesquisa',
  score: 'Resposta',
};

export const ROW_KEY_NOUNS: Record<RowKey, string> = {
  queue: 'fila',
  agent: 'agente',
  reason: 'motivo',
  day: 'dia',
  week: 'semana',
  month: 'mês',
  hour: 'hora do dia',
  dayhour: 'hora',
  subject: 'agente ou ramal',
  ring_group: 'grupo de toque',
  channel: 'canal',
  tag: 'etiqueta',
  bot: 'bot',
  outcome: 'desfecho',
  question: 'pergunta',
  survey: 'pesquisa',
  score: 'resposta',
};

const SINGLE_KEYS: RowKey[] = [
  'day',
  'week',
  'month',
  'hour',
  'dayhour',
  'subject',
  'ring_group',
  'channel',
  'tag',
  'bot',
  'outcome',
  'question',
  'survey',
];

export const ROW_KEY_COLUMNS: Record<string, RowKey[]> = {
  queue: ['queue'],
  queue_agent: ['queue', 'agent'],
  queue_day: ['queue', 'day'],
  agent: ['agent'],
  agent_queue: ['agent', 'queue'],
  agent_day: ['agent', 'day'],
  agent_reason: ['agent', 'reason'],
  reason: ['reason'],
  queue_question: ['queue', 'question'],
  agent_question: ['agent', 'question'],
  score: ['question', 'score'],
  ...Object.fromEntries(SINGLE_KEYS.map((k) => [k, [k]])),
};

export type KeyColumn = [RowKey, string];

export function rowKeyColumns(type: ReportType, rowsBy: RowsBy): KeyColumn[] {
  if (isDetailRows(type, rowsBy)) return [];
  const keys = Object.prototype.hasOwnProperty.call(ROW_KEY_COLUMNS, rowsBy) ? ROW_KEY_COLUMNS[rowsBy] : [];
  return keys.map((k) => [k, ROW_KEY_LABELS[k]]);
}

export function availableReportTypes(
  tandu = false,
  chats = false,
  wfm = false,
  bots = false,
  surveys = false,
): ReportType[] {
  return REPORT_TYPE_ORDER.filter((t) => {
    if (t === 'tandu') return tandu;
    if (t === 'chats') return chats;
    if (t === 'bots') return bots;
    if (t === 'surveys') return surveys;
    if (isWfmReportType(t)) return wfm;
    return true;
  });
}

const DETAIL_PHRASES: Record<string, string> = {
  'calls:': 'uma linha por chamada',
  'wfm_blocked_calls:': 'uma linha por ligação barrada ou desviada',
  'tandu:calls': 'uma linha por chamada analisada',
  'chats:sessions': 'uma linha por atendimento',
  'bots:sessions': 'uma linha por conversa',
  'surveys:answers': 'uma linha por resposta',
  'surveys:runs': 'uma linha por pesquisa',
};

export function describeRows(type: ReportType, rowsBy: RowsBy): string {
  if (type === 'calls' || type === 'wfm_blocked_calls') return DETAIL_PHRASES[`${type}:`];
  const phrase = DETAIL_PHRASES[`${type}:${rowsBy}`];
  if (phrase) return phrase;
  const option = ROWS_BY_OPTIONS[type]?.find(([key]) => key === rowsBy);
  return option ? option[1].toLowerCase() : '';
}

export type FieldKind = 'int' | 'pct' | 'dur' | 'stamp' | 'text' | 'score' | 'score10' | 'nps';

export interface ReportFieldFlags {
  byAgent?: boolean;
  byQueue?: boolean;
  detail?: boolean;
  both?: boolean;
  surveys?: boolean;
  on?: SurveyRowKind[];
}

export interface ReportField extends ReportFieldFlags {
  key: string;
  cat: string;
  short: string;
  label: string;
  kind: FieldKind;
  desc: string;
}

export function reportField(
  key: string,
  cat: string,
  short: string,
  label: string,
  kind: FieldKind,
  desc: string,
  flags?: ReportFieldFlags,
): ReportField {
  return { key, cat, short, label: label || short, kind, desc, ...flags };
}

/** Whether a field of the type may be chosen for the rows-by. */
export function fieldValidFor(type: ReportType, rowsBy: RowsBy, f: ReportField): boolean {
  switch (type) {
    case 'queues':
      return rowsBy === 'queue_agent' ? !!f.byAgent : true;
    case 'agents':
      return rowsBy === 'agent_queue' ? !!f.byQueue : true;
    case 'pauses':
      return rowsBy === 'pause' ? !!f.detail : !f.detail;
    case 'adherence':
      return rowsBy === 'agent_day' ? true : !f.detail;
    case 'tandu':
      return rowsBy === 'calls' ? !!f.detail : !f.detail || !!f.both;
    case 'chats':
      if (rowsBy === 'sessions') return !!f.detail;
      if (rowsBy === 'agent' || rowsBy === 'queue_agent') return !f.detail && !f.byQueue;
      return !f.detail && !f.byAgent;
    case 'bots':
      return rowsBy === 'sessions' ? !!f.detail : !f.detail;
    case 'surveys':
      return (f.on ?? ['run', 'question']).includes(surveyRowKind(rowsBy));
    default:
      return true;
  }
}

export type ResultRow = Record<string, unknown>;

function textOf(row: ResultRow, key: string): string {
  const v = row[key];
  return typeof v === 'string' ? v : '';
}

export function isSurveyRow(row: ResultRow): boolean {
  return 'run_id' in row || 'nps_answers' in row;
}

export function isAgentTransferredRow(row: ResultRow): boolean {
  return row.agent_transferred === true;
}

export function rowKeyText(key: RowKey | string, row: ResultRow): string {
  switch (key) {
    case 'queue':
      return textOf(row, 'queue') || textOf(row, 'queue_number');
    case 'agent': {
      if (isAgentTransferredRow(row)) return TRANSFERRED_OUTSIDE_AGENTS;
      const name = textOf(row, 'agent');
      if (name) return name;
      const number = textOf(row, 'agent_number');
      if (number) return `Agente ${number}`;
      return isSurveyRow(row) ? 'Sem agente identificado' : '';
    }
    case 'question':
      return textOf(row, 'question') || textOf(row, 'question_key');
    case 'survey': {
      const name = textOf(row, 'survey');
      if (name) return name;
      return typeof row.flow_id === 'number' ? `Pesquisa ${row.flow_id}` : '';
    }
    case 'score':
      return textOf(row, 'value_label');
    case 'reason':
      return textOf(row, 'reason');
    case 'subject': {
      const name = textOf(row, 'subject');
      if (name) return name;
      const number = textOf(row, 'subject_number');
      if (!number) return '';
      return `${textOf(row, 'subject_type') === 'agent' ? 'Agente' : 'Ramal'} ${number}`;
    }
    case 'ring_group':
      return textOf(row, 'ring_group') || textOf(row, 'ring_group_number');
    case 'channel': {
      const code = textOf(row, 'channel');
      return labelOf(CHANNEL_LABELS, code) ?? code;
    }
    case 'tag':
      return textOf(row, 'tag');
    case 'bot':
      return textOf(row, 'bot');
    case 'outcome': {
      const code = textOf(row, 'outcome');
      return badgeOf(BOT_OUTCOME_BADGES, code)?.label ?? code;
    }
    case 'day': {
      const day = textOf(row, 'day');
      return day ? formatDayWeekday(day) : '';
    }
    case 'week': {
      const week = textOf(row, 'week');
      return week ? formatWeekLabel(week) : '';
    }
    case 'month': {
      const month = textOf(row, 'month');
      return month ? formatMonthLabel(month) : '';
    }
    case 'hour': {
      const v = row.hour;
      const h = typeof v === 'string' ? (v.trim() === '' ? NaN : Number(v)) : typeof v === 'number' ? v : NaN;
      return Number.isFinite(h) ? `${pad2(h)}h às ${pad2(h + 1)}h` : '';
    }
    case 'dayhour': {
      const stamp = textOf(row, 'dayhour');
      return stamp ? formatDayHourLabel(stamp) : '';
    }
    default:
      return '';
  }
}

export function rowKeyShortText(key: RowKey | string, row: ResultRow): string {
  switch (key) {
    case 'hour': {
      const full = rowKeyText('hour', row);
      return full ? full.slice(0, 3) : '';
    }
    case 'dayhour': {
      const s = textOf(row, 'dayhour');
      return s ? `${s.slice(8, 10)}/${s.slice(5, 7)} ${s.slice(11, 13)}h` : '';
    }
    case 'week': {
      const s = textOf(row, 'week');
      return s ? `sem. ${s.slice(8, 10)}/${s.slice(5, 7)}` : '';
    }
    case 'question': {
      const full = rowKeyText('question', row);
      return full.length > 22 ? `${full.slice(0, 21)}…` : full;
    }
    default:
      return rowKeyText(key, row);
  }
}
