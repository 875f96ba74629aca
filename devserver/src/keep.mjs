// What the stand-in keeps from one run of the demo to the next, in a file of the run's folder: its signing
// key and the sessions it opened (so the app's remembered session is still one it knows), the passwords
// changed, the call history, the voicemail, the saved reports with their schedules and deliveries, and the
// supervisors' dashboards. A real server keeps them; without them a second run met an app that remembered
// reports it had created and a session signed with a key that no longer existed. The live feeds (agents,
// queues, chats in progress) start anew, as after a server's restart.
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';

// After a change, the file is written once things have been quiet this long; and every so often anyway, for
// what changes without a request (the call history the SIP server's traces feed).
const SETTLE_MS = 200;
const EVERY_MS = 10_000;

/** JSON for what the state holds: maps, sets and bytes, which JSON has no words for, are tagged. */
function encode(value) {
  if (value instanceof Map) return { $map: [...value].map(([k, v]) => [encode(k), encode(v)]) };
  if (value instanceof Set) return { $set: [...value].map(encode) };
  if (Buffer.isBuffer(value) || value instanceof Uint8Array) return { $bytes: Buffer.from(value).toString('base64') };
  if (Array.isArray(value)) return value.map(encode);
  if (value && typeof value === 'object') {
    const out = {};
    for (const [k, v] of Object.entries(value)) if (typeof v !== 'function') out[k] = encode(v);
    return out;
  }
  return value;
}

function decode(value) {
  if (Array.isArray(value)) return value.map(decode);
  if (!value || typeof value !== 'object') return value;
  if (Array.isArray(value.$map)) return new Map(value.$map.map(([k, v]) => [decode(k), decode(v)]));
  if (Array.isArray(value.$set)) return new Set(value.$set.map(decode));
  if (typeof value.$bytes === 'string') return Buffer.from(value.$bytes, 'base64');
  return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, decode(v)]));
}

const REPORT_FIELDS = ['saved', 'nextId', 'schedules', 'deliveries', 'nextDelivery', 'settings'];

/** The kept parts of the state, as one record. */
function snapshot(state) {
  const reports = state.reportsData;
  return {
    version: 1,
    secret: state.secret,
    passwords: Object.fromEntries(state.users.map((u) => [u.id, u.password])),
    sessions: state.sessions,
    callHistory: state.callHistory,
    historyMeta: state.historyMeta,
    voicemail: state.voicemail,
    reports: reports ? Object.fromEntries(REPORT_FIELDS.map((f) => [f, reports[f]])) : null,
    dashboards: state.supervisorState?.().dashboards ?? null,
  };
}

function restore(state, kept) {
  if (Buffer.isBuffer(kept.secret) && kept.secret.length >= 32) state.secret = kept.secret;
  for (const user of state.users) {
    const password = kept.passwords?.[user.id];
    if (typeof password === 'string') user.password = password;
  }
  if (kept.sessions instanceof Map) state.sessions = kept.sessions;
  if (Array.isArray(kept.callHistory)) state.callHistory = kept.callHistory;
  if (kept.historyMeta && typeof kept.historyMeta === 'object') state.historyMeta = kept.historyMeta;
  if (Array.isArray(kept.voicemail)) state.voicemail = kept.voicemail;
  if (kept.reports && state.reportsData) {
    for (const f of REPORT_FIELDS) if (kept.reports[f] !== undefined) state.reportsData[f] = kept.reports[f];
  }
  const dashboards = state.supervisorState?.().dashboards;
  if (kept.dashboards instanceof Map && dashboards) for (const [k, v] of kept.dashboards) dashboards.set(k, v);
}

/**
 * Loads what `file` kept, if it exists, into `state`; answers `changed` (to be called after anything that
 * may have changed the state: the file is written a moment later) and `close` (writes it now, at the end).
 * A file that cannot be read is set aside under ".unreadable" and the run starts from the seed, said so in
 * the log: a half-written or foreign file never stops the demo.
 */
export function keepState(state, file, log = () => {}) {
  if (existsSync(file)) {
    try {
      const kept = decode(JSON.parse(readFileSync(file, 'utf8')));
      if (kept?.version !== 1) throw new Error(`unknown version ${kept?.version}`);
      restore(state, kept);
      log(`estado anterior retomado de ${file}`);
    } catch (error) {
      renameSync(file, `${file}.unreadable`);
      log(`estado anterior ilegível (${error.message}): começando do zero; o arquivo ficou em ${file}.unreadable`);
    }
  }
  let timer = null;
  const flush = () => {
    if (timer) clearTimeout(timer);
    timer = null;
    mkdirSync(dirname(file), { recursive: true });
    // Beside the file first, then moved over it: a run ended half-way through a write leaves the last whole one.
    writeFileSync(`${file}.tmp`, JSON.stringify(encode(snapshot(state))), { mode: 0o600 });
    renameSync(`${file}.tmp`, file);
  };
  const changed = () => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(flush, SETTLE_MS);
    timer.unref();
  };
  const periodic = setInterval(flush, EVERY_MS);
  periodic.unref();
  const close = () => {
    clearInterval(periodic);
    flush();
  };
  return { changed, close };
}
