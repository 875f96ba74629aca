/** Label tables, date helpers and measures of the schedule views. */
import { useEffect, useState } from 'react';
import { HttpError, type RestError } from '../../session/apiClient';
import type { ChipTone } from '../../core/ui/Chip';
import { serverNowMs } from './wfmTodayStore';

export const WFM_REQUEST_KINDS: { kind: string; label: string }[] = [
  { kind: 'day_off', label: 'Folga' },
  { kind: 'vacation', label: 'Férias' },
  { kind: 'sick_leave', label: 'Atestado' },
  { kind: 'other_off', label: 'Afastamento' },
];

export const WFM_EXCEPTION_LABELS: Record<string, string> = {
  day_off: 'Folga',
  vacation: 'Férias',
  sick_leave: 'Atestado',
  other_off: 'Afastamento',
  custom: 'Horário diferente',
};

export const WFM_EXCEPTION_TONES: Record<string, ChipTone> = {
  day_off: 'info',
  vacation: 'ok',
  sick_leave: 'danger',
  other_off: 'warn',
  custom: 'neutral',
};

export const WFM_REQUEST_STATUS: Record<string, { label: string; tone: ChipTone }> = {
  requested: { label: 'Aguardando', tone: 'warn' },
  approved: { label: 'Aprovado', tone: 'ok' },
  rejected: { label: 'Recusado', tone: 'danger' },
};

export const WFM_BREAK_STATUS: Record<string, { label: string; tone: ChipTone }> = {
  planned: { label: 'Prevista', tone: 'neutral' },
  in_progress: { label: 'Em andamento', tone: 'info' },
  taken: { label: 'Feita', tone: 'ok' },
  missed: { label: 'Não feita', tone: 'danger' },
  overrun: { label: 'Excedida', tone: 'warn' },
  skipped: { label: 'Não feita (opcional)', tone: 'neutral' },
};

export const WFM_NEXT_EVENT_LABELS: Record<string, string> = {
  shift_start: 'Início do turno',
  shift_end: 'Fim do turno',
  break_start: 'Próxima pausa',
  break_end: 'Volta da pausa',
};

export const WEEKDAY_SHORT = ['Dom', 'Seg', 'Ter', 'Qua', 'Qui', 'Sex', 'Sáb'];
export const WFM_PAUSES_POLL_MS = 60_000;

export const requestStatusOf = (status: string) => WFM_REQUEST_STATUS[status] ?? WFM_REQUEST_STATUS.requested;
export const breakStatusOf = (status: string | undefined) =>
  WFM_BREAK_STATUS[status ?? ''] ?? WFM_BREAK_STATUS.planned;

const pad = (n: number) => String(n).padStart(2, '0');

export function toIsoDate(date: Date, days = 0): string {
  const d = new Date(date.getFullYear(), date.getMonth(), date.getDate() + days, 12);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export function startOfWeek(date: Date): Date {
  const back = (date.getDay() + 6) % 7;
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() - back);
}

export function formatDayMonth(date: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  return m ? `${m[3]}/${m[2]}` : date;
}

/** Hours and minutes of an ISO time on the local clock; nothing when missing or unreadable. */
export function clockOf(iso: string | null | undefined): string {
  const ms = iso ? Date.parse(iso) : NaN;
  if (!Number.isFinite(ms)) return '';
  const d = new Date(ms);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** The weekday of a calendar date, taken at local noon so no time zone moves it to the day before. */
export function weekdayOf(date: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  if (!m) return '';
  return WEEKDAY_SHORT[new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12).getDay()];
}

export interface ApiErrorInfo extends RestError {
  status?: number;
}

export function apiErrorOf(e: unknown): ApiErrorInfo {
  if (!(e instanceof HttpError)) return {};
  const err = e.error ?? {};
  return { ...err, ...(e.status > 0 ? { status: e.status } : {}) };
}

export interface WfmPause {
  id: string | number;
  reason_name: string;
  started_at: string;
  ended_at: string | null;
}

export function pauseDurationSec(pause: WfmPause, clockSkewMs: number): number {
  const start = Date.parse(pause.started_at);
  const end = pause.ended_at ? Date.parse(pause.ended_at) : serverNowMs(clockSkewMs);
  if (!Number.isFinite(start) || !Number.isFinite(end)) return 0;
  return Math.max(0, Math.round((end - start) / 1000));
}

export function countdownSec(iso: string | null | undefined, clockSkewMs: number): number {
  const at = iso ? Date.parse(iso) : NaN;
  if (!Number.isFinite(at)) return 0;
  return Math.max(0, Math.ceil((at - serverNowMs(clockSkewMs)) / 1000));
}

export function useServerCountdown(iso: string | null | undefined, clockSkewMs: number): number {
  const [value, setValue] = useState(() => countdownSec(iso, clockSkewMs));
  useEffect(() => {
    setValue(countdownSec(iso, clockSkewMs));
    if (!iso) return undefined;
    const timer = setInterval(() => setValue(countdownSec(iso, clockSkewMs)), 1000);
    return () => clearInterval(timer);
  }, [iso, clockSkewMs]);
  return value;
}
