// The stand-in's report engine: filters the seeded records by a run query, groups them by the rows-by and
// computes every column the client's catalogue names, with the members its cells, formulas and drills read.
import { seedReportRecords } from './reportsSeed.mjs';
import { DEFAULT_SLA, DEFAULT_WAIT_BANDS, daysBetween } from './reportGroups.mjs';
import { adherenceReport, agentsReport, blockedReport, callsReport, pausesReport, queuesReport } from './reportsCalls.mjs';
import { botsReport, chatsReport, surveysReport, tanduReport } from './reportsOmni.mjs';

export const DEFAULT_ROW_CAP = 5000;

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
