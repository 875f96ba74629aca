/** The call history's dates in local time: row times, day groups and their headings, interaction times. */
const two = (n: number) => String(n).padStart(2, '0');
const DAY_MS = 86_400_000;
const midnight = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

function toDate(value: string | Date): Date {
  return value instanceof Date ? value : new Date(value);
}

/** Whole days between the two local midnights; rounding absorbs the hour a clock change adds or takes. */
function daysFrom(at: Date, now: Date): number {
  return Math.round((midnight(now) - midnight(at)) / DAY_MS);
}

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

export function formatHourMinute(value: string | Date): string {
  const at = toDate(value);
  return Number.isNaN(at.getTime()) ? '' : `${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function historyDayKey(value: string | Date): string {
  const at = toDate(value);
  if (Number.isNaN(at.getTime())) return '';
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
}

export function formatDayHeading(value: string | Date, now: Date = new Date()): string {
  const at = toDate(value);
  if (Number.isNaN(at.getTime())) return '';
  const days = daysFrom(at, now);
  if (days === 0) return 'Hoje';
  if (days === 1) return 'Ontem';
  const dm = `${two(at.getDate())}/${two(at.getMonth() + 1)}`;
  if (days < 7) return `${capital(at.toLocaleDateString('pt-BR', { weekday: 'long' }))} · ${dm}`;
  return `${dm}/${at.getFullYear()}`;
}

export function formatInteractionTime(value: string | Date, now: Date = new Date()): string {
  const at = toDate(value);
  if (Number.isNaN(at.getTime())) return '';
  const days = daysFrom(at, now);
  let day: string;
  if (days === 0) day = 'Hoje';
  else if (days === 1) day = 'Ontem';
  else if (days < 7) day = capital(at.toLocaleDateString('pt-BR', { weekday: 'short' }).replace(/\.$/, ''));
  else day = `${two(at.getDate())}/${two(at.getMonth() + 1)}`;
  return `${day} ${formatHourMinute(at)}`;
}
