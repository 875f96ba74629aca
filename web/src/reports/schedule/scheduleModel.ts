// The e-mail schedule of a saved report as the server keeps it, the body the dialog sends, and every text
// derived from them. Nothing here has side effects; the dialog and the reports page share these texts.
import { HttpError } from '../../session/apiClient';
import type { ChipTone } from '../../core/ui/Chip';
import type { PeriodKind, ReportDefinition } from '../model/definition';
import { PERIOD_LABELS } from '../model/labels';
import { refusalText } from '../../core/format/serverText';

export type ScheduleFrequency = 'daily' | 'weekdays' | 'weekly' | 'monthly';
export type ScheduleFormat = 'pdf' | 'csv';

export interface ReportSchedule {
  enabled: boolean;
  frequency: string;
  weekday: number | null;
  month_day: number | null;
  send_time: string;
  recipients: string[];
  formats: string[];
  paused_by_admin?: boolean;
  next_run_at?: string | null;
  last_run_at?: string | null;
  last_status?: string | null;
  last_error?: string | null;
}

/** What a save and a sending carry; `enabled` only once the report has a schedule. */
export interface ScheduleBody {
  enabled?: boolean;
  frequency: string;
  weekday: number | null;
  month_day: number | null;
  send_time: string;
  recipients: string[];
  formats: string[];
}

export interface ScheduleDelivery {
  id?: number | string;
  started_at: string;
  status: string;
  manual?: boolean;
  period_label?: string;
  error?: string | null;
  recipients?: string[];
}

export const MAX_RECIPIENTS = 10;
export const DEFAULT_TIMEZONE = 'America/Sao_Paulo';

export const DELIVERY_STATUS_BADGES: Record<string, { tone: ChipTone; label: string }> = {
  sent: { tone: 'ok', label: 'Enviado' },
  partial: { tone: 'warn', label: 'Enviado em parte' },
  failed: { tone: 'danger', label: 'Falhou' },
  missed: { tone: 'warn', label: 'Pulado' },
  suspended: { tone: 'danger', label: 'Suspenso' },
};

/** A status this client does not know still shows, in a neutral chip with the server's code. */
export function deliveryBadge(status: string): { tone: ChipTone; label: string } {
  return DELIVERY_STATUS_BADGES[status] ?? { tone: 'neutral', label: status };
}

export const SCHEDULE_FREQUENCIES: [ScheduleFrequency, string][] = [
  ['daily', 'Todo dia'],
  ['weekdays', 'Dias úteis'],
  ['weekly', 'Toda semana'],
  ['monthly', 'Todo mês'],
];

export const WEEKDAY_OPTIONS: [number, string][] = [
  [1, 'Segunda'],
  [2, 'Terça'],
  [3, 'Quarta'],
  [4, 'Quinta'],
  [5, 'Sexta'],
  [6, 'Sábado'],
  [0, 'Domingo'],
];

export const WEEKDAY_NAMES = ['domingo', 'segunda', 'terça', 'quarta', 'quinta', 'sexta', 'sábado'];

export const SCHEDULE_PERIOD_TEXTS: Record<PeriodKind, string> = {
  today: 'o próprio dia do envio, até a hora do envio',
  yesterday: 'o dia anterior ao envio',
  last7: 'os 7 dias até o envio, incluindo o dia do envio',
  last_week: 'a semana anterior ao envio, de segunda a domingo',
  last30: 'os 30 dias até o envio, incluindo o dia do envio',
  this_month: 'o mês do envio, até a hora do envio',
  last_month: 'o mês anterior ao envio, inteiro',
  custom: 'sempre as mesmas datas',
};

const two = (n: number) => String(n).padStart(2, '0');

export const HOUR_OPTIONS: string[] = Array.from({ length: 24 }, (_, h) => two(h));

export function minuteOptions(current: string): string[] {
  const list = Array.from({ length: 12 }, (_, i) => two(i * 5));
  if (current && !list.includes(current)) {
    list.push(current);
    list.sort();
  }
  return list;
}

export function defaultSchedule(report: Pick<ReportDefinition, 'period'>, userEmail: string): ScheduleBody {
  const body: ScheduleBody = {
    frequency: 'daily',
    weekday: null,
    month_day: null,
    send_time: '07:00',
    recipients: userEmail ? [userEmail] : [],
    formats: ['pdf'],
  };
  switch (report.period.kind) {
    case 'last_week':
    case 'last7':
      body.frequency = 'weekly';
      body.weekday = 1;
      break;
    case 'last_month':
    case 'last30':
      body.frequency = 'monthly';
      body.month_day = 1;
      break;
    case 'today':
    case 'this_month':
      body.send_time = '18:00';
      break;
    default:
      break;
  }
  return body;
}

export function scheduleBody(schedule: ReportSchedule): ScheduleBody {
  return {
    enabled: schedule.enabled,
    frequency: schedule.frequency,
    weekday: schedule.weekday,
    month_day: schedule.month_day,
    send_time: schedule.send_time,
    recipients: [...(schedule.recipients ?? [])],
    formats: [...(schedule.formats ?? [])],
  };
}

type Rhythm = Pick<ScheduleBody, 'frequency' | 'weekday' | 'month_day' | 'send_time'>;

export function frequencyText(schedule: Rhythm): string {
  const tail = `às ${schedule.send_time}`;
  switch (schedule.frequency) {
    case 'daily':
      return `Todo dia ${tail}`;
    case 'weekdays':
      return `De segunda a sexta ${tail}`;
    case 'weekly': {
      const day = schedule.weekday ?? 1;
      return `${day === 0 || day === 6 ? 'Todo' : 'Toda'} ${WEEKDAY_NAMES[day] ?? ''} ${tail}`;
    }
    case 'monthly': {
      const day = schedule.month_day;
      if (day != null && day >= 1 && day <= 28) return `Todo dia ${day} ${tail}`;
      return `No último dia do mês ${tail}`;
    }
    default:
      return '';
  }
}

export function scheduleSummaryText(schedule: ReportSchedule): string {
  if (schedule.paused_by_admin) return 'envio pausado pelo administrador';
  if (!schedule.enabled) return 'envio pausado';
  const text = frequencyText(schedule);
  return `${text.charAt(0).toLowerCase()}${text.slice(1)} por e-mail`;
}

export function periodAdvice(frequency: string, period: PeriodKind, sendTime: string): string {
  const hour = Number(sendTime.slice(0, 2));
  if ((period === 'today' || period === 'this_month') && hour < 12) {
    return `Às ${sendTime} o dia ainda está começando: talvez prefira ${period === 'today' ? 'Ontem' : 'Mês passado'}.`;
  }
  if (
    (frequency === 'daily' || frequency === 'weekdays') &&
    (period === 'last_month' || period === 'last_week')
  ) {
    return `Todo dia chegaria o mesmo ${(PERIOD_LABELS[period] ?? '').toLowerCase()} de novo: talvez prefira Ontem.`;
  }
  if (frequency === 'monthly' && (period === 'today' || period === 'yesterday')) {
    return 'Um envio por mês com os dados de um dia só: talvez prefira Mês passado.';
  }
  if (frequency === 'monthly' && period === 'last30') {
    return 'Os últimos 30 dias pegam pedaços de dois meses: para o mês fechado, prefira Mês passado.';
  }
  return '';
}

export function formatScheduleStamp(stamp: string | null | undefined, timeZone: string): string {
  if (!stamp) return '—';
  const date = new Date(stamp);
  if (Number.isNaN(date.getTime())) return '—';
  try {
    const parts = new Intl.DateTimeFormat('pt-BR', {
      timeZone,
      day: '2-digit',
      month: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    }).formatToParts(date);
    const part = (type: string) => parts.find((p) => p.type === type)?.value ?? '';
    return `${part('day')}/${part('month')} às ${part('hour')}:${part('minute')}`;
  } catch {
    return date.toLocaleString('pt-BR');
  }
}

const ADDRESS = /^[^\s@<>(),;:]+@[^\s@<>(),;:]+\.[^\s@<>(),;:]+$/;

export function isValidEmail(text: string): boolean {
  return ADDRESS.test(text.trim());
}

export type AddOutcome = { ok: true; recipients: string[] } | { ok: false; message: string } | { ok: null };

/** Pieces of a typed or pasted text joined to the recipients; nothing is taken when one piece is wrong. */
export function addRecipients(current: string[], text: string): AddOutcome {
  const pieces = text
    .split(/[\s,;]+/)
    .map((p) => p.trim().toLowerCase())
    .filter((p) => p);
  if (pieces.length === 0) return { ok: null };
  const bad = pieces.find((p) => !isValidEmail(p));
  if (bad !== undefined) return { ok: false, message: `E-mail inválido: ${bad}` };
  const joined: string[] = [];
  for (const r of [...current, ...pieces]) if (!joined.includes(r)) joined.push(r);
  if (joined.length > MAX_RECIPIENTS) return { ok: false, message: 'Máximo de 10 destinatários.' };
  return { ok: true, recipients: joined };
}

export function toggleFormat(formats: string[], format: ScheduleFormat): string[] {
  if (formats.includes(format)) return formats.filter((f) => f !== format);
  return (['pdf', 'csv'] as const).filter((f) => f === format || formats.includes(f));
}

export function chooseFrequency(body: ScheduleBody, frequency: ScheduleFrequency): ScheduleBody {
  return {
    ...body,
    frequency,
    weekday: frequency === 'weekly' ? (body.weekday ?? 1) : null,
    month_day: frequency === 'monthly' ? (body.month_day ?? 1) : null,
  };
}

export function recipientsText(recipients: string[]): string {
  return recipients.length === 1 ? recipients[0] : `${recipients.length} destinatários`;
}

/** The summary sentence in three parts, so the screen can set the period in bold. */
export function scheduleSentenceParts(body: ScheduleBody, period: PeriodKind): [string, string, string] {
  const formats = body.formats.length
    ? ` (${body.formats.map((f) => f.toUpperCase()).join(' e ')} em anexo)`
    : '';
  return [
    `${frequencyText(body)}, com os dados de `,
    (PERIOD_LABELS[period] ?? '').toLowerCase(),
    `, para ${recipientsText(body.recipients)}${formats}.`,
  ];
}

export function scheduleSentence(body: ScheduleBody, period: PeriodKind): string {
  return scheduleSentenceParts(body, period).join('');
}

export const SCHEDULE_FAILED_TEXT = 'Não foi possível concluir. Tente de novo.';

export function scheduleErrorText(error: unknown): string {
  if (!(error instanceof HttpError) || error.status <= 0) return 'Sem conexão com o servidor. Tente de novo.';
  const code = error.error?.code ?? '';
  const message = refusalText(error, 'report_schedule');
  if (error.status === 403 && code === 'SUPERVISOR_SCHEDULE_DISABLED') {
    return 'O envio por e-mail não está liberado para o seu usuário.';
  }
  if (error.status === 404) {
    return message || 'O envio por e-mail precisa da atualização do servidor (API 2.38).';
  }
  if (error.status === 400 && message) return message;
  return SCHEDULE_FAILED_TEXT;
}
