// Turning a definition into a run: the period as two local dates, the request body, and the texts shown
// when a run or a save fails.
import { HttpError } from '../../session/apiClient';
import { addDays, formatDateBr, isoDateOf, parseIsoDate } from '../../supervisor/data/formatters';
import { findField, type ReportDefinition, type ReportPeriod } from '../model/definition';
import type { ReportCatalog } from '../model/catalog';
import { PERIOD_LABELS } from '../model/labels';
import { rowKeyColumns, type KeyColumn, type ReportField, type ResultRow } from '../model/types';
import { refusalText } from '../../core/format/serverText';

export interface ReportRange {
  start: string;
  end: string;
  label: string;
}

export interface ReportRunQuery {
  type: string;
  rows_by: string;
  start: string;
  end: string;
  hours?: { from: number; to: number };
  weekdays?: number[];
  queues?: string[];
  agents?: string[];
  results?: string[];
  reasons?: string[];
  ring_groups?: string[];
  extensions?: string[];
  directions?: string[];
  chat_queues?: number[];
  channels?: string[];
  bots?: number[];
  questions?: string[];
  surveys?: number[];
}

export interface PauseRecord {
  agent_number?: string;
  agent_name?: string;
  reason?: string;
  day?: string;
  start?: string;
  end?: string | null;
  duration_sec?: number;
}

export interface ReportRunData {
  rows: ResultRow[];
  totals?: ResultRow | null;
  days: string[];
  pauses?: PauseRecord[];
  truncated?: boolean;
  sla?: { formula?: string; answer_target_sec?: number; abandon_target_sec?: number } | null;
  wait_bands?: unknown;
}

export interface ReportResult {
  report: ReportDefinition;
  data: ReportRunData;
  range: ReportRange;
  ranAt: Date;
}

export const PREVIEW_KEY = 'preview';

const REAL_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A stored custom date that is no real calendar date counts as missing, so a run never sends NaN dates. */
function realDate(text: unknown): Date | null {
  if (typeof text !== 'string') return null;
  const m = REAL_DATE.exec(text);
  if (!m) return null;
  const date = parseIsoDate(text);
  return isoDateOf(date) === text ? date : null;
}

export function resolvePeriod(period: ReportPeriod, now: Date = new Date()): ReportRange {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  let start = today;
  let end = today;
  switch (period.kind) {
    case 'yesterday':
      start = end = addDays(today, -1);
      break;
    case 'last7':
      start = addDays(today, -6);
      break;
    case 'last_week': {
      const monday = addDays(today, -((today.getDay() + 6) % 7));
      start = addDays(monday, -7);
      end = addDays(monday, -1);
      break;
    }
    case 'last30':
      start = addDays(today, -29);
      break;
    case 'this_month':
      start = new Date(today.getFullYear(), today.getMonth(), 1);
      break;
    case 'last_month':
      start = new Date(today.getFullYear(), today.getMonth() - 1, 1);
      end = new Date(today.getFullYear(), today.getMonth(), 0);
      break;
    case 'custom':
      start = realDate(period.from) ?? addDays(today, -6);
      end = realDate(period.to) ?? today;
      if (end < start) end = start;
      break;
    default:
      break;
  }
  const s = isoDateOf(start);
  const e = isoDateOf(end);
  const dates = s === e ? formatDateBr(s) : `${formatDateBr(s)} a ${formatDateBr(e)}`;
  const label = period.kind === 'custom' ? dates : `${PERIOD_LABELS[period.kind] ?? ''} · ${dates}`;
  return { start: s, end: e, label };
}

export function buildRunQuery(report: ReportDefinition, range: ReportRange): ReportRunQuery {
  const q: ReportRunQuery = { type: report.type, rows_by: report.rowsBy, start: range.start, end: range.end };
  if (report.hours) q.hours = { from: report.hours.from, to: report.hours.to };
  if (report.weekdays.length) q.weekdays = [...report.weekdays];
  const t = report.type;
  if (report.queues.length && t !== 'chats' && t !== 'bots') q.queues = [...report.queues];
  if (report.agents.length && t !== 'queues' && t !== 'bots') q.agents = [...report.agents];
  const put = <K extends keyof ReportRunQuery>(key: K, list: unknown[]) => {
    if (list.length) (q as unknown as Record<string, unknown>)[key] = [...list];
  };
  if (t === 'calls') put('results', report.results);
  if (t === 'pauses') put('reasons', report.reasons);
  if (t === 'tandu') {
    put('ring_groups', report.ringGroups);
    put('extensions', report.extensions);
    put('directions', report.directions);
  }
  if (t === 'chats' || t === 'surveys') put('chat_queues', report.chatQueues);
  if (t === 'chats' || t === 'bots' || t === 'surveys') put('channels', report.channels);
  if (t === 'bots') put('bots', report.bots);
  if (t === 'surveys') {
    put('questions', report.questions);
    put('surveys', report.surveys);
  }
  return q;
}

export function resultKeyColumns(result: ReportResult): KeyColumn[] {
  return rowKeyColumns(result.report.type, result.report.rowsBy);
}

export function resultFields(catalog: ReportCatalog, result: ReportResult): ReportField[] {
  const out: ReportField[] = [];
  for (const key of result.report.fields) {
    const f = findField(catalog, result.report.type, key, result.report.rowsBy);
    if (f) out.push(f);
  }
  return out;
}

export function isSingleDay(result: ReportResult, row: ResultRow): boolean {
  return typeof row.day === 'string' || (Array.isArray(result.data.days) && result.data.days.length === 1);
}

export function textOrEmpty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export const NO_CONNECTION_TEXT = 'Sem conexão com o servidor. Tente de novo.';
export const RUN_FAILED_TEXT = 'Não foi possível executar o relatório. Tente de novo.';
export const REPORTS_NEED_UPDATE_TEXT =
  'Os Relatórios Históricos precisam da atualização do servidor (API 2.36).';

interface ErrorFacts {
  answered: boolean;
  status: number;
  code: string;
  message: string;
}

function factsOf(error: unknown, where: string): ErrorFacts {
  if (error instanceof HttpError) {
    return {
      answered: error.status > 0,
      status: error.status,
      code: error.error?.code ?? '',
      message: refusalText(error, where),
    };
  }
  return { answered: false, status: 0, code: '', message: '' };
}

const hasWord = (text: string, word: string, flags: string) =>
  new RegExp(`(^|[^\\p{L}\\p{N}_])${word}($|[^\\p{L}\\p{N}_])`, `u${flags}`).test(text);

export function runErrorText(error: unknown): string {
  const e = factsOf(error, 'report_run');
  if (!e.answered) return NO_CONNECTION_TEXT;
  if (e.status === 404) return REPORTS_NEED_UPDATE_TEXT;
  if (e.status === 403 && e.code === 'SUPERVISOR_VIEW_DISABLED') {
    if (hasWord(e.message, 'pesquisa', 'i')) return 'Pesquisa de satisfação não liberada para o seu usuário';
    if (hasWord(e.message, 'bots', 'i')) return 'Bots não liberados para o seu usuário';
    if (hasWord(e.message, 'chat', 'i')) return 'Filas de chat não liberadas para o seu usuário';
    if (hasWord(e.message, 'Tandu', '')) return 'Tandu não liberado para o seu usuário';
    return 'Relatórios Históricos não liberados para o seu usuário';
  }
  if (e.status === 403 && e.code === 'SUPERVISOR_OUT_OF_SCOPE') {
    return `${e.message}. Edite o relatório e escolha filas e agentes que você pode ver.`;
  }
  if (e.status === 403) return 'Sem acesso a estes dados';
  if (e.status === 400 && e.message) return e.message;
  return RUN_FAILED_TEXT;
}

export function saveErrorText(error: unknown): string {
  const e = factsOf(error, 'report_save');
  if (!e.answered) return NO_CONNECTION_TEXT;
  if (e.status === 409) return 'Já existe um relatório com esse nome.';
  if (e.status === 404) return 'Este relatório não existe mais (foi excluído em outro computador).';
  if (e.status === 400 && e.message) return e.message;
  return 'Não foi possível salvar o relatório. Tente de novo.';
}
