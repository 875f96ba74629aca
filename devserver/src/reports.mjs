// The stand-in's report engine: filters the seeded records by a run query, groups them by the rows-by and
// computes every column the client's catalogue names, with the members its cells, formulas and drills read.
import {
  BOTS,
  CALL_QUEUES,
  CHAT_QUEUES,
  HIDDEN_AGENT,
  HIDDEN_QUEUE,
  PAUSE_REASONS,
  REPORT_AGENTS,
  RING_GROUPS,
  SURVEYS,
  seedReportRecords,
} from './reportsSeed.mjs';

export const DEFAULT_ROW_CAP = 5000;
export const DEFAULT_WAIT_BANDS = [15, 30, 60, 120];
export const DEFAULT_SLA = { formula: 'standard', answer_target_sec: 20, abandon_target_sec: 5 };

const ROWS_BY = {
  queues: ['queue', 'queue_agent', 'queue_day', 'day', 'week', 'month', 'hour', 'dayhour'],
  agents: ['agent', 'agent_queue', 'agent_day', 'day', 'week', 'month'],
  calls: [''],
  pauses: ['pause', 'reason', 'agent', 'agent_reason', 'day'],
  tandu: ['subject', 'queue', 'ring_group', 'day', 'week', 'month', 'calls'],
  chats: ['queue', 'queue_agent', 'agent', 'channel', 'day', 'week', 'month', 'hour', 'dayhour', 'tag', 'sessions'],
  bots: ['bot', 'channel', 'outcome', 'day', 'week', 'month', 'hour', 'dayhour', 'sessions'],
  surveys: [
    'queue',
    'agent',
    'queue_agent',
    'question',
    'queue_question',
    'agent_question',
    'survey',
    'channel',
    'day',
    'week',
    'month',
    'hour',
    'dayhour',
    'score',
    'answers',
    'runs',
  ],
  adherence: ['agent', 'agent_day', 'day'],
  wfm_blocked_calls: [''],
};

export class ReportError extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

const sum = (list, f) => list.reduce((a, x) => a + (Number(f(x)) || 0), 0);
const count = (list, f) => list.reduce((a, x) => a + (f(x) ? 1 : 0), 0);
const max = (list, f) => list.reduce((a, x) => Math.max(a, Number(f(x)) || 0), 0);
const avg = (total, n) => (n > 0 ? total / n : null);
const pct = (a, b) => (b > 0 ? (a / b) * 100 : null);
const round1 = (v) => (v == null ? null : Math.round(v * 10) / 10);
const round0 = (v) => (v == null ? null : Math.round(v));

function weekOf(day) {
  const [y, m, d] = day.split('-').map(Number);
  const date = new Date(y, m - 1, d);
  date.setDate(date.getDate() - ((date.getDay() + 6) % 7));
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}

function weekdayOf(day) {
  const [y, m, d] = day.split('-').map(Number);
  return new Date(y, m - 1, d).getDay();
}

/** The time-of-day row keys of a record's date-time text. */
function timeKeys(ts) {
  const day = ts.slice(0, 10);
  return {
    day,
    week: weekOf(day),
    month: `${ts.slice(0, 7)}-01`,
    hour: Number(ts.slice(11, 13)),
    dayhour: `${ts.slice(0, 13)}:00:00`,
  };
}

const agentName = (number) =>
  [...REPORT_AGENTS, HIDDEN_AGENT].find((a) => a.agent_number === number)?.name ?? null;
const queueName = (number) => [...CALL_QUEUES, HIDDEN_QUEUE].find((q) => q.queue_number === number)?.queue_name ?? null;

/** The group key members a record gives for one rows-by, or null when it has no place in that grouping. */
function groupMembers(rowsBy, rec, ts) {
  const t = timeKeys(ts);
  const queue = { queue: rec.queue ?? queueName(rec.queue_number), queue_number: rec.queue_number };
  const agent = { agent: rec.agent ?? agentName(rec.agent_number), agent_number: rec.agent_number };
  switch (rowsBy) {
    case 'queue':
      return rec.queue_number != null || rec.queue_id != null ? { ...queue, queue_id: rec.queue_id } : null;
    case 'agent':
      if (rec.agent_transferred) return { agent: null, agent_number: null, agent_transferred: true };
      return rec.agent_number ? agent : null;
    case 'queue_agent':
      return rec.agent_number ? { ...queue, queue_id: rec.queue_id, ...agent } : null;
    case 'agent_queue':
      return rec.agent_number ? { ...agent, ...queue } : null;
    case 'queue_day':
      return { ...queue, day: t.day };
    case 'agent_day':
      return rec.agent_number ? { ...agent, day: t.day } : null;
    case 'agent_reason':
      return { ...agent, reason: rec.reason };
    case 'reason':
      return { reason: rec.reason };
    case 'day':
    case 'week':
    case 'month':
    case 'hour':
    case 'dayhour':
      return { [rowsBy]: t[rowsBy] };
    case 'subject':
      return { subject: rec.subject, subject_number: rec.subject_number, subject_type: rec.subject_type };
    case 'ring_group':
      return rec.ring_group_number ? { ring_group: rec.ring_group, ring_group_number: rec.ring_group_number } : null;
    case 'channel':
      return { channel: rec.channel };
    case 'bot':
      return { bot: rec.bot, flow_id: rec.flow_id };
    case 'outcome':
      return { outcome: rec.outcome };
    case 'survey':
      return { survey: rec.survey, flow_id: rec.flow_id };
    default:
      return null;
  }
}

const KEY_ORDER = ['queue', 'agent', 'reason', 'day', 'week', 'month', 'hour', 'dayhour', 'subject', 'ring_group', 'channel', 'tag', 'bot', 'outcome', 'question', 'survey', 'value'];

/** Groups records by their key members; groups come out in a fixed natural order of their keys. */
function group(list, keyOf) {
  const groups = new Map();
  for (const rec of list) {
    const members = keyOf(rec);
    if (!members) continue;
    const id = JSON.stringify(members);
    if (!groups.has(id)) groups.set(id, { members, items: [] });
    groups.get(id).items.push(rec);
  }
  const text = (m, k) => {
    const v = m[k];
    return v == null ? '\uffff' : typeof v === 'number' ? String(v).padStart(6, '0') : String(v);
  };
  return [...groups.values()].sort((a, b) => {
    for (const k of KEY_ORDER) {
      const c = text(a.members, k).localeCompare(text(b.members, k), 'pt-BR');
      if (c !== 0) return c;
    }
    return 0;
  });
}

function inDates(ts, q) {
  const day = ts.slice(0, 10);
  if (day < q.start || day > q.end) return false;
  if (q.hours) {
    const h = Number(ts.slice(11, 13));
    if (h < q.hours.from || h >= q.hours.to) return false;
  }
  if (Array.isArray(q.weekdays) && q.weekdays.length && !q.weekdays.includes(weekdayOf(day))) return false;
  return true;
}

const only = (list, value) => !Array.isArray(list) || list.length === 0 || list.includes(value);

export class ReportsState {
  constructor(now = new Date()) {
    this.reset(now);
  }

  reset(now = new Date()) {
    this.records = seedReportRecords(now);
    this.settings = { sla: { ...DEFAULT_SLA }, wait_bands: [...DEFAULT_WAIT_BANDS], row_cap: DEFAULT_ROW_CAP };
    this.saved = new Map(); // user id -> [{id, name, definition, schedule}]
    this.nextId = 1;
    this.schedules = new Map(); // report id -> schedule
    this.deliveries = new Map(); // report id -> deliveries
    this.nextDelivery = 1;
    this.refuseCreates = 0;
  }

  /** Refuses what the user's scope does not grant, in the server's words. */
  checkScope(scope, q) {
    const disabled = (message) => new ReportError(403, 'SUPERVISOR_VIEW_DISABLED', message);
    const views = scope.views ?? [];
    if (!views.includes('history')) throw disabled('History reports are disabled for this user');
    if (q.type === 'tandu' && !views.includes('tandu')) throw disabled('Tandu view is disabled');
    if (q.type === 'surveys' && !scope.surveys) throw disabled('Relatórios de pesquisa are not enabled');
    if (q.type === 'bots' && (scope.bots ?? []).length === 0) throw disabled('No bots granted');
    if (q.type === 'chats' && (scope.chat_queues ?? []).length === 0) throw disabled('No chat queues granted');
    const queues = new Set((scope.queues ?? []).map((x) => x.queue_number));
    const agents = new Set((scope.agents ?? []).map((x) => x.agent_number));
    const outside = [
      ...(q.queues ?? []).filter((x) => !queues.has(x)).map((x) => `fila ${x}`),
      ...(q.agents ?? []).filter((x) => !agents.has(x)).map((x) => `agente ${x}`),
    ];
    const chatIds = new Set((scope.chat_queues ?? []).map((x) => x.queue_id));
    outside.push(...(q.chat_queues ?? []).filter((x) => !chatIds.has(x)).map((x) => `fila de chat ${x}`));
    if (outside.length) {
      throw new ReportError(403, 'SUPERVISOR_OUT_OF_SCOPE', `Fora do seu escopo: ${outside.join(', ')}`);
    }
    return { scope, queues, agents, chatIds, botIds: new Set((scope.bots ?? []).map((b) => b.flow_id)) };
  }

  run(scope, q) {
    validateQuery(q);
    const s = this.checkScope(scope, q);
    const out = compute(this, q, s);
    const cap = this.settings.row_cap;
    const truncated = out.rows.length > cap;
    return {
      rows: truncated ? out.rows.slice(0, cap) : out.rows,
      totals: out.totals ?? null,
      days: daysBetween(q.start, q.end),
      pauses: out.pauses,
      truncated,
      sla: this.settings.sla,
      wait_bands: this.settings.wait_bands,
    };
  }
}

function validateQuery(q) {
  const bad = (message) => new ReportError(400, 'VALIDATION_ERROR', message);
  if (!q || typeof q !== 'object') throw bad('Consulta inválida');
  if (!Object.prototype.hasOwnProperty.call(ROWS_BY, q.type)) throw bad('Tipo de relatório desconhecido');
  if (!ROWS_BY[q.type].includes(q.rows_by ?? '')) throw bad('Agrupamento inválido para este tipo');
  const date = /^\d{4}-\d{2}-\d{2}$/;
  if (!date.test(q.start ?? '') || !date.test(q.end ?? '') || q.end < q.start) throw bad('Período inválido');
  if (q.hours != null) {
    const { from, to } = q.hours;
    if (!Number.isInteger(from) || !Number.isInteger(to) || from < 0 || to > 24 || from >= to) throw bad('Horário inválido');
  }
  if (q.weekdays != null && (!Array.isArray(q.weekdays) || q.weekdays.some((d) => !Number.isInteger(d) || d < 0 || d > 6))) {
    throw bad('Dias da semana inválidos');
  }
}

function daysBetween(start, end) {
  const out = [];
  const [y, m, d] = start.split('-').map(Number);
  const date = new Date(y, m - 1, d);
  for (let i = 0; i < 400; i++) {
    const text = `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
    if (text > end) break;
    out.push(text);
    date.setDate(date.getDate() + 1);
  }
  return out;
}

function compute(state, q, s) {
  const R = state.records;
  const settings = state.settings;
  switch (q.type) {
    case 'queues':
      return queuesReport(R, q, s, settings);
    case 'agents':
      return agentsReport(R, q, s);
    case 'calls':
      return callsReport(R, q, s);
    case 'pauses':
      return pausesReport(R, q, s);
    case 'tandu':
      return tanduReport(R, q, s);
    case 'chats':
      return chatsReport(R, q, s);
    case 'bots':
      return botsReport(R, q, s);
    case 'surveys':
      return surveysReport(R, q, s);
    case 'adherence':
      return adherenceReport(R, q, s);
    default:
      return blockedReport(R, q, s);
  }
}

// Calls and queues.

function scopedCalls(R, q, s) {
  return R.calls.filter(
    (c) =>
      s.queues.has(c.queue_number) &&
      inDates(c.entered_at, q) &&
      only(q.queues, c.queue_number) &&
      only(q.agents, c.agent_number) &&
      only(q.results, c.result),
  );
}

function queueMetrics(calls, settings) {
  const answered = calls.filter((c) => c.result === 'answered');
  const abandoned = calls.filter((c) => c.result === 'abandoned');
  const ended = answered.filter((c) => c.talk_ended);
  const bands = settings.wait_bands.length === 4 ? settings.wait_bands : DEFAULT_WAIT_BANDS;
  const bandOf = (w) => {
    for (let i = 0; i < 4; i++) if (w <= bands[i]) return i;
    return 4;
  };
  const sla = settings.sla ?? DEFAULT_SLA;
  const target = Number(sla.answer_target_sec) || 20;
  const inSla = count(answered, (c) => c.wait <= target);
  const shortAbandons = count(abandoned, (c) => c.wait <= (Number(sla.abandon_target_sec) || 0));
  const received = calls.length;
  const slBase = sla.formula === 'exclude_short_abandons' ? received - shortAbandons : answered.length;
  const row = {
    received,
    answered: answered.length,
    abandoned: abandoned.length,
    timeout: count(calls, (c) => c.result === 'timeout'),
    exit_key: count(calls, (c) => c.result === 'key'),
    exit_empty: count(calls, (c) => c.result === 'empty'),
    transferred: count(answered, (c) => c.transferred),
    answered_pct: round1(pct(answered.length, received)),
    abandon_pct: round1(pct(abandoned.length, received)),
    in_sla: inSla,
    sl: round1(pct(inSla, slBase)),
    sl_base: slBase,
    tme: round0(avg(sum(answered, (c) => c.wait), answered.length)),
    wait_answered_sum: sum(answered, (c) => c.wait),
    wait_avg_abandoned: round0(avg(sum(abandoned, (c) => c.wait), abandoned.length)),
    wait_abandoned_sum: sum(abandoned, (c) => c.wait),
    wait_max_answered: answered.length ? max(answered, (c) => c.wait) : null,
    wait_max_abandoned: abandoned.length ? max(abandoned, (c) => c.wait) : null,
    tma: round0(avg(sum(ended, (c) => c.talk), ended.length)),
    talk_total: sum(ended, (c) => c.talk),
    talk_max: answered.length ? max(answered, (c) => c.talk) : null,
    talk_ended: ended.length,
    peak_waiting: Math.min(received, 1 + Math.floor(received / 40)),
  };
  for (let i = 0; i < 5; i++) {
    row[`band_answered_${i + 1}`] = count(answered, (c) => bandOf(c.wait) === i);
    row[`band_abandoned_${i + 1}`] = count(abandoned, (c) => bandOf(c.wait) === i);
  }
  return row;
}

function queuesReport(R, q, s, settings) {
  const calls = scopedCalls(R, q, s);
  const byAgent = q.rows_by === 'queue_agent';
  const rows = group(
    calls.filter((c) => !byAgent || s.agents.has(c.agent_number)),
    (c) => groupMembers(q.rows_by, c, c.entered_at),
  ).map((g) => ({
    ...g.members,
    ...queueMetrics(g.items, settings),
  }));
  return { rows, totals: queueMetrics(calls, settings) };
}

function callsReport(R, q, s) {
  const calls = scopedCalls(R, q, s);
  const hidden = (c) => Boolean(c.agent_number) && !s.agents.has(c.agent_number);
  const rows = calls.map((c) => ({
    call_id: c.call_id,
    entered_at: c.entered_at,
    queue: c.queue,
    queue_number: c.queue_number,
    caller: c.caller,
    result: c.result,
    agent: hidden(c) ? null : c.agent,
    agent_number: hidden(c) ? null : c.agent_number,
    agent_hidden: hidden(c),
    position: c.position,
    wait: c.wait,
    ring: c.ring,
    talk: c.talk,
  }));
  const answered = calls.filter((c) => c.result === 'answered');
  return {
    rows,
    totals: {
      calls: calls.length,
      wait: round0(avg(sum(calls, (c) => c.wait), calls.length)),
      talk: sum(answered, (c) => c.talk),
    },
  };
}

// Agents and pauses.

function scopedPauses(R, q, s) {
  return R.pauses.filter(
    (p) => s.agents.has(p.agent_number) && inDates(p.start, q) && only(q.agents, p.agent_number) && only(q.reasons, p.reason),
  );
}

function pauseList(pauses) {
  return pauses.map((p) => ({
    agent_number: p.agent_number,
    agent_name: p.agent_name,
    reason: p.reason,
    day: p.day,
    start: p.start,
    end: p.end,
    duration_sec: p.duration_sec,
  }));
}

function agentMetrics(R, agentNumbers, q, queueFilter, days) {
  const inRange = (ts) => inDates(ts, q);
  const dayOk = (day) => !days || days.has(day);
  const logins = R.logins.filter((l) => agentNumbers.has(l.agent_number) && inRange(l.start) && dayOk(l.day));
  const offers = R.offers.filter(
    (o) =>
      agentNumbers.has(o.agent_number) &&
      inRange(o.call.entered_at) &&
      dayOk(o.call.day) &&
      only(queueFilter, o.call.queue_number),
  );
  const answered = offers.filter((o) => o.outcome === 'answered').map((o) => o.call);
  const ended = answered.filter((c) => c.talk_ended);
  const directs = R.directCalls.filter((d) => agentNumbers.has(d.agent_number) && inRange(d.at) && dayOk(d.day));
  const pauses = R.pauses.filter((p) => agentNumbers.has(p.agent_number) && inRange(p.start) && dayOk(p.day));
  const logged = sum(logins, (l) => l.end_sec - l.start_sec);
  const talkTotal = sum(ended, (c) => c.talk);
  const directTalk = sum(directs, (d) => d.talk);
  const ringTotal = sum(offers, (o) => o.ring);
  const pauseSec = sum(pauses, (p) => p.duration_sec);
  const idle = Math.max(0, logged - pauseSec - talkTotal - directTalk - ringTotal);
  const firstLogin = logins.map((l) => l.start).sort()[0] ?? null;
  const stillLogged = logins.some((l) => l.end === null);
  const lastLogout = stillLogged ? null : (logins.map((l) => l.end).sort().pop() ?? null);
  const ringAnswerSum = sum(
    offers.filter((o) => o.outcome === 'answered'),
    (o) => o.ring,
  );
  return {
    first_login: firstLogin,
    last_logout: lastLogout,
    still_logged: stillLogged,
    logged,
    offered: offers.length,
    answered: answered.length,
    no_answer: count(offers, (o) => o.outcome === 'no_answer'),
    canceled: count(offers, (o) => o.outcome === 'canceled'),
    answer_rate: round1(pct(answered.length, offers.length)),
    transferred: count(answered, (c) => c.transferred),
    direct_in: count(directs, (d) => d.kind === 'in'),
    direct_out: count(directs, (d) => d.kind === 'out'),
    direct_internal: count(directs, (d) => d.kind === 'internal'),
    tma: round0(avg(talkTotal, ended.length)),
    talk_ended: ended.length,
    talk_max: answered.length ? max(answered, (c) => c.talk) : null,
    ring_avg: round0(avg(ringAnswerSum, answered.length)),
    ring_answer_sum: ringAnswerSum,
    ring_max: answered.length ? max(offers.filter((o) => o.outcome === 'answered'), (o) => o.ring) : null,
    talk_total: talkTotal,
    direct_talk: directTalk,
    ring_total: ringTotal,
    idle,
    pauses: pauses.length,
    pause_sec: pauseSec,
    pause_avg: round0(avg(pauseSec, pauses.length)),
    talk_pct: round1(pct(talkTotal, logged)),
    direct_pct: round1(pct(directTalk, logged)),
    pause_pct: round1(pct(pauseSec, logged)),
    idle_pct: round1(pct(idle, logged)),
    occupancy: round1(pct(talkTotal, logged - pauseSec)),
    _pauses: pauses,
  };
}

function agentsReport(R, q, s) {
  const numbers = REPORT_AGENTS.filter((a) => s.agents.has(a.agent_number) && only(q.agents, a.agent_number)).filter(
    (a) => !q.queues?.length || a.queues.some((x) => q.queues.includes(x)),
  );
  const rows = [];
  const strip = (m) => {
    const { _pauses, ...rest } = m;
    return rest;
  };
  const dates = daysBetween(q.start, q.end).filter((d) => !q.weekdays?.length || q.weekdays.includes(weekdayOf(d)));
  const periods = (key) => {
    const map = new Map();
    for (const d of dates) {
      const k = key === 'day' ? d : key === 'week' ? weekOf(d) : `${d.slice(0, 7)}-01`;
      if (!map.has(k)) map.set(k, new Set());
      map.get(k).add(d);
    }
    return map;
  };
  if (q.rows_by === 'agent' || q.rows_by === 'agent_queue' || q.rows_by === 'agent_day') {
    for (const a of numbers) {
      const set = new Set([a.agent_number]);
      if (q.rows_by === 'agent') {
        const m = agentMetrics(R, set, q, q.queues, null);
        if (m.logged || m.offered) rows.push({ agent: a.name, agent_number: a.agent_number, ...strip(m) });
      } else if (q.rows_by === 'agent_queue') {
        for (const queue of a.queues.filter((x) => only(q.queues, x))) {
          const m = agentMetrics(R, set, q, [queue], null);
          rows.push({ agent: a.name, agent_number: a.agent_number, queue: queueName(queue), queue_number: queue, ...strip(m) });
        }
      } else {
        for (const d of dates) {
          const m = agentMetrics(R, set, q, q.queues, new Set([d]));
          if (m.logged) rows.push({ agent: a.name, agent_number: a.agent_number, day: d, ...strip(m) });
        }
      }
    }
  } else {
    const set = new Set(numbers.map((a) => a.agent_number));
    for (const [k, days] of periods(q.rows_by)) {
      const m = agentMetrics(R, set, q, q.queues, days);
      if (m.logged || m.offered) rows.push({ [q.rows_by]: k, ...strip(m) });
    }
  }
  const all = agentMetrics(R, new Set(numbers.map((a) => a.agent_number)), q, q.queues, null);
  return { rows, totals: strip(all), pauses: pauseList(all._pauses) };
}

function pausesReport(R, q, s) {
  const pauses = scopedPauses(R, q, s);
  const loggedOf = (list) => {
    const agents = new Set(list.map((p) => p.agent_number));
    const days = new Set(list.map((p) => p.day));
    return sum(
      R.logins.filter((l) => agents.has(l.agent_number) && days.has(l.day)),
      (l) => l.end_sec - l.start_sec,
    );
  };
  const metrics = (list) => {
    const total = sum(list, (p) => p.duration_sec);
    const logged = loggedOf(list);
    return {
      count: list.length,
      total,
      avg: round0(avg(total, list.length)),
      max: list.length ? max(list, (p) => p.duration_sec) : null,
      pct: round1(pct(total, logged)),
      logged_sec: logged,
    };
  };
  let rows;
  if (q.rows_by === 'pause') {
    rows = pauses.map((p) => ({
      day: p.day,
      agent: p.agent_name,
      agent_number: p.agent_number,
      reason: p.reason,
      start: p.start,
      end: p.end,
      duration: p.duration_sec,
    }));
  } else {
    rows = group(pauses, (p) => groupMembers(q.rows_by, { ...p, agent: p.agent_name }, p.start)).map((g) => ({
      ...g.members,
      ...metrics(g.items),
    }));
  }
  const all = metrics(pauses);
  return { rows, totals: { ...all, duration: all.total }, pauses: pauseList(pauses) };
}

function adherenceReport(R, q, s) {
  const items = R.adherence.filter(
    (a) => s.agents.has(a.agent_number) && inDates(`${a.day}T${a.login_planned.slice(11)}`, q) && only(q.agents, a.agent_number),
  );
  const metrics = (list) => {
    const scheduled = sum(list, (a) => a.scheduled);
    const adherent = sum(list, (a) => a.adherent);
    const late = list.filter((a) => a.late_login);
    const logged = sum(list, (a) => a.logged);
    const paused = sum(list, (a) => a.pause_actual);
    return {
      days: list.length,
      scheduled,
      adherent,
      adherence_pct: round1(pct(adherent, scheduled)),
      late_logins: late.length,
      early_logouts: count(list, (a) => a.early_logout),
      login_late_avg: round0(avg(sum(late, (a) => a.login_late), late.length)),
      logged,
      net_worked: logged - paused,
      pause_planned: sum(list, (a) => a.pause_planned),
      pause_actual: paused,
      breaks_planned: sum(list, (a) => a.breaks_planned),
      breaks_taken: sum(list, (a) => a.breaks_taken),
      breaks_missed: sum(list, (a) => a.breaks_planned - a.breaks_taken),
      overrun: sum(list, (a) => a.overrun),
      unplanned: sum(list, (a) => a.unplanned),
    };
  };
  const rows = group(items, (a) => groupMembers(q.rows_by, a, `${a.day}T00:00:00`)).map((g) => {
    const row = { ...g.members, ...metrics(g.items) };
    if (q.rows_by === 'agent_day') {
      const a = g.items[0];
      for (const k of ['schedule', 'login_planned', 'login_actual', 'login_late', 'login_early', 'logout_planned', 'logout_actual', 'logout_early', 'logout_late']) {
        row[k] = a[k];
      }
    }
    return row;
  });
  return { rows, totals: metrics(items) };
}

function blockedReport(R, q, s) {
  const rows = R.blocked
    .filter((b) => s.agents.has(b.agent_number) && inDates(b.at, q) && only(q.agents, b.agent_number))
    .map(({ day, ...b }) => ({ ...b }));
  return { rows, totals: { calls: rows.length } };
}

// Tandu, chats, bots.

function tanduReport(R, q, s) {
  const list = R.tandu.filter(
    (t) =>
      s.queues.has(t.queue_number) &&
      inDates(t.started_at, q) &&
      only(q.queues, t.queue_number) &&
      only(q.agents, t.agent_number) &&
      only(q.ring_groups, t.ring_group_number) &&
      only(q.extensions, t.extension) &&
      only(q.directions, t.direction),
  );
  const metrics = (items) => {
    const valid = items.filter((t) => t.classification === 'valid');
    const moods = items.filter((t) => t.mood);
    const satisfied = count(items, (t) => t.mood === 'satisfied');
    const dissatisfied = count(items, (t) => t.mood === 'dissatisfied');
    const checklistItems = sum(items, (t) => t.checklist_items);
    const failed = sum(items, (t) => t.checklist_failed);
    const npsList = items.filter((t) => t.survey_nps_score != null);
    const promoters = count(npsList, (t) => t.survey_nps_score >= 9);
    const detractors = count(npsList, (t) => t.survey_nps_score <= 6);
    const csat = items.filter((t) => t.survey_csat_score != null);
    return {
      checklist_failed: failed,
      alerts: sum(items, (t) => t.alerts),
      analyzed: items.length,
      valid: valid.length,
      transferred: count(items, (t) => t.transferred),
      avg_score: round1(avg(sum(valid, (t) => t.score), valid.length)),
      satisfied,
      neutral: count(items, (t) => t.mood === 'neutral'),
      dissatisfied,
      satisfied_pct: round1(pct(satisfied, moods.length)),
      dissatisfied_pct: round1(pct(dissatisfied, moods.length)),
      checklist_items: checklistItems,
      checklist_ok_pct: round1(pct(checklistItems - failed, checklistItems)),
      calls_failed: count(items, (t) => t.checklist_failed > 0),
      talk_avg: round0(avg(sum(items, (t) => t.talk), items.length)),
      talk_total: sum(items, (t) => t.talk),
      agent_hangups: count(items, (t) => t.hangup_side === 'agent'),
      agent_hangup_pct: round1(pct(count(items, (t) => t.hangup_side === 'agent'), items.length)),
      survey_answered: npsList.length,
      survey_nps: npsList.length ? round1(((promoters - detractors) / npsList.length) * 100) : null,
      survey_nps_answers: npsList.length,
      survey_nps_avg: round1(avg(sum(npsList, (t) => t.survey_nps_score), npsList.length)),
      survey_csat_answers: csat.length,
      survey_csat_avg: round1(avg(sum(csat, (t) => t.survey_csat_score), csat.length)),
      survey_csat_satisfied_pct: round1(pct(count(csat, (t) => t.survey_csat_score >= 4), csat.length)),
    };
  };
  if (q.rows_by === 'calls') {
    const rows = list.map(({ checklist_items, transferred, agent_number, extension, ...t }) => ({ ...t }));
    return { rows, totals: metrics(list) };
  }
  const rows = group(list, (t) => groupMembers(q.rows_by, t, t.started_at)).map((g) => ({ ...g.members, ...metrics(g.items) }));
  return { rows, totals: metrics(list) };
}

function chatsReport(R, q, s) {
  const list = R.chats.filter(
    (c) =>
      s.chatIds.has(c.queue_id) &&
      inDates(c.queued_at, q) &&
      only(q.chat_queues, c.queue_id) &&
      only(q.agents, c.agent_number) &&
      only(q.channels, c.channel),
  );
  const metrics = (items) => {
    const answered = items.filter((c) => c.agent);
    const unanswered = items.filter((c) => ['exit_timeout', 'exit_empty', 'abandoned'].includes(c.outcome));
    const replied = answered.filter((c) => c.first_reply != null);
    const ended = answered.filter((c) => c.talk != null);
    const viaBot = items.filter((c) => c.via_bot);
    const msgsCustomer = sum(items, (c) => c.msgs_customer);
    const msgsAgent = sum(items, (c) => c.msgs_agent);
    return {
      received: items.length,
      answered: answered.length,
      unanswered: unanswered.length,
      exit_timeout: count(items, (c) => c.outcome === 'exit_timeout'),
      exit_empty: count(items, (c) => c.outcome === 'exit_empty'),
      sent_to_inbox: count(items, (c) => c.outcome === 'inbox'),
      abandoned: count(items, (c) => c.outcome === 'abandoned'),
      still_open: count(items, (c) => c.outcome === 'open' || (c.agent && c.talk == null)),
      answer_rate: round1(pct(answered.length, answered.length + unanswered.length)),
      transferred: count(items, (c) => c.transfers > 0),
      tme: round0(avg(sum(answered, (c) => c.wait), answered.length)),
      wait_max: answered.length ? max(answered, (c) => c.wait) : null,
      wait_unanswered_avg: round0(avg(sum(unanswered, (c) => c.wait), unanswered.length)),
      first_reply_avg: round0(avg(sum(replied, (c) => c.first_reply), replied.length)),
      first_reply_max: replied.length ? max(replied, (c) => c.first_reply) : null,
      first_reply_after_answer_avg: round0(avg(sum(replied, (c) => c.first_reply_after_answer), replied.length)),
      in_sla: count(answered, (c) => c.in_sla),
      sl: round1(pct(count(answered, (c) => c.in_sla), answered.length)),
      no_reply: count(answered, (c) => c.msgs_agent === 0),
      tma: round0(avg(sum(ended, (c) => c.talk), ended.length)),
      talk_max: ended.length ? max(ended, (c) => c.talk) : null,
      talk_total: sum(ended, (c) => c.talk),
      msgs_customer: msgsCustomer,
      msgs_agent: msgsAgent,
      msgs_bot: sum(items, (c) => c.msgs_bot),
      msgs_per_chat: round0(avg(msgsCustomer + msgsAgent, items.length)),
      closed_by_agent: count(items, (c) => c.closed_by === 'agent'),
      closed_by_customer: count(items, (c) => c.closed_by === 'customer'),
      closed_inactivity: count(items, (c) => c.close_reason === 'inactivity'),
      closed_by_system: count(items, (c) => c.closed_by === 'system' || c.closed_by === 'timeout'),
      offers: sum(items, (c) => c.offers),
      offers_accepted: sum(items, (c) => c.offers - c.offers_declined - c.offers_timeout),
      offers_declined: sum(items, (c) => c.offers_declined),
      offers_timeout: sum(items, (c) => c.offers_timeout),
      picked: count(items, (c) => c.picked),
      auto_assigned: count(items, (c) => c.auto_assigned),
      transfers_made: sum(items, (c) => c.transfers),
      transfers_received: 0,
      via_bot: viaBot.length,
      bot_avg: round0(avg(sum(viaBot, (c) => c.bot_time), viaBot.length)),
    };
  };
  if (q.rows_by === 'sessions') {
    const rows = list.map((c) => ({
      session_id: c.session_id,
      queued_at: c.queued_at,
      channel: c.channel,
      customer: c.customer,
      queue: c.queue,
      queue_id: c.queue_id,
      agent: c.agent,
      agent_number: c.agent_number,
      outcome: c.outcome,
      wait: c.wait,
      first_reply: c.first_reply,
      talk: c.talk,
      bot_time: c.bot_time,
      msgs: c.msgs,
      transfers: c.transfers,
      closed_by: c.closed_by,
      close_reason: c.close_reason,
      tags: c.tags.join(', '),
    }));
    const m = metrics(list);
    return { rows, totals: { talk_total: m.talk_total, transferred: m.transferred, sessions: list.length } };
  }
  let groups;
  if (q.rows_by === 'tag') {
    const tagged = list.flatMap((c) => c.tags.map((tag) => ({ ...c, tag })));
    groups = group(tagged, (c) => ({ tag: c.tag }));
  } else {
    groups = group(list, (c) => groupMembers(q.rows_by, c, c.queued_at));
  }
  return { rows: groups.map((g) => ({ ...g.members, ...metrics(g.items) })), totals: metrics(list) };
}

function botsReport(R, q, s) {
  const list = R.bots.filter(
    (b) => s.botIds.has(b.flow_id) && inDates(b.started_at, q) && only(q.bots, b.flow_id) && only(q.channels, b.channel),
  );
  const metrics = (items) => {
    const left = items.filter((b) => b.outcome !== 'in_bot');
    const ai = items.filter((b) => b.ai_turns > 0);
    const turns = sum(items, (b) => b.ai_turns);
    const resolved = count(items, (b) => b.outcome === 'resolved');
    const unanswered = count(items, (b) => b.outcome === 'unanswered');
    const transferred = count(items, (b) => b.outcome === 'transferred');
    return {
      received: items.length,
      in_bot: items.length - left.length,
      resolved,
      unanswered,
      transferred,
      transferred_queue: count(items, (b) => b.transfer_to === 'queue'),
      transferred_extension: count(items, (b) => b.transfer_to === 'extension'),
      transferred_hubspot: count(items, (b) => b.transfer_to === 'hubspot'),
      answered_after: count(items, (b) => b.transfer_to && b.agent),
      gave_up: count(items, (b) => b.outcome === 'gave_up'),
      errors: count(items, (b) => b.outcome === 'error'),
      closed_other: count(items, (b) => b.outcome === 'closed_other'),
      resolved_rate: round1(pct(resolved, left.length)),
      unanswered_rate: round1(pct(unanswered, left.length)),
      transfer_rate: round1(pct(transferred, left.length)),
      bot_time_avg: round0(avg(sum(left, (b) => b.bot_time), left.length)),
      bot_time_max: left.length ? max(left, (b) => b.bot_time) : null,
      bot_time_total: sum(left, (b) => b.bot_time),
      msgs_customer: sum(items, (b) => b.msgs_customer),
      msgs_bot: sum(items, (b) => b.msgs_bot),
      msgs_per_session: round0(avg(sum(items, (b) => b.msgs), items.length)),
      msgs_total: sum(items, (b) => b.msgs),
      ai_sessions: ai.length,
      ai_turns: turns,
      ai_turns_avg: round0(avg(turns, ai.length)),
      ai_not_found_sessions: count(items, (b) => b.ai_misses > 0),
      ai_not_found: sum(items, (b) => b.ai_misses),
      ai_handoff_request: count(items, (b) => b.ai_exit === 'handoff_request'),
      ai_handoff_not_found: count(items, (b) => b.ai_exit === 'handoff_not_found'),
      ai_handoff_limit: count(items, (b) => b.ai_exit === 'handoff_limit'),
      ai_custom_exits: count(items, (b) => String(b.ai_exit ?? '').startsWith('exit:')),
      ai_unavailable: count(items, (b) => b.ai_exit === 'unavailable'),
      ai_voice_in: sum(items, (b) => b.ai_voice_in),
      ai_voice_out: sum(items, (b) => b.ai_voice_out),
    };
  };
  if (q.rows_by === 'sessions') {
    const rows = list.map((b) => ({
      session_id: b.session_id,
      started_at: b.started_at,
      bot: b.bot,
      flow_id: b.flow_id,
      channel: b.channel,
      customer: b.customer,
      outcome: b.outcome,
      bot_time: b.bot_time,
      msgs: b.msgs,
      ai_turns: b.ai_turns,
      ai_misses: b.ai_misses,
      ai_exit: b.ai_exit,
      queue: b.queue,
      agent: b.agent,
      agent_number: b.agent_number,
      closed_by: b.closed_by,
      close_reason: b.close_reason,
      end_reason: b.end_reason,
    }));
    const m = metrics(list);
    return { rows, totals: { bot_time_total: m.bot_time_total, msgs_total: m.msgs_total, ai_turns: m.ai_turns, ai_not_found: m.ai_not_found } };
  }
  const rows = group(list, (b) => groupMembers(q.rows_by, b, b.started_at)).map((g) => ({ ...g.members, ...metrics(g.items) }));
  return { rows, totals: metrics(list) };
}

// Surveys.

const SKIP_CODES = [
  'caller_hung_up',
  'transferred',
  'short_talk',
  'sampled_out',
  'repeat_window',
  'close_reason',
  'no_agent_message',
  'window_closed',
  'opted_out',
  'not_reached',
  'flow_unavailable',
  'feature_off',
  'whatsapp_not_sent',
  'other',
];

function answerMetrics(answers) {
  const nps = answers.filter((a) => a.kind === 'nps' && a.value != null);
  const promoters = count(nps, (a) => a.value >= 9);
  const passives = count(nps, (a) => a.value >= 7 && a.value <= 8);
  const detractors = count(nps, (a) => a.value <= 6);
  const csat = answers.filter((a) => a.kind === 'csat' && a.value != null);
  const yesNo = answers.filter((a) => a.kind === 'yes_no' && a.value != null);
  const answered = count(answers, (a) => a.answered);
  const m = {
    nps: nps.length ? round1(((promoters - detractors) / nps.length) * 100) : null,
    nps_answers: nps.length,
    nps_avg: round1(avg(sum(nps, (a) => a.value), nps.length)),
    promoters,
    passives,
    detractors,
    promoters_pct: round1(pct(promoters, nps.length)),
    passives_pct: round1(pct(passives, nps.length)),
    detractors_pct: round1(pct(detractors, nps.length)),
    csat_answers: csat.length,
    csat_avg: round1(avg(sum(csat, (a) => a.value), csat.length)),
    csat_satisfied: count(csat, (a) => a.value >= 4),
    csat_satisfied_pct: round1(pct(count(csat, (a) => a.value >= 4), csat.length)),
    yes_no_answers: yesNo.length,
    yes: count(yesNo, (a) => a.value === 1),
    no: count(yesNo, (a) => a.value === 0),
    yes_pct: round1(pct(count(yesNo, (a) => a.value === 1), yesNo.length)),
    questions_asked: answers.length,
    questions_answered: answered,
    questions_unanswered: answers.length - answered,
    answer_rate: round1(pct(answered, answers.length)),
    scale_answers: count(answers, (a) => a.kind === 'scale' && a.value != null),
    comments: count(answers, (a) => a.kind === 'text' && a.comment),
    voice_comments: count(answers, (a) => a.kind === 'voice' && a.comment),
    whatsapp_asked: count(answers, (a) => a.via === 'whatsapp' && a.kind !== 'text'),
    whatsapp_answered: count(answers, (a) => a.via === 'whatsapp' && a.kind !== 'text' && a.answered),
    alerts: count(answers, (a) => a.alert),
    alerts_open: count(answers, (a) => a.alert && !a.alert_acknowledged_at),
  };
  for (let n = 0; n <= 10; n++) m[`nps_score_${n}`] = count(nps, (a) => a.value === n);
  return m;
}

function runMetrics(runs) {
  const offered = runs.filter((r) => r.status !== 'skipped');
  const inProgress = count(runs, (r) => r.survey_status === 'in_progress');
  const completed = count(runs, (r) => r.survey_status === 'completed');
  const partial = count(runs, (r) => r.survey_status === 'partial');
  const rescued = count(runs, (r) => r.rescued);
  const m = {
    attendances: runs.length,
    offered: offered.length,
    completed,
    partial,
    no_answer: count(runs, (r) => r.survey_status === 'no_answer'),
    in_progress: inProgress,
    not_offered: runs.length - offered.length,
    offer_rate: round1(pct(offered.length - inProgress, runs.length - inProgress)),
    response_rate: round1(pct(completed + partial, offered.length)),
    completion_rate: round1(pct(completed, offered.length)),
    rescued,
    rescued_rate: round1(pct(rescued, offered.length)),
  };
  for (const code of SKIP_CODES) m[`not_offered_${code}`] = count(runs, (r) => r.survey_reason === code);
  return { ...m, ...answerMetrics(runs.flatMap((r) => r.answers)) };
}

function attendanceOf(run) {
  return {
    ended_at: run.ended_at,
    channel: run.channel,
    queue: run.queue,
    queue_number: run.queue_number,
    agent: run.agent,
    agent_number: run.agent_number,
    agent_transferred: run.agent_transferred,
    extension: run.extension,
    customer: run.customer,
    customer_number: run.customer_number,
    survey: run.survey,
    flow_id: run.flow_id,
  };
}

function surveysReport(R, q, s) {
  const runs = R.surveyRuns.filter(
    (r) =>
      s.queues.has(r.queue_number) &&
      inDates(r.ended_at, q) &&
      only(q.queues, r.queue_number) &&
      only(q.agents, r.agent_number) &&
      only(q.channels, r.channel) &&
      only(q.surveys, r.flow_id),
  );
  const keepAnswer = (a) => only(q.questions, a.question_key);
  const answersOf = (list) => list.flatMap((r) => r.answers.filter(keepAnswer).map((a) => ({ run: r, ...a })));
  const kind = q.rows_by;
  if (kind === 'runs') {
    const rows = runs.map((r) => {
      const first = (k) => r.answers.find((a) => a.kind === k && a.value != null)?.value ?? null;
      const comment = r.answers.find((a) => a.kind === 'text' && a.comment)?.comment ?? null;
      return {
        run_id: r.run_id,
        ...attendanceOf(r),
        talk: r.talk,
        transferred: r.transferred,
        status: r.status,
        end_reason: r.end_reason,
        survey_status: r.survey_status,
        survey_reason: r.survey_reason,
        nps: first('nps'),
        csat: first('csat'),
        comment,
        questions_asked: r.answers.length,
        questions_answered: count(r.answers, (a) => a.answered),
        alerts: count(r.answers, (a) => a.alert),
        alerts_open: count(r.answers, (a) => a.alert && !a.alert_acknowledged_at),
      };
    });
    return { rows, totals: { questions_asked: sum(rows, (x) => x.questions_asked), questions_answered: sum(rows, (x) => x.questions_answered) } };
  }
  const answers = answersOf(runs);
  if (kind === 'answers') {
    const rows = answers.map(({ run, ...a }) => ({ ...attendanceOf(run), ...a }));
    return { rows, totals: { questions_answered: count(answers, (a) => a.answered) } };
  }
  if (kind === 'question' || kind === 'queue_question' || kind === 'agent_question' || kind === 'score') {
    const keyOf = (a) => {
      const qm = { question: a.question, question_key: a.question_key };
      if (kind === 'question') return qm;
      if (kind === 'queue_question') return { queue: a.run.queue, queue_number: a.run.queue_number, ...qm };
      if (kind === 'agent_question') {
        if (a.run.agent_transferred) return { agent: null, agent_number: null, agent_transferred: true, ...qm };
        return a.run.agent_number ? { agent: a.run.agent, agent_number: a.run.agent_number, ...qm } : null;
      }
      return a.value == null ? null : { ...qm, value_label: a.value_label, value: a.value };
    };
    const groups = group(answers, keyOf);
    if (kind === 'score') {
      const totalsByQuestion = new Map();
      for (const a of answers) if (a.value != null) totalsByQuestion.set(a.question_key, (totalsByQuestion.get(a.question_key) ?? 0) + 1);
      const rows = groups.map((g) => {
        const a = g.items[0];
        return {
          ...g.members,
          kind: a.kind,
          count: g.items.length,
          pct: round1(pct(g.items.length, totalsByQuestion.get(a.question_key) ?? 0)),
          class: a.class,
        };
      });
      return { rows, totals: null };
    }
    const rows = groups.map((g) => {
      const valued = g.items.filter((a) => a.value != null);
      return { ...g.members, ...answerMetrics(g.items), kind: g.items[0].kind, avg: round1(avg(sum(valued, (a) => a.value), valued.length)) };
    });
    return { rows, totals: answerMetrics(answers) };
  }
  const withAnswers = runs.map((r) => ({ ...r, answers: r.answers.filter(keepAnswer) }));
  const rows = group(withAnswers, (r) => groupMembers(kind, r, r.ended_at)).map((g) => ({ ...g.members, ...runMetrics(g.items) }));
  return { rows, totals: runMetrics(withAnswers) };
}

export function surveyRunDetail(R, runId) {
  const run = R.surveyRuns.find((r) => r.run_id === runId);
  if (!run) return null;
  return { ...attendanceOf(run), run_id: run.run_id, status: run.status, survey_status: run.survey_status, answers: run.answers.map((a) => ({ ...a })) };
}

export function surveyOptions() {
  return {
    questions: SURVEYS.flatMap((s) => s.questions.map((x) => ({ question_key: x.question_key, question: x.question, kind: x.kind }))),
    surveys: SURVEYS.map((s) => ({ flow_id: s.flow_id, name: s.name })),
  };
}

export function tanduOptions() {
  return {
    queues: CALL_QUEUES.map((x) => ({ number: x.queue_number, name: x.queue_name })),
    ring_groups: RING_GROUPS.map((x) => ({ ...x })),
    extensions: REPORT_AGENTS.map((a) => ({ number: a.extension, name: a.name })),
    agents: REPORT_AGENTS.map((a) => ({ number: a.agent_number, name: a.name })),
  };
}
