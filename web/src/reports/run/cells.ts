// One row order and one set of display texts for the result table, the exports and the editor's examples,
// so a file always shows what the screen shows.
import { closeReasonLabel } from '../../chat/model/sessions';
import {
  datePart,
  formatCount,
  formatDateBr,
  formatDecimal1,
  formatDurationOrDash,
  formatPercent,
  formatScore,
  formatSigned,
  formatStampShort,
  timePart,
} from '../../supervisor/data/formatters';
import {
  BOT_END_REASON_LABELS,
  BOT_OUTCOME_BADGES,
  CHANNEL_LABELS,
  CHAT_OUTCOME_BADGES,
  CLOSED_BY_LABELS,
  NPS_CLASS_BADGES,
  QUESTION_KIND_LABELS,
  SURVEY_RUN_STATUS_LABELS,
  SURVEY_STATUS_BADGES,
  badgeOf,
  labelOf,
  surveyReasonLabel,
  type BadgeMap,
  type LabelMap,
} from '../../supervisor/data/labels';
import type { SortCriterion } from '../model/definition';
import {
  CALL_DIRECTION_LABELS,
  CALL_RESULT_BADGES,
  CLASSIFICATION_LABELS,
  HANGUP_SIDE_LABELS,
  MOOD_BADGES,
  aiExitLabel,
} from '../model/labels';
import { rowKeyText, type ReportField, type ReportType, type ResultRow } from '../model/types';
import { isSingleDay, type ReportResult } from './run';

export const TANDU_TOTAL_KEYS: Record<string, string> = {
  talk: 'talk_total',
  score: 'avg_score',
  checklist_failed: 'checklist_failed',
  alerts: 'alerts',
  survey_nps_score: 'survey_nps_avg',
  survey_csat_score: 'survey_csat_avg',
};
export const CHAT_TOTAL_KEYS: Record<string, string> = { talk: 'talk_total', transfers: 'transferred' };
export const BOT_TOTAL_KEYS: Record<string, string> = {
  bot_time: 'bot_time_total',
  msgs: 'msgs_total',
  ai_turns: 'ai_turns',
  ai_misses: 'ai_not_found',
};
export const SURVEY_TOTAL_KEYS: Record<string, Record<string, string>> = {
  answers: { answered: 'questions_answered' },
  runs: { questions_asked: 'questions_asked', questions_answered: 'questions_answered' },
};

const LAST = '\uffff';
const KEY_TEXT_SORTS = [
  'queue',
  'agent',
  'reason',
  'subject',
  'ring_group',
  'channel',
  'tag',
  'bot',
  'question',
  'survey',
];

type SortValue = string | number | null;

function str(v: unknown): string | null {
  return typeof v === 'string' ? v : null;
}

/** The label of a code: the entry's text, else the code itself; null for an empty or non-text code. */
function labelSort(map: LabelMap, v: unknown): SortValue {
  const code = str(v);
  if (!code) return null;
  return labelOf(map, code) ?? code;
}

function badgeSort(map: BadgeMap, v: unknown): SortValue {
  const code = str(v);
  if (!code) return null;
  return badgeOf(map, code)?.label ?? code;
}

function yesNo(v: unknown): string | null {
  return v === true ? 'Sim' : v === false ? 'Não' : null;
}

export function sortValue(row: ResultRow, key: string, type: ReportType): SortValue {
  if (KEY_TEXT_SORTS.includes(key)) {
    const hidden = key === 'agent' && !str(row.agent) && row.agent_hidden === true;
    const text = hidden ? 'Outro agente' : rowKeyText(key, row);
    return text === '' ? null : text;
  }
  const v = row[key];
  if (type === 'surveys') {
    switch (key) {
      case 'score':
      case 'value_label':
        return typeof row.value === 'number' && Number.isFinite(row.value) ? row.value : null;
      case 'kind':
        return labelSort(QUESTION_KIND_LABELS, v);
      case 'status':
        return labelSort(SURVEY_RUN_STATUS_LABELS, v);
      case 'survey_status':
        return badgeSort(SURVEY_STATUS_BADGES, v);
      case 'end_reason':
      case 'survey_reason':
        return str(v) ? surveyReasonLabel(v) : null;
      case 'class':
        return badgeOf(NPS_CLASS_BADGES, v)?.label ?? null;
      case 'transferred':
      case 'answered':
      case 'alert':
        return yesNo(v);
      case 'via':
        return v === 'whatsapp' ? 'Sim' : 'Não';
      case 'audio_seconds':
        return row.answered === false ? null : typeof v === 'number' && Number.isFinite(v) ? v : null;
      default:
        break;
    }
  }
  switch (key) {
    case 'outcome': {
      const code = str(v);
      if (!code) return null;
      return badgeOf(CHAT_OUTCOME_BADGES, code)?.label ?? badgeOf(BOT_OUTCOME_BADGES, code)?.label ?? code;
    }
    case 'closed_by':
      return labelSort(CLOSED_BY_LABELS, v);
    case 'close_reason':
      return str(v) ? closeReasonLabel(v as string) : null;
    case 'ai_exit':
      return str(v) ? aiExitLabel(v) : null;
    case 'end_reason':
      return labelSort(BOT_END_REASON_LABELS, v);
    default:
      break;
  }
  if (key === 'end' && v === null && typeof row.start === 'string') return LAST;
  if (key === 'last_logout' && v === null && row.still_logged === true) return LAST;
  if (key === 'result') return badgeSort(CALL_RESULT_BADGES, v);
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  return null;
}

const collator = new Intl.Collator('pt-BR');

export function compareRows(a: ResultRow, b: ResultRow, key: string, dir: number, type: ReportType): number {
  const va = sortValue(a, key, type);
  const vb = sortValue(b, key, type);
  if (va === null || vb === null) {
    if (va === null && vb === null) return 0;
    return va === null ? 1 : -1;
  }
  if (typeof va === 'string' || typeof vb === 'string') {
    return collator.compare(String(va), String(vb)) * dir;
  }
  return (va < vb ? -1 : va > vb ? 1 : 0) * dir;
}

export function sortedRows(result: ReportResult, lead: SortCriterion | null): ResultRow[] {
  const rows = Array.isArray(result.data.rows) ? result.data.rows : [];
  const own = result.report.sort ?? [];
  const criteria = lead ? [lead, ...own.filter((c) => c.key !== lead.key)] : own;
  if (criteria.length === 0) return [...rows];
  const type = result.report.type;
  // Decorated with the server's index: the sort stays stable whatever the engine does.
  return rows
    .map((row, index) => ({ row, index }))
    .sort((x, y) => {
      for (const c of criteria) {
        const r = compareRows(x.row, y.row, c.key, c.dir, type);
        if (r !== 0) return r;
      }
      return x.index - y.index;
    })
    .map((x) => x.row);
}

export function numericText(field: Pick<ReportField, 'kind'>, value: unknown): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  switch (field.kind) {
    case 'dur':
      return formatDurationOrDash(value);
    case 'pct':
      return formatPercent(value);
    case 'score':
      return formatDecimal1(value);
    case 'score10':
      return formatScore(value);
    case 'nps':
      return formatSigned(value);
    default:
      return formatCount(value);
  }
}

export function callAgentText(row: ResultRow): string {
  if (typeof row.agent === 'string' && row.agent !== '') return row.agent;
  return row.agent_hidden === true ? 'Outro agente' : '';
}

function dateTime(v: unknown): string {
  return typeof v === 'string' ? `${formatDateBr(datePart(v))} ${timePart(v)}` : '';
}

function labelText(map: LabelMap, v: unknown): string {
  return typeof v === 'string' ? (labelOf(map, v) ?? v) : '';
}

function badgeText(map: BadgeMap, v: unknown): string {
  return typeof v === 'string' ? (badgeOf(map, v)?.label ?? v) : '';
}

type CellRule = (v: unknown, row: ResultRow, key: string) => string | undefined;

const keyText: CellRule = (_v, row, key) => rowKeyText(key, row);

const TYPE_CELLS: Partial<Record<ReportType, Record<string, CellRule>>> = {
  calls: {
    entered_at: (v) => dateTime(v),
    result: (v) => badgeText(CALL_RESULT_BADGES, v),
    agent: (_v, row) => callAgentText(row),
  },
  pauses: {
    day: (v) => (typeof v === 'string' ? formatDateBr(v) : ''),
    start: (v) => (typeof v === 'string' ? timePart(v) : ''),
    end: (v) => (typeof v === 'string' ? timePart(v) : 'em andamento'),
  },
  tandu: {
    started_at: (v) => dateTime(v),
    direction: (v) => labelText(CALL_DIRECTION_LABELS, v),
    mood: (v) => badgeText(MOOD_BADGES, v),
    classification: (v) => labelText(CLASSIFICATION_LABELS, v),
    hangup_side: (v) => labelText(HANGUP_SIDE_LABELS, v),
    subject: keyText,
    queue: keyText,
    ring_group: keyText,
  },
  chats: {
    queued_at: (v) => dateTime(v),
    channel: (v) => labelText(CHANNEL_LABELS, v),
    outcome: (v) => badgeText(CHAT_OUTCOME_BADGES, v),
    closed_by: (v) => labelText(CLOSED_BY_LABELS, v),
    close_reason: (v) => closeReasonLabel(typeof v === 'string' ? v : ''),
    queue: keyText,
    agent: keyText,
    tag: keyText,
  },
  bots: {
    started_at: (v) => dateTime(v),
    channel: (v) => labelText(CHANNEL_LABELS, v),
    outcome: (v) => badgeText(BOT_OUTCOME_BADGES, v),
    ai_exit: (v) => aiExitLabel(v),
    end_reason: (v) => labelText(BOT_END_REASON_LABELS, v),
    closed_by: (v) => labelText(CLOSED_BY_LABELS, v),
    close_reason: (v) => closeReasonLabel(typeof v === 'string' ? v : ''),
    bot: keyText,
  },
  surveys: {
    ended_at: (v) => dateTime(v),
    asked_at: (v) => dateTime(v),
    answered_at: (v) => dateTime(v),
    alert_acknowledged_at: (v) => dateTime(v),
    channel: (v) => labelText(CHANNEL_LABELS, v),
    kind: (v) => labelText(QUESTION_KIND_LABELS, v),
    status: (v) => labelText(SURVEY_RUN_STATUS_LABELS, v),
    survey_status: (v) => badgeText(SURVEY_STATUS_BADGES, v),
    end_reason: (v) => surveyReasonLabel(v),
    survey_reason: (v) => surveyReasonLabel(v),
    class: (v) => badgeText(NPS_CLASS_BADGES, v),
    transferred: (v) => yesNo(v) ?? '',
    answered: (v) => yesNo(v) ?? '',
    alert: (v) => yesNo(v) ?? '',
    via: (v) => (v === 'whatsapp' ? 'Sim' : 'Não'),
    audio_seconds: (_v, row) => (row.answered === false ? '' : undefined),
    queue: keyText,
    agent: keyText,
    question: keyText,
    survey: keyText,
  },
};

export function cellText(field: ReportField, row: ResultRow, result: ReportResult): string {
  const v = row[field.key];
  if (field.kind === 'stamp') {
    if (typeof v === 'string') return formatStampShort(v, isSingleDay(result, row));
    return field.key === 'last_logout' && row.still_logged === true ? 'logado' : '';
  }
  const rules = TYPE_CELLS[result.report.type];
  if (rules && Object.prototype.hasOwnProperty.call(rules, field.key)) {
    const text = rules[field.key](v, row, field.key);
    if (text !== undefined) return text;
  }
  if (field.kind === 'text') return typeof v === 'string' ? v : '';
  if (typeof v === 'number' && Number.isFinite(v)) return numericText(field, v);
  return '';
}

function totalsMap(result: ReportResult): Record<string, string> {
  switch (result.report.type) {
    case 'tandu':
      return TANDU_TOTAL_KEYS;
    case 'chats':
      return CHAT_TOTAL_KEYS;
    case 'bots':
      return BOT_TOTAL_KEYS;
    case 'surveys':
      return SURVEY_TOTAL_KEYS[result.report.rowsBy] ?? {};
    default:
      return {};
  }
}

export function totalsCellText(
  field: ReportField,
  index: number,
  totals: ResultRow | null | undefined,
  result: ReportResult,
): string {
  const t = totals ?? {};
  if (field.key === 'duration') return formatDurationOrDash(t.duration);
  const map = totalsMap(result);
  if (Object.prototype.hasOwnProperty.call(map, field.key)) {
    const value = t[map[field.key]];
    return typeof value === 'number' ? numericText(field, value) : '';
  }
  return index === 0 ? 'Total' : '';
}

export interface GroupBand {
  cat: string;
  n: number;
  first: number;
}

export function groupBands(fields: Pick<ReportField, 'cat'>[]): GroupBand[] {
  const bands: GroupBand[] = [];
  fields.forEach((f, i) => {
    const last = bands[bands.length - 1];
    if (last && last.cat === f.cat) last.n += 1;
    else bands.push({ cat: f.cat, n: 1, first: i });
  });
  return bands;
}
