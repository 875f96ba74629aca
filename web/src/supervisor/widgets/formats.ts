/**
 * The small shared pieces of the dashboard widgets, so a number, a state or a table reads and sorts the
 * same in every card: value formatters, the agent state legend and order, series colours, text estimates
 * and the row sort.
 */
import { formatDuration } from '../../core/format/duration';
import { CALL_KPI_BY_KEY, type MetricDef } from '../catalogues/metrics';
import { formatCount, formatSigned, MISSING } from '../data/formatters';

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** A count; absent, not a number and 0 all read "0". */
export function formatWidgetCount(value: unknown): string {
  return finite(value) && value !== 0 ? formatCount(value) : '0';
}

export function formatWidgetDuration(value: unknown): string {
  return finite(value) ? formatDuration(Math.max(0, value)) : MISSING;
}

export function formatWidgetPercent(value: unknown): string {
  if (!finite(value)) return MISSING;
  const r = Math.floor(value + 0.5);
  return `${r === 0 ? 0 : r}%`;
}

/** The text of a call KPI by its kind; a survey figure that is missing reads "—" rather than 0. */
export function formatCallMetric(key: string, value: unknown): string {
  const def = CALL_KPI_BY_KEY[key];
  switch (def?.kind) {
    case 'duration':
      return formatWidgetDuration(value);
    case 'percent':
      return formatWidgetPercent(value);
    case 'nps':
      return formatSigned(value);
  }
  if (def?.survey && !finite(value)) return MISSING;
  return formatWidgetCount(value);
}

/** Whether a widget may show a catalogue row: survey rows only while surveys are released. */
export function metricAllowed(data: { surveysEnabled: boolean }, def: MetricDef | null | undefined): boolean {
  return !!def && (!def.survey || data.surveysEnabled);
}

export type AgentStateKind = 'available' | 'ringing' | 'in_call' | 'paused' | 'logged_out';

export const AGENT_STATE_ORDER: readonly AgentStateKind[] = [
  'available',
  'ringing',
  'in_call',
  'paused',
  'logged_out',
];

export const AGENT_STATE_LEGEND: Record<AgentStateKind, { label: string; color: string }> = {
  available: { label: 'Disponível', color: 'var(--viz-available)' },
  ringing: { label: 'Chamando', color: 'var(--viz-ringing)' },
  in_call: { label: 'Conversando', color: 'var(--viz-talking)' },
  paused: { label: 'Em pausa', color: 'var(--viz-paused)' },
  logged_out: { label: 'Deslogado', color: 'var(--viz-off)' },
};

export const ANSWERED_COLOR = 'var(--viz-answered)';
export const LOST_COLOR = 'var(--viz-lost)';
export const RINGING_COLOR = 'var(--viz-ringing)';
export const OFF_COLOR = 'var(--viz-off)';

/** Estimated width of a text in em, for fitting numbers into tiles without measuring the document. */
export function textWidthEm(text: string): number {
  let em = 0;
  // Inter's semibold tabular figures are 0.647 em and its "%" 1.005 em: an estimate under those runs a
  // figure such as 100% into its tile's edge.
  for (const ch of text) {
    if (ch === '%' || ch === '—') em += 1.01;
    else if (ch === ':' || ch === '.' || ch === ',') em += 0.34;
    else if (ch === ' ') em += 0.3;
    else em += 0.65;
  }
  return em;
}

/** Lines a text will take at a font size in a width: 1 to 3. */
export function estimateLines(text: string, fontSize: number, width: number): number {
  const lines = Math.ceil((text.length * fontSize * 0.55) / Math.max(1, width));
  return Math.min(3, Math.max(1, lines));
}

/** Separate borders: the head's bottom border would not stay with the sticky head in a collapsed one. */
export const TABLE_CLASS = 'w-full border-separate border-spacing-0';
// Header cells stick to the top of the scrolling card; the outer cells of a row keep 16 px to the card edge.
// A head breaks between its words (two lines fit its 32 px) before a card's table needs a scroll bar.
export const TABLE_HEAD_CLASS =
  'sticky top-0 z-[1] h-8 select-none border-b border-line bg-surface px-2.5 text-[11.5px] font-semibold leading-tight text-fg-3 first:pl-4 last:pr-4';
export const TABLE_CELL_CLASS =
  'h-9 whitespace-nowrap border-b border-line px-2.5 text-[12.5px] tabular-nums first:pl-4 last:pr-4';

export interface RowSort {
  key: string;
  dir: 1 | -1;
}

const collator = new Intl.Collator('pt-BR');

function compareValues(a: unknown, b: unknown): number {
  if (typeof a === 'string' || typeof b === 'string') {
    return collator.compare(a == null ? '' : String(a), b == null ? '' : String(b));
  }
  const x = finite(a) ? a : -Infinity;
  const y = finite(b) ? b : -Infinity;
  return x === y ? 0 : x < y ? -1 : 1;
}

/**
 * The rows in the order of `sort` (unchanged without one), by `valueOf`(row, key). Texts compare by pt-BR
 * collation, numbers with anything not finite lowest; rows that compare equal keep their order.
 */
export function sortRows<T>(
  rows: readonly T[],
  sort: RowSort | null | undefined,
  valueOf: (row: T, key: string) => unknown,
): T[] {
  if (!sort) return rows as T[];
  const dir = sort.dir === -1 ? -1 : 1;
  return rows
    .map((row, index) => ({ row, index, value: valueOf(row, sort.key) }))
    .sort((a, b) => compareValues(a.value, b.value) * dir || a.index - b.index)
    .map((e) => e.row);
}
