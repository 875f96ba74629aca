// The report engine's arithmetic and grouping: sums and averages over records, the row keys a record's
// date and time give, the members of each rows-by, groups in a fixed natural order, the query's filters
// and days, and the defaults of the settings the reports read.
import { CALL_QUEUES, HIDDEN_AGENT, HIDDEN_QUEUE, REPORT_AGENTS } from './reportsSeed.mjs';

export const sum = (list, f) => list.reduce((a, x) => a + (Number(f(x)) || 0), 0);
export const count = (list, f) => list.reduce((a, x) => a + (f(x) ? 1 : 0), 0);
export const max = (list, f) => list.reduce((a, x) => Math.max(a, Number(f(x)) || 0), 0);
export const avg = (total, n) => (n > 0 ? total / n : null);
export const pct = (a, b) => (b > 0 ? (a / b) * 100 : null);
export const round1 = (v) => (v == null ? null : Math.round(v * 10) / 10);
export const round0 = (v) => (v == null ? null : Math.round(v));

export function weekOf(day) {
  const [y, m, d] = day.split('-').map(Number);
  const date = new Date(y, m - 1, d);
  date.setDate(date.getDate() - ((date.getDay() + 6) % 7));
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}

export function weekdayOf(day) {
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
export const queueName = (number) => [...CALL_QUEUES, HIDDEN_QUEUE].find((q) => q.queue_number === number)?.queue_name ?? null;

/** The group key members a record gives for one rows-by, or null when it has no place in that grouping. */
export function groupMembers(rowsBy, rec, ts) {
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
export function group(list, keyOf) {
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

export function inDates(ts, q) {
  const day = ts.slice(0, 10);
  if (day < q.start || day > q.end) return false;
  if (q.hours) {
    const h = Number(ts.slice(11, 13));
    if (h < q.hours.from || h >= q.hours.to) return false;
  }
  if (Array.isArray(q.weekdays) && q.weekdays.length && !q.weekdays.includes(weekdayOf(day))) return false;
  return true;
}

export const only = (list, value) => !Array.isArray(list) || list.length === 0 || list.includes(value);

export const DEFAULT_WAIT_BANDS = [15, 30, 60, 120];
export const DEFAULT_SLA = { formula: 'standard', answer_target_sec: 20, abandon_target_sec: 5 };

export function daysBetween(start, end) {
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
