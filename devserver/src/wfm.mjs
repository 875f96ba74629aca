// Workforce schedules of the seeded agents: today's shift and breaks laid out around the time of the last
// reset (so a run sees a shift in progress whatever the hour), the week from a Monday with exceptions, a
// holiday and the agent's time-off requests, today's pauses from the agent desk, and the calling hours.
import { HttpError, ok } from './http.mjs';
import { authenticate } from './rest.mjs';

const MIN = 60_000;
const HALF_HOUR = 30 * MIN;
const REQUEST_KINDS = ['day_off', 'vacation', 'sick_leave', 'other_off'];
const KIND_LABELS = { day_off: 'Folga', vacation: 'Férias', sick_leave: 'Atestado', other_off: 'Afastamento' };
const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

const pad = (n) => String(n).padStart(2, '0');
/** The local calendar date of an instant, as the server's clock reads it. */
export function localDate(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}
const dateAt = (isoDate, hours, minutes) => {
  const [y, m, d] = isoDate.split('-').map(Number);
  return new Date(y, m - 1, d, hours, minutes).getTime();
};
const addDays = (isoDate, days) => {
  const [y, m, d] = isoDate.split('-').map(Number);
  return localDate(new Date(y, m - 1, d + days, 12).getTime());
};
const weekday = (isoDate) => new Date(dateAt(isoDate, 12, 0)).getDay();
const iso = (ms) => new Date(ms).toISOString();

function holidayOf(isoDate) {
  const md = isoDate.slice(5);
  return { '12-25': 'Natal', '01-01': 'Confraternização Universal', '11-15': 'Proclamação da República' }[md] ?? '';
}

class Wfm {
  constructor(state) {
    this.state = state;
    this.reset();
    state.onReset(() => this.reset());
  }

  reset() {
    const now = this.state.serverNow();
    // The shift began three hours before the reset, on a half hour: it is in progress for the whole run.
    this.anchor = Math.floor(now / HALF_HOUR) * HALF_HOUR - 3 * 60 * MIN;
    this.extraBreaks = new Map(); // userId -> [{start, duration_min, name}]
    this.calls = new Map(); // userId -> {enforce, inside}
    this.tenantsOff = new Set();
    this.requests = [];
    this.nextRequest = 1;
    const today = localDate(now);
    // A vacation day and a different-hours day next week, already approved.
    const nextMonday = addDays(today, ((8 - weekday(today)) % 7) || 7);
    this.exceptions = [
      { userEmail: 'ana.souza@demo.quilmo.test', date: addDays(nextMonday, 2), kind: 'vacation', status: 'approved' },
      { userEmail: 'ana.souza@demo.quilmo.test', date: addDays(nextMonday, 3), kind: 'custom', label: 'Plantão', status: 'approved' },
    ];
  }

  agentOf(user) {
    for (const a of this.state.agentDesk?.agents.values() ?? []) if (a.userEmail === user.email) return a;
    return null;
  }

  shiftOn(isoDate, todayDate) {
    const a = new Date(this.anchor);
    const start = isoDate === todayDate ? this.anchor : dateAt(isoDate, a.getHours(), a.getMinutes());
    if (isoDate !== todayDate && (weekday(isoDate) === 0 || weekday(isoDate) === 6)) return null;
    return { start, end: start + 9 * 60 * MIN };
  }

  breaksOf(user, shift) {
    const planned = [
      { id: 'b1', name: 'Café', required: false, start: shift.start + 90 * MIN, duration_min: 15, window_min: 10 },
      { id: 'b2', name: 'Almoço', required: true, start: shift.start + 4 * 60 * MIN, duration_min: 60, window_min: 15 },
      { id: 'b3', name: 'Café da tarde', required: false, start: shift.start + 7 * 60 * MIN, duration_min: 15, window_min: 10 },
    ];
    const extra = (this.extraBreaks.get(user.id) ?? []).map((b, i) => ({ id: `x${i + 1}`, required: false, window_min: 5, ...b }));
    return [...planned, ...extra].sort((x, y) => x.start - y.start);
  }

  exceptionOf(user, isoDate) {
    const request = this.requests.find((r) => r.userEmail === user.email && r.date === isoDate && r.status !== 'rejected');
    if (request) return { kind: request.kind, label: KIND_LABELS[request.kind], status: request.status };
    const seeded = this.exceptions.find((e) => e.userEmail === user.email && e.date === isoDate);
    return seeded ? { kind: seeded.kind, ...(seeded.label ? { label: seeded.label } : {}), status: seeded.status } : null;
  }

  today(user) {
    const now = this.state.serverNow();
    const todayDate = localDate(now);
    const agent = this.agentOf(user);
    const shift = this.shiftOn(todayDate, todayDate);
    const breaks = this.breaksOf(user, shift);
    const pauses = agent?.pauses ?? [];
    const took = (b) =>
      pauses.some((p) => Date.parse(p.started_at) < b.start + b.duration_min * MIN && (p.ended_at === null || Date.parse(p.ended_at) > b.start - b.window_min * MIN));
    const inBreak = breaks.find((b) => now >= b.start && now < b.start + b.duration_min * MIN);
    const segment = inBreak ? 'break' : now >= shift.start && now < shift.end ? 'work' : 'off';
    const boundaries = [
      { kind: 'shift_start', at: shift.start },
      ...breaks.flatMap((b) => [
        { kind: 'break_start', at: b.start },
        { kind: 'break_end', at: b.start + b.duration_min * MIN },
      ]),
      { kind: 'shift_end', at: shift.end },
    ].filter((e) => e.at > now);
    boundaries.sort((x, y) => x.at - y.at);
    const next = boundaries[0] ?? null;

    // Adherence: the shift so far, less the time in pauses outside the planned breaks and the time logged out now.
    const elapsedEnd = Math.min(now, shift.end);
    const scheduled = Math.max(0, Math.round((elapsedEnd - shift.start) / 1000));
    let out = 0;
    for (const p of pauses) {
      const from = Math.max(shift.start, Date.parse(p.started_at));
      const to = Math.min(elapsedEnd, p.ended_at ? Date.parse(p.ended_at) : now);
      if (to <= from) continue;
      let overlap = 0;
      for (const b of breaks) overlap += Math.max(0, Math.min(to, b.start + b.duration_min * MIN) - Math.max(from, b.start));
      out += to - from - overlap;
    }
    if (agent?.state === 'logged_out' && agent.state_since) out += Math.max(0, elapsedEnd - Math.max(shift.start, Date.parse(agent.state_since)));
    const adherent = Math.max(0, scheduled - Math.round(out / 1000));
    const rule = this.calls.get(user.id) ?? { enforce: false, inside: segment !== 'off' };
    return {
      server_time: iso(now),
      is_agent: agent != null,
      schedule: { name: 'Escala Comercial 9h' },
      shift: { start: iso(shift.start), end: iso(shift.end) },
      segment_now: segment,
      exception: this.exceptionOf(user, todayDate),
      next_event: next ? { kind: next.kind, at: iso(next.at) } : null,
      adherence: scheduled > 0 ? { pct: Math.round((adherent / scheduled) * 1000) / 10, scheduled_sec: scheduled, adherent_sec: adherent } : null,
      breaks: breaks.map((b) => {
        const end = b.start + b.duration_min * MIN;
        let status = 'planned';
        if (now >= b.start && now < end) status = took(b) ? 'in_progress' : 'planned';
        else if (now >= end + b.window_min * MIN) status = took(b) ? 'taken' : b.required ? 'missed' : 'skipped';
        return { id: b.id, name: b.name, required: b.required, start: iso(b.start), duration_min: b.duration_min, window_min: b.window_min, status };
      }),
      calls: {
        enforce: rule.enforce,
        inside: rule.inside,
        next_start_at: rule.inside ? null : iso(this.shiftOn(addDays(todayDate, 1), todayDate)?.start ?? shift.start + 24 * 60 * MIN),
        next_end_at: rule.inside ? iso(shift.end) : null,
        outbound_policy: 'block_external',
        inbound_policy: 'voicemail',
      },
    };
  }

  week(user, from) {
    const todayDate = localDate(this.state.serverNow());
    const days = [];
    for (let i = 0; i < 7; i += 1) {
      const date = addDays(from, i);
      const shift = this.shiftOn(date, todayDate);
      days.push({
        date,
        shift: shift ? { start: iso(shift.start), end: iso(shift.end) } : null,
        breaks: shift ? this.breaksOf(user, shift).length : 0,
        exception: this.exceptionOf(user, date),
        holiday: holidayOf(date),
      });
    }
    const last = addDays(from, 6);
    const requests = this.requests
      .filter((r) => r.userEmail === user.email && r.date >= from && r.date <= last)
      .map(({ userEmail: _u, ...r }) => ({ ...r }));
    return { days, requests };
  }
}

export function installWfm({ state, hub, rest, control }) {
  const wfm = new Wfm(state);

  const me = (req) => {
    const { user, session } = authenticate(state, req);
    const tenantId = session.tenantId;
    if (state.tenant(tenantId)?.features?.wfm !== true || wfm.tenantsOff.has(tenantId)) {
      throw new HttpError(403, 'WFM_FEATURE_OFF', 'Workforce management is off for this tenant');
    }
    if (!wfm.agentOf(user)) throw new HttpError(404, 'WFM_NO_SCHEDULE', 'No schedule for this user');
    return user;
  };

  rest.add('GET', '/portal/wfm/me/today', ({ req, res }) => ok(res, wfm.today(me(req))));

  rest.add('GET', '/portal/wfm/me/week', ({ req, res, query }) => {
    const user = me(req);
    const from = query?.get?.('from') ?? query?.from ?? '';
    if (!ISO_DATE.test(from)) throw new HttpError(422, 'VALIDATION_ERROR', 'from must be a calendar date');
    ok(res, wfm.week(user, from));
  });

  rest.add('POST', '/portal/wfm/me/requests', ({ req, res, body }) => {
    const user = me(req);
    const today = localDate(state.serverNow());
    const from = String(body?.date_from ?? '');
    const to = String(body?.date_to ?? '');
    const kind = String(body?.kind ?? '');
    const note = typeof body?.note === 'string' ? body.note.trim() : '';
    if (!ISO_DATE.test(from) || !ISO_DATE.test(to) || from < today || to < from) {
      throw new HttpError(422, 'VALIDATION_ERROR', 'date_from must be today or later and date_to not before it', [
        { field: 'date_from', message: 'today or later' },
      ]);
    }
    if (!REQUEST_KINDS.includes(kind) || note.length > 200) throw new HttpError(422, 'VALIDATION_ERROR', 'kind or note refused');
    const dates = [];
    for (let d = from; d <= to; d = addDays(d, 1)) dates.push(d);
    if (dates.length > 60) throw new HttpError(422, 'VALIDATION_ERROR', 'at most 60 days');
    if (dates.some((d) => wfm.exceptionOf(user, d))) {
      throw new HttpError(409, 'WFM_CALENDAR_CONFLICT', 'A day off, request or exception already covers the period');
    }
    const created = dates.map((date) => {
      const r = { id: `r-${wfm.nextRequest++}`, userEmail: user.email, date, kind, status: 'requested', decision_note: '', note };
      wfm.requests.push(r);
      return r.id;
    });
    ok(res, { ids: created });
  });

  rest.add('DELETE', '/portal/wfm/me/requests/:id', ({ req, res, params }) => {
    const user = me(req);
    const index = wfm.requests.findIndex((r) => r.id === params.id && r.userEmail === user.email);
    if (index < 0) throw new HttpError(404, 'WFM_REQUEST_NOT_FOUND', 'Unknown request');
    if (wfm.requests[index].status !== 'requested') {
      throw new HttpError(409, 'WFM_CALENDAR_NOT_REQUESTED', 'The request has already been answered');
    }
    wfm.requests.splice(index, 1);
    ok(res, { cancelled: params.id });
  });

  rest.add('GET', '/portal/wfm/me/pauses', ({ req, res, query }) => {
    const user = me(req);
    const day = query?.get?.('day') ?? query?.day ?? localDate(state.serverNow());
    const pauses = (wfm.agentOf(user)?.pauses ?? []).filter((p) => localDate(Date.parse(p.started_at)) === day);
    ok(res, pauses.map((p) => ({ ...p })));
  });

  const userOf = (body) => {
    const user = state.userByRef(body?.to);
    if (!user) throw new HttpError(404, 'NOT_FOUND', `Unknown user ${body?.to ?? ''}`);
    return user;
  };

  // {id, status: "approved" | "rejected", note}: the supervisor answers a request.
  control.add('POST', '/wfm/answer', ({ res, body }) => {
    const r = wfm.requests.find((x) => x.id === body?.id);
    if (!r) throw new HttpError(404, 'NOT_FOUND', `Unknown request ${body?.id ?? ''}`);
    r.status = body.status === 'rejected' ? 'rejected' : 'approved';
    r.decision_note = String(body.note ?? '');
    ok(res, r);
  });

  // {to, event, data}: a schedule event pushed to the user's connections (no subscription needed).
  control.add('POST', '/wfm/event', ({ res, body }) => {
    const user = userOf(body);
    if (typeof body.event !== 'string' || !body.event.startsWith('wfm.')) {
      throw new HttpError(400, 'VALIDATION_ERROR', 'event must be a wfm event');
    }
    ok(res, { delivered: hub.emit({ event: body.event, data: body.data ?? {}, to: user.id, force: true }) });
  });

  // {to, in_s}: an extra 15-minute break starting in_s seconds from now, so the next boundary comes then.
  control.add('POST', '/wfm/boundary', ({ res, body }) => {
    const user = userOf(body);
    const list = wfm.extraBreaks.get(user.id) ?? [];
    list.push({ name: 'Pausa extra', start: state.serverNow() + Number(body.in_s ?? 10) * 1000, duration_min: 15 });
    wfm.extraBreaks.set(user.id, list);
    ok(res, wfm.today(user));
  });

  // {to, enforce, inside}: the user's calling-hours rule.
  control.add('POST', '/wfm/calls', ({ res, body }) => {
    const user = userOf(body);
    wfm.calls.set(user.id, { enforce: body.enforce === true, inside: body.inside !== false });
    ok(res, wfm.today(user).calls);
  });

  // {tenant_id, enabled}: the tenant's schedule feature as this server answers it (until the next reset).
  control.add('POST', '/wfm/tenant', ({ res, body }) => {
    const id = String(body?.tenant_id ?? '');
    if (body.enabled === false) wfm.tenantsOff.add(id);
    else wfm.tenantsOff.delete(id);
    ok(res, { tenant_id: id, enabled: !wfm.tenantsOff.has(id) });
  });

  return wfm;
}
