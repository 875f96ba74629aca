// REST routes of the supervisor's reports under /api/v1/portal/supervisor (scope, runs, saved reports, their
// e-mail schedules and the option lists), and the control calls that steer them.
import { HttpError, ok } from './http.mjs';
import { authenticate } from './rest.mjs';
import { ReportError, ReportsState } from './reports.mjs';
import { surveyOptions, tanduOptions } from './reportsOmni.mjs';

const P = '/portal/supervisor';
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const FREQUENCIES = ['daily', 'weekdays', 'weekly', 'monthly'];
const COMPANY_ZONE = 'America/Sao_Paulo';

function refuse(err) {
  if (err instanceof ReportError) throw new HttpError(err.status, err.code, err.message);
  throw err;
}

function positiveId(raw) {
  const n = Number(raw);
  if (!Number.isInteger(n) || n <= 0 || String(n) !== raw) throw new HttpError(404, 'NOT_FOUND', 'Relatório não encontrado');
  return n;
}

const nameKey = (name) => String(name).trim().toLocaleLowerCase('pt-BR');

function validSchedule(body) {
  const bad = (message) => new HttpError(400, 'VALIDATION_ERROR', message);
  if (!FREQUENCIES.includes(body.frequency)) throw bad('Frequência inválida');
  if (!/^([01]\d|2[0-3]):[0-5]\d$/.test(body.send_time ?? '')) throw bad('Horário inválido');
  const recipients = Array.isArray(body.recipients) ? body.recipients : [];
  if (recipients.length < 1 || recipients.length > 10) throw bad('Informe de 1 a 10 destinatários');
  if (recipients.some((r) => typeof r !== 'string' || !EMAIL.test(r))) throw bad('Destinatário inválido');
  const formats = Array.isArray(body.formats) ? body.formats : [];
  if (formats.some((f) => f !== 'pdf' && f !== 'csv')) throw bad('Formato inválido');
  const weekday = body.frequency === 'weekly' ? body.weekday : null;
  if (body.frequency === 'weekly' && !(Number.isInteger(weekday) && weekday >= 0 && weekday <= 6)) throw bad('Dia da semana inválido');
  const monthDay = body.frequency === 'monthly' ? body.month_day : null;
  if (body.frequency === 'monthly' && !(Number.isInteger(monthDay) && monthDay >= 0 && monthDay <= 28)) throw bad('Dia do mês inválido');
  return {
    frequency: body.frequency,
    weekday,
    month_day: monthDay,
    send_time: body.send_time,
    recipients: [...new Set(recipients.map((r) => r.trim().toLowerCase()))],
    formats: [...new Set(formats)],
  };
}

/** The next sending after now at the schedule's hour (the company's clock is the server's clock here). */
// The company's clock: São Paulo keeps UTC−3 all year (no daylight-saving time since 2019).
const COMPANY_OFFSET_MS = -3 * 3600_000;

/** The next sending on the company's clock, whatever zone the stand-in itself runs in. */
function nextRunAt(schedule, now = new Date()) {
  const [h, m] = schedule.send_time.split(':').map(Number);
  const wall = new Date(now.getTime() + COMPANY_OFFSET_MS);
  for (let i = 0; i < 40; i++) {
    const d = new Date(Date.UTC(wall.getUTCFullYear(), wall.getUTCMonth(), wall.getUTCDate() + i, h, m, 0));
    if (d <= wall) continue;
    const wd = d.getUTCDay();
    if (schedule.frequency === 'weekdays' && (wd === 0 || wd === 6)) continue;
    if (schedule.frequency === 'weekly' && wd !== schedule.weekday) continue;
    if (schedule.frequency === 'monthly') {
      const last = new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + 1, 0)).getUTCDate();
      if (d.getUTCDate() !== (schedule.month_day === 0 ? last : schedule.month_day)) continue;
    }
    return new Date(d.getTime() - COMPANY_OFFSET_MS).toISOString();
  }
  return null;
}

export function addReportRoutes(rest, control, state) {
  const reports = new ReportsState();
  state.reportsData = reports;
  // An option list the control made fail answers 503 this many more times.
  const failingOptions = { tandu: 0, surveys: 0 };
  // The shared reset puts the reports back too, without the shared files knowing about them.
  const reset = state.reset.bind(state);
  state.reset = () => {
    reset();
    reports.reset();
    failingOptions.tandu = 0;
    failingOptions.surveys = 0;
  };

  /**
   * The scope exactly as the supervisor side hands it to this user (one source of truth, its control
   * calls included): its own route is asked in-process.
   */
  const scopeFor = async (req) => {
    const match = rest.match('GET', `${P}/scope`);
    if (!match?.handler) return {};
    const captured = { writableEnded: false, statusCode: 200, body: '', setHeader() {}, end(text) {
      this.body = text ?? '';
      this.writableEnded = true;
    } };
    await match.handler({ req, res: captured, body: {}, params: {}, query: new URLSearchParams() });
    const parsed = captured.body ? JSON.parse(captured.body) : null;
    return parsed?.data ?? {};
  };

  const supervisor = (req) => {
    const { user } = authenticate(state, req);
    if (!user.features.includes('supervisor')) throw new HttpError(403, 'SUPERVISOR_DISABLED', 'Supervisor not enabled');
    return user;
  };
  const listOf = (user) => {
    if (!reports.saved.has(user.id)) reports.saved.set(user.id, []);
    return reports.saved.get(user.id);
  };
  const ownReport = (user, raw) => {
    const id = positiveId(raw);
    const item = listOf(user).find((x) => x.id === id);
    if (!item) throw new HttpError(404, 'NOT_FOUND', 'Relatório não encontrado');
    return item;
  };
  const scheduleAllowed = async (req) => {
    if (!(await scopeFor(req)).schedule_reports) {
      throw new HttpError(403, 'SUPERVISOR_SCHEDULE_DISABLED', 'Report e-mails are not enabled for this user');
    }
  };
  const validName = (body) => {
    const name = typeof body.name === 'string' ? body.name.trim() : '';
    if (!name) throw new HttpError(400, 'VALIDATION_ERROR', 'Informe o nome do relatório');
    if (name.length > 80) throw new HttpError(400, 'VALIDATION_ERROR', 'O nome pode ter até 80 caracteres');
    if (!body.definition || typeof body.definition !== 'object' || Array.isArray(body.definition)) {
      throw new HttpError(400, 'VALIDATION_ERROR', 'Definição inválida');
    }
    return name;
  };

  rest.add('POST', `${P}/reports/run`, async ({ req, res, body }) => {
    supervisor(req);
    const scope = await scopeFor(req);
    try {
      ok(res, reports.run(scope, body));
    } catch (err) {
      refuse(err);
    }
  });

  rest.add('GET', `${P}/reports`, ({ req, res }) => {
    const user = supervisor(req);
    ok(
      res,
      listOf(user).map((x) => ({ id: x.id, name: x.name, definition: x.definition, schedule: reports.schedules.get(x.id) ?? null })),
    );
  });

  rest.add('POST', `${P}/reports`, ({ req, res, body }) => {
    const user = supervisor(req);
    if (reports.refuseCreates > 0) {
      reports.refuseCreates -= 1;
      throw new HttpError(500, 'INTERNAL_ERROR', 'Falha ao salvar');
    }
    const name = validName(body);
    const list = listOf(user);
    if (list.some((x) => nameKey(x.name) === nameKey(name))) throw new HttpError(409, 'CONFLICT', 'Já existe um relatório com esse nome');
    const item = { id: reports.nextId++, name, definition: body.definition };
    list.push(item);
    ok(res, { id: item.id, name: item.name }, 201);
  });

  rest.add('PUT', `${P}/reports/:id`, ({ req, res, params, body }) => {
    const user = supervisor(req);
    const item = ownReport(user, params.id);
    const name = validName(body);
    if (listOf(user).some((x) => x !== item && nameKey(x.name) === nameKey(name))) {
      throw new HttpError(409, 'CONFLICT', 'Já existe um relatório com esse nome');
    }
    item.name = name;
    item.definition = body.definition;
    ok(res, { id: item.id, name: item.name });
  });

  rest.add('DELETE', `${P}/reports/:id`, ({ req, res, params }) => {
    const user = supervisor(req);
    const item = ownReport(user, params.id);
    const list = listOf(user);
    list.splice(list.indexOf(item), 1);
    reports.schedules.delete(item.id);
    reports.deliveries.delete(item.id);
    ok(res, null);
  });

  rest.add('GET', `${P}/reports/:id/schedule`, ({ req, res, params }) => {
    const user = supervisor(req);
    const item = ownReport(user, params.id);
    ok(res, {
      timezone: COMPANY_ZONE,
      schedule: reports.schedules.get(item.id) ?? null,
      deliveries: (reports.deliveries.get(item.id) ?? []).slice(0, 10),
    });
  });

  rest.add('PUT', `${P}/reports/:id/schedule`, async ({ req, res, params, body }) => {
    const user = supervisor(req);
    const item = ownReport(user, params.id);
    await scheduleAllowed(req);
    const before = reports.schedules.get(item.id);
    const fields = validSchedule(body ?? {});
    const schedule = {
      enabled: before ? body.enabled !== false : true,
      ...fields,
      paused_by_admin: before?.paused_by_admin ?? false,
      last_run_at: before?.last_run_at ?? null,
      last_status: before?.last_status ?? null,
      last_error: before?.last_error ?? null,
    };
    schedule.next_run_at = schedule.enabled && !schedule.paused_by_admin ? nextRunAt(schedule) : null;
    reports.schedules.set(item.id, schedule);
    ok(res, schedule);
  });

  rest.add('POST', `${P}/reports/:id/schedule/send`, async ({ req, res, params, body }) => {
    const user = supervisor(req);
    const item = ownReport(user, params.id);
    await scheduleAllowed(req);
    const fields = validSchedule(body ?? {});
    const delivery = {
      id: reports.nextDelivery++,
      started_at: new Date().toISOString(),
      status: 'sent',
      manual: true,
      period_label: periodLabel(item.definition),
      error: null,
      recipients: fields.recipients,
    };
    if (!reports.deliveries.has(item.id)) reports.deliveries.set(item.id, []);
    reports.deliveries.get(item.id).unshift(delivery);
    ok(res, delivery);
  });

  rest.add('DELETE', `${P}/reports/:id/schedule`, ({ req, res, params }) => {
    const user = supervisor(req);
    const item = ownReport(user, params.id);
    reports.schedules.delete(item.id);
    ok(res, null);
  });

  const optionsOutage = (list) => {
    if (failingOptions[list] > 0) {
      failingOptions[list] -= 1;
      throw new HttpError(503, 'UNAVAILABLE', 'Listas indisponíveis');
    }
  };

  rest.add('GET', `${P}/tandu/options`, ({ req, res }) => {
    supervisor(req);
    optionsOutage('tandu');
    ok(res, tanduOptions());
  });

  rest.add('GET', `${P}/surveys/options`, ({ req, res }) => {
    supervisor(req);
    optionsOutage('surveys');
    ok(res, surveyOptions());
  });

  // The drawers' reads (a session's transcript, a survey run) are served by supervisorDrawers.mjs.

  // Control: the tenant's settings, one user's scope, saved reports and schedules as the server holds them.
  const userOf = (ref) => {
    const user = state.userByRef(ref ?? 'carlos.pereira@demo.quilmo.test');
    if (!user) throw new HttpError(404, 'NOT_FOUND', `Unknown user ${ref}`);
    return user;
  };

  control.add('POST', '/reports/settings', ({ res, body }) => {
    if (body.sla !== undefined) reports.settings.sla = body.sla;
    if (body.wait_bands !== undefined) reports.settings.wait_bands = body.wait_bands;
    if (body.row_cap !== undefined) reports.settings.row_cap = Number(body.row_cap);
    ok(res, reports.settings);
  });

  // Fields laid over the scope the supervisor side hands out (views, surveys, schedule_reports...).
  control.add('POST', '/reports/scope', ({ res, body }) => {
    const sup = state.supervisorState?.();
    if (!sup) throw new HttpError(404, 'NOT_FOUND', 'No supervisor side');
    const { user: _user, ...patch } = body;
    sup.scopeExtra = { ...sup.scopeExtra, ...patch };
    ok(res, sup.scopeExtra);
  });

  control.add('GET', '/reports/saved', ({ res, query }) => {
    const user = userOf(query.get('user'));
    ok(
      res,
      listOf(user).map((x) => ({ ...x, schedule: reports.schedules.get(x.id) ?? null, deliveries: reports.deliveries.get(x.id) ?? [] })),
    );
  });

  // Refuses the next N creations, as an outage would.
  control.add('POST', '/reports/refuse-creates', ({ res, body }) => {
    reports.refuseCreates = Number(body.times ?? 1);
    ok(res, { refuse_creates: reports.refuseCreates });
  });

  // Makes the next N answers of one option list ("tandu" or "surveys") fail, as an outage would.
  control.add('POST', '/reports/fail-options', ({ res, body }) => {
    if (!(body.list in failingOptions)) throw new HttpError(400, 'VALIDATION_ERROR', 'Unknown list');
    failingOptions[body.list] = Number(body.times ?? 1);
    ok(res, { ...failingOptions });
  });

  control.add('POST', '/reports/schedule', ({ res, body }) => {
    const schedule = reports.schedules.get(Number(body.id));
    if (!schedule) throw new HttpError(404, 'NOT_FOUND', 'No schedule');
    if (body.paused_by_admin !== undefined) {
      schedule.paused_by_admin = body.paused_by_admin === true;
      schedule.next_run_at = schedule.enabled && !schedule.paused_by_admin ? nextRunAt(schedule) : null;
    }
    if (body.delivery) {
      const d = {
        id: reports.nextDelivery++,
        started_at: body.delivery.started_at ?? new Date().toISOString(),
        status: body.delivery.status ?? 'sent',
        manual: false,
        period_label: body.delivery.period_label ?? 'Ontem',
        error: body.delivery.error ?? null,
        recipients: schedule.recipients,
      };
      if (!reports.deliveries.has(Number(body.id))) reports.deliveries.set(Number(body.id), []);
      reports.deliveries.get(Number(body.id)).unshift(d);
      schedule.last_run_at = d.started_at;
      schedule.last_status = d.status;
      schedule.last_error = d.error;
    }
    ok(res, schedule);
  });

  return reports;
}

const PERIOD_NAMES = {
  today: 'Hoje',
  yesterday: 'Ontem',
  last7: 'Últimos 7 dias',
  last_week: 'Semana passada',
  last30: 'Últimos 30 dias',
  this_month: 'Este mês',
  last_month: 'Mês passado',
  custom: 'Datas fixas',
};

function periodLabel(definition) {
  return PERIOD_NAMES[definition?.period?.kind] ?? 'Últimos 7 dias';
}
