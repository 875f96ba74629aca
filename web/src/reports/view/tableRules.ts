// The screen-only rules of the result table: which column drills into pauses, the voice-comment text, the
// header click, paging and the footer's row noun.
import type { SortCriterion } from '../model/definition';
import { isDetailRows, type ReportField, type ResultRow } from '../model/types';
import type { ReportResult } from '../run/run';
import { formatCount } from '../../supervisor/data/formatters';

export const PAGE_SIZE = 50;

export interface PauseDrillTarget {
  agent: string | null;
  reason: string | null;
  day: string | null;
}

export function drillColumn(result: ReportResult): string {
  const { type, rowsBy, fields } = result.report;
  if (type === 'agents' && rowsBy !== 'agent_queue') {
    if (fields.includes('pauses')) return 'pauses';
    if (fields.includes('pause_sec')) return 'pause_sec';
  }
  if (type === 'pauses' && rowsBy !== 'pause') {
    if (fields.includes('count')) return 'count';
    if (fields.includes('total')) return 'total';
  }
  return '';
}

const nonEmpty = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null);

export function drillTargetOf(row: ResultRow): PauseDrillTarget | null {
  const target = { agent: nonEmpty(row.agent_number), reason: nonEmpty(row.reason), day: nonEmpty(row.day) };
  return target.agent || target.reason || target.day ? target : null;
}

export function voiceCommentText(row: ResultRow): string {
  if (row.transcript_status === 'pending') return 'Comentário por voz · transcrição em andamento';
  if (row.transcript_status === 'failed') return 'Comentário por voz · sem transcrição';
  return 'Comentário por voz';
}

export function isNumericKind(kind: string): boolean {
  return kind !== 'text' && kind !== 'stamp';
}

/** The active criterion: the clicked one, else the report's first. */
export function activeCriterion(result: ReportResult, lead: SortCriterion | null): SortCriterion | null {
  return lead ?? result.report.sort[0] ?? null;
}

/** A header click: the active column reverses; any other starts descending for numbers, ascending otherwise. */
export function headerClick(
  key: string,
  field: ReportField | null,
  active: SortCriterion | null,
): SortCriterion {
  if (active && active.key === key) return { key, dir: active.dir === 1 ? -1 : 1 };
  return { key, dir: field && isNumericKind(field.kind) ? -1 : 1 };
}

export function pageCount(n: number): number {
  return Math.ceil(n / PAGE_SIZE);
}

export function pageRangeText(page: number, n: number): string {
  return `${page * PAGE_SIZE + 1}–${Math.min(n, (page + 1) * PAGE_SIZE)} de ${formatCount(n)}`;
}

const NOUNS: Record<string, [string, string]> = {
  calls: ['chamada', 'chamadas'],
  'tandu:calls': ['chamada', 'chamadas'],
  'chats:sessions': ['atendimento', 'atendimentos'],
  'bots:sessions': ['conversa', 'conversas'],
  'surveys:answers': ['resposta', 'respostas'],
  'surveys:runs': ['pesquisa', 'pesquisas'],
  'pauses:pause': ['pausa', 'pausas'],
  // One line per blocked or diverted call: the people reading it think of them as calls ("ligações").
  wfm_blocked_calls: ['ligação', 'ligações'],
};

export function rowCountText(result: ReportResult, n: number): string {
  const { type, rowsBy } = result.report;
  const nouns = isDetailRows(type, rowsBy)
    ? (NOUNS[`${type}:${rowsBy}`] ?? NOUNS[type] ?? ['linha', 'linhas'])
    : ['linha', 'linhas'];
  return `${formatCount(n)} ${n === 1 ? nouns[0] : nouns[1]}`;
}
