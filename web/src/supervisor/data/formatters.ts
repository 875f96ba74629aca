// Numbers, times and dates as every supervisor screen and report writes them. Each formatter takes anything
// and shows "—" for what is not a finite number, so a gap in the server's data never reads as zero.
import { formatDuration } from '../../core/format/duration';

export const MISSING = '—';

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** Half towards plus infinity, with −0 folded into 0. */
function roundHalfUp(value: number): number {
  const r = Math.floor(value + 0.5);
  return r === 0 ? 0 : r;
}

function groupDigits(whole: number): string {
  const sign = whole < 0 ? '-' : '';
  const digits = String(Math.abs(whole));
  return sign + digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

export function pad2(n: number | string): string {
  return String(n).padStart(2, '0');
}

export function formatCount(value: unknown): string {
  return finite(value) ? groupDigits(roundHalfUp(value)) : MISSING;
}

export function formatDurationOrDash(value: unknown): string {
  return finite(value) ? formatDuration(value) : MISSING;
}

export function formatDecimal1(value: unknown): string {
  return finite(value) ? value.toFixed(1).replace('.', ',') : MISSING;
}

export const formatScore = formatDecimal1;

export function formatSigned(value: unknown): string {
  if (!finite(value)) return MISSING;
  const r = roundHalfUp(value);
  if (r === 0) return '0';
  return r > 0 ? `+${groupDigits(r)}` : `\u2212${groupDigits(-r)}`;
}

export function formatPercent(value: unknown): string {
  return finite(value) ? `${roundHalfUp(value)}%` : MISSING;
}

export function formatSecondsShort(seconds: number): string {
  if (seconds < 60) return `${seconds}s`;
  const minutes = Math.floor(seconds / 60);
  const rest = seconds - minutes * 60;
  return rest === 0 ? `${minutes}min` : `${minutes}min${rest}s`;
}

export interface SlaSettings {
  formula?: unknown;
  answer_target_sec?: unknown;
  abandon_target_sec?: unknown;
}

export function describeSlaFormula(sla: SlaSettings): string {
  const head = `atendidas em até ${String(sla.answer_target_sec)} s`;
  return sla.formula === 'exclude_short_abandons'
    ? `${head} ÷ (recebidas − abandonos em até ${String(sla.abandon_target_sec)} s)`
    : `${head} ÷ total de atendidas`;
}

export function slaBaseLabel(sla: SlaSettings | null | undefined): string {
  return sla && sla.formula === 'exclude_short_abandons' ? 'Recebidas sem abandono rápido' : 'Atendidas';
}

// Dates. The server's texts are read by position, never through a time zone; local calendar arithmetic only.

export const WEEKDAY_ABBR = ['dom', 'seg', 'ter', 'qua', 'qui', 'sex', 'sáb'];
export const WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0];
export const MONTH_ABBR = [
  'jan',
  'fev',
  'mar',
  'abr',
  'mai',
  'jun',
  'jul',
  'ago',
  'set',
  'out',
  'nov',
  'dez',
];

export function isoDateOf(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function parseIsoDate(text: string): Date {
  const [y, m, d] = String(text ?? '')
    .split('-')
    .map((part) => Number(part));
  const date = new Date(y || 0, (m || 1) - 1, d || 1);
  // Years below 100 would otherwise be read as 19xx.
  if ((y || 0) < 100) date.setFullYear(y || 0);
  return date;
}

export function addDays(date: Date, n: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + n);
}

export function formatDateBr(text: string): string {
  const s = String(text ?? '');
  return `${s.slice(8, 10)}/${s.slice(5, 7)}/${s.slice(0, 4)}`;
}

export function formatDayWeekday(text: string): string {
  const s = String(text ?? '').slice(0, 10);
  return `${s.slice(8, 10)}/${s.slice(5, 7)} ${WEEKDAY_ABBR[parseIsoDate(s).getDay()] ?? ''}`;
}

export function formatWeekLabel(text: string): string {
  const s = String(text ?? '');
  return `Semana de ${s.slice(8, 10)}/${s.slice(5, 7)}`;
}

export function formatMonthLabel(text: string): string {
  const s = String(text ?? '');
  const mm = s.slice(5, 7);
  const n = Number(mm);
  const name = /^\d\d$/.test(mm) && n >= 1 && n <= 12 ? MONTH_ABBR[n - 1] : mm;
  return `${name}/${s.slice(0, 4)}`;
}

export function datePart(text: string): string {
  return String(text ?? '').slice(0, 10);
}

export function timePart(text: string): string {
  return String(text ?? '').slice(11, 19);
}

export function hourOf(text: string): number {
  return Number(String(text ?? '').slice(11, 13));
}

export function formatDayHourLabel(text: string): string {
  const s = String(text ?? '');
  return `${formatDayWeekday(s.slice(0, 10))} · ${s.slice(11, 13)}h`;
}

export function formatStampShort(text: string, timeOnly = false): string {
  const s = String(text ?? '');
  return timeOnly ? timePart(s) : `${s.slice(8, 10)}/${s.slice(5, 7)} ${s.slice(11, 16)}`;
}
