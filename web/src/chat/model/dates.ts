// Date, time and size texts of the chat screens, in the local time zone. "now" comes from the caller so
// that a whole screen is computed against one instant.

export type TimeInput = string | number | Date | null | undefined;

/** Two-digit hour and minute on the 24-hour cycle, with the "pt-BR" locale. */
export const TIME_FORMAT: Intl.DateTimeFormatOptions = {
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
};

const DAY_MS = 86_400_000;

function toDate(time: TimeInput): Date | null {
  if (time === null || time === undefined || time === '') return null;
  const date = time instanceof Date ? new Date(time.getTime()) : new Date(time);
  return Number.isNaN(date.getTime()) ? null : date;
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** Local midnight of the date. */
export function startOfDay(date: Date | number): Date {
  const d = new Date(date instanceof Date ? date.getTime() : date);
  d.setHours(0, 0, 0, 0);
  return d;
}

/**
 * Calendar days from the date to today; rounding absorbs the 23- or 25-hour days of a daylight-saving
 * change. Future dates give 0 or less.
 */
export function daysAgo(date: Date | number, now: number = Date.now()): number {
  return Math.round((startOfDay(now).getTime() - startOfDay(date).getTime()) / DAY_MS);
}

// The texts that TIME_FORMAT and the short "pt-BR" weekday give, built from the local date fields: the
// locale calls build a formatter each time, which costs milliseconds per bubble on a long thread.
export function formatClock(time: TimeInput): string {
  const date = toDate(time);
  return date ? `${pad2(date.getHours())}:${pad2(date.getMinutes())}` : '';
}

const WEEKDAYS = ['Dom', 'Seg', 'Ter', 'Qua', 'Qui', 'Sex', 'Sáb'];

function dayAndMonth(date: Date): string {
  return `${pad2(date.getDate())}/${pad2(date.getMonth() + 1)}`;
}

function shortWeekday(date: Date): string {
  return WEEKDAYS[date.getDay()];
}

/** The conversation list's time: the clock today, "Ontem", a weekday within the week, else day/month. */
export function formatListTime(time: TimeInput, now: number = Date.now()): string {
  const date = toDate(time);
  if (!date) return '';
  const days = daysAgo(date, now);
  if (days <= 0) return formatClock(date);
  if (days === 1) return 'Ontem';
  if (days <= 6) return shortWeekday(date);
  return dayAndMonth(date);
}

/** Day separators and session ranges: "Hoje", "Ontem", day/month, with the year outside the current one. */
export function formatDayLabel(time: TimeInput, now: number = Date.now()): string {
  const date = toDate(time);
  if (!date) return '';
  const days = daysAgo(date, now);
  if (days <= 0) return 'Hoje';
  if (days === 1) return 'Ontem';
  if (date.getFullYear() === new Date(now).getFullYear()) return dayAndMonth(date);
  return `${dayAndMonth(date)}/${date.getFullYear()}`;
}

export function formatDayTime(time: TimeInput, now: number = Date.now()): string {
  const date = toDate(time);
  if (!date) return '—';
  return `${formatDayLabel(date, now)} ${formatClock(date)}`;
}

/** Equal keys mean the same local calendar day. */
export function dayKey(time: TimeInput): string {
  const date = toDate(time);
  return date ? `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}` : '';
}

/** How long ago the customer last wrote. */
export function formatRelativeAgo(time: TimeInput, now: number = Date.now()): string {
  const date = toDate(time);
  const seconds = date ? (now - date.getTime()) / 1000 : 0;
  if (seconds < 60) return 'agora';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `há ${minutes} min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return `há ${hours}h`;
  return `há ${Math.floor(hours / 24)} dias`;
}

export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
