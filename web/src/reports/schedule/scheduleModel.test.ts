import { describe, expect, it } from 'vitest';
import { HttpError } from '../../session/apiClient';
import type { PeriodKind } from '../model/definition';
import {
  addRecipients,
  chooseFrequency,
  defaultSchedule,
  formatScheduleStamp,
  frequencyText,
  isValidEmail,
  minuteOptions,
  periodAdvice,
  scheduleErrorText,
  scheduleSentence,
  scheduleSummaryText,
  toggleFormat,
  type ReportSchedule,
  type ScheduleBody,
} from './scheduleModel';

const body = (over: Partial<ScheduleBody> = {}): ScheduleBody => ({
  frequency: 'daily',
  weekday: null,
  month_day: null,
  send_time: '07:00',
  recipients: ['a@x.com'],
  formats: ['pdf'],
  ...over,
});

const httpError = (status: number, error?: { code?: string; message?: string }) =>
  new HttpError({
    message: `HTTP ${status}`,
    status,
    body: error ? { success: false, error } : null,
    requestSent: true,
    method: 'PUT',
    url: '/x',
  });

describe('schedule defaults and texts', () => {
  it.each<[PeriodKind, string, string]>([
    ['last7', 'Toda segunda às 07:00', ''],
    ['last_week', 'Toda segunda às 07:00', ''],
    [
      'last30',
      'Todo dia 1 às 07:00',
      'Os últimos 30 dias pegam pedaços de dois meses: para o mês fechado, prefira Mês passado.',
    ],
    ['last_month', 'Todo dia 1 às 07:00', ''],
    ['today', 'Todo dia às 18:00', ''],
    ['this_month', 'Todo dia às 18:00', ''],
    ['yesterday', 'Todo dia às 07:00', ''],
    ['custom', 'Todo dia às 07:00', ''],
  ])('a %s report opens as "%s"', (kind, text, advice) => {
    const s = defaultSchedule({ period: { kind } }, 'eu@empresa.com');
    expect(frequencyText(s)).toBe(text);
    expect(periodAdvice(s.frequency, kind, s.send_time)).toBe(advice);
    expect(s).toMatchObject({ recipients: ['eu@empresa.com'], formats: ['pdf'] });
    expect('enabled' in s).toBe(false);
  });

  it('a user without e-mail starts with no recipient', () => {
    expect(defaultSchedule({ period: { kind: 'today' } }, '').recipients).toEqual([]);
  });

  it.each([
    [{ frequency: 'weekly', weekday: 0 }, 'Todo domingo às 07:00'],
    [{ frequency: 'weekly', weekday: 3 }, 'Toda quarta às 07:00'],
    [{ frequency: 'weekly', weekday: 6 }, 'Todo sábado às 07:00'],
    [{ frequency: 'weekly', weekday: null }, 'Toda segunda às 07:00'],
    [{ frequency: 'monthly', month_day: 5 }, 'Todo dia 5 às 07:00'],
    [{ frequency: 'monthly', month_day: 0 }, 'No último dia do mês às 07:00'],
    [{ frequency: 'weekdays' }, 'De segunda a sexta às 07:00'],
    [{ frequency: 'hourly' }, ''],
  ])('frequency %j reads "%s"', (over, text) => {
    expect(frequencyText(body(over as Partial<ScheduleBody>))).toBe(text);
  });

  it('the summary follows the pause switches before the rhythm', () => {
    const s: ReportSchedule = { ...body({ frequency: 'weekly', weekday: 1 }), enabled: true };
    expect(scheduleSummaryText(s)).toBe('toda segunda às 07:00 por e-mail');
    expect(scheduleSummaryText({ ...s, frequency: 'monthly', month_day: 0 })).toBe(
      'no último dia do mês às 07:00 por e-mail',
    );
    expect(scheduleSummaryText({ ...s, enabled: false })).toBe('envio pausado');
    expect(scheduleSummaryText({ ...s, paused_by_admin: true, enabled: false })).toBe(
      'envio pausado pelo administrador',
    );
  });

  it.each<[string, PeriodKind, string, string]>([
    ['daily', 'today', '09:00', 'Às 09:00 o dia ainda está começando: talvez prefira Ontem.'],
    ['daily', 'this_month', '11:55', 'Às 11:55 o dia ainda está começando: talvez prefira Mês passado.'],
    ['daily', 'today', '12:00', ''],
    [
      'weekdays',
      'last_week',
      '07:00',
      'Todo dia chegaria o mesmo semana passada de novo: talvez prefira Ontem.',
    ],
    ['daily', 'last_month', '07:00', 'Todo dia chegaria o mesmo mês passado de novo: talvez prefira Ontem.'],
    [
      'monthly',
      'yesterday',
      '07:00',
      'Um envio por mês com os dados de um dia só: talvez prefira Mês passado.',
    ],
    ['daily', 'last30', '07:00', ''],
  ])('advice for %s of %s at %s', (frequency, kind, time, text) => {
    expect(periodAdvice(frequency, kind, time)).toBe(text);
  });

  it('the sentence names one address, or the count, and the attachments when there are any', () => {
    const weekly = body({ frequency: 'weekly', weekday: 1, recipients: ['a@x.com', 'b@x.com', 'c@x.com'] });
    expect(scheduleSentence({ ...weekly, formats: ['pdf', 'csv'] }, 'last_week')).toBe(
      'Toda segunda às 07:00, com os dados de semana passada, para 3 destinatários (PDF e CSV em anexo).',
    );
    expect(scheduleSentence(body({ formats: [] }), 'yesterday')).toBe(
      'Todo dia às 07:00, com os dados de ontem, para a@x.com.',
    );
  });

  it('minutes off the five-minute grid join the list in order', () => {
    expect(minuteOptions('07').slice(0, 4)).toEqual(['00', '05', '07', '10']);
    expect(minuteOptions('30')).toHaveLength(12);
  });

  it('a stamp shows on the company clock; an unreadable one as a dash', () => {
    expect(formatScheduleStamp('2025-03-14T10:00:00Z', 'America/Sao_Paulo')).toBe('14/03 às 07:00');
    expect(formatScheduleStamp('2025-03-14T23:30:00Z', 'Asia/Tokyo')).toBe('15/03 às 08:30');
    expect(formatScheduleStamp('', 'America/Sao_Paulo')).toBe('—');
    expect(formatScheduleStamp('ontem', 'America/Sao_Paulo')).toBe('—');
  });
});

describe('editing a schedule', () => {
  it.each([
    ['a@x.com', true],
    [' a.b+c@sub.x.com.br ', true],
    ['a@x', false],
    ['a@.com', false],
    ['a@.x.com', true],
    ['a@x.', false],
    ['@x.com', false],
    ['a b@x.com', false],
    ['a@b@x.com', false],
    ['a<b>@x.com', false],
    ['a;b@x.com', false],
  ])('"%s" is an address: %s', (text, valid) => {
    expect(isValidEmail(text)).toBe(valid);
  });

  it('takes pasted lists in lower case, keeps the first of a repeat, refuses all on one bad piece', () => {
    expect(addRecipients(['eu@x.com'], 'A@X.COM; b@y.com')).toEqual({
      ok: true,
      recipients: ['eu@x.com', 'a@x.com', 'b@y.com'],
    });
    expect(addRecipients(['a@x.com'], 'A@x.com')).toEqual({ ok: true, recipients: ['a@x.com'] });
    expect(addRecipients([], 'ok@x.com, nope, also@bad')).toEqual({
      ok: false,
      message: 'E-mail inválido: nope',
    });
    expect(addRecipients(['a@x.com'], ' ,; ')).toEqual({ ok: null });
  });

  it('an 11th recipient is refused and nothing is added', () => {
    const nine = Array.from({ length: 9 }, (_, i) => `p${i}@x.com`);
    expect(addRecipients(nine, 'q@x.com r@x.com')).toEqual({
      ok: false,
      message: 'Máximo de 10 destinatários.',
    });
    expect(addRecipients(nine, 'q@x.com')).toMatchObject({ ok: true });
    expect(addRecipients([...nine, 'q@x.com'], 'p0@x.com')).toMatchObject({ ok: true });
  });

  it('attachments may all be turned off and come back in the fixed order', () => {
    expect(toggleFormat(['pdf'], 'pdf')).toEqual([]);
    expect(toggleFormat([], 'csv')).toEqual(['csv']);
    expect(toggleFormat(['csv'], 'pdf')).toEqual(['pdf', 'csv']);
  });

  it('a frequency keeps its own day and clears the other', () => {
    const weekly = chooseFrequency(body({ month_day: 0 }), 'weekly');
    expect(weekly).toMatchObject({ frequency: 'weekly', weekday: 1, month_day: null });
    expect(chooseFrequency(body({ month_day: 0 }), 'monthly')).toMatchObject({ month_day: 0, weekday: null });
    expect(chooseFrequency({ ...weekly, weekday: 4 }, 'weekly').weekday).toBe(4);
    expect(chooseFrequency(weekly, 'daily')).toMatchObject({ weekday: null, month_day: null });
  });
});

describe('scheduleErrorText', () => {
  it.each([
    ['no answer', new Error('offline'), 'Sem conexão com o servidor. Tente de novo.'],
    ['status 0', httpError(0), 'Sem conexão com o servidor. Tente de novo.'],
    [
      '403 schedule disabled',
      httpError(403, { code: 'SUPERVISOR_SCHEDULE_DISABLED', message: 'x' }),
      'O envio por e-mail não está liberado para o seu usuário.',
    ],
    [
      '403 other',
      httpError(403, { code: 'FORBIDDEN', message: 'x' }),
      'Não foi possível concluir. Tente de novo.',
    ],
    [
      '404 with message',
      httpError(404, { code: 'NOT_FOUND', message: 'Relatório sumiu' }),
      'Relatório sumiu',
    ],
    ['404 without', httpError(404), 'O envio por e-mail precisa da atualização do servidor (API 2.38).'],
    // Not the server's words: as if it had sent none.
    [
      '404 with a route text',
      httpError(404, {
        code: 'NOT_FOUND',
        message: 'No route for PUT /api/v1/supervisor/reports/7/schedule',
      }),
      'O envio por e-mail precisa da atualização do servidor (API 2.38).',
    ],
    [
      '400 with a page',
      Object.assign(httpError(400), { body: '<html><body>Bad Request</body></html>' }),
      'Não foi possível concluir. Tente de novo.',
    ],
    [
      '400 with message',
      httpError(400, { code: 'VALIDATION_ERROR', message: 'Hora inválida' }),
      'Hora inválida',
    ],
    ['400 without', httpError(400), 'Não foi possível concluir. Tente de novo.'],
    ['500', httpError(500, { code: 'X', message: 'boom' }), 'Não foi possível concluir. Tente de novo.'],
  ])('%s', (_, error, text) => {
    expect(scheduleErrorText(error)).toBe(text);
  });
});
