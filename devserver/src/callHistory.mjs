// Call history as the contact-centre server keeps it: one entry per extension for every call that went through
// the SIP server (learned from its trace, see sipTrace.mjs), the seen and cleared marks, and the REST routes.
// Every change is pushed to the extension's user as a "call_history." event.
import { HttpError, ok } from './http.mjs';
import { authenticate } from './rest.mjs';
import { sipAccounts } from './seed.mjs';

const ELSEWHERE = 'answered_elsewhere';

/** History order: newest start first, the larger id first among equal starts. */
export function compareEntries(a, b) {
  if (a.started_at === b.started_at) return b.id - a.id;
  return a.started_at < b.started_at ? 1 : -1;
}

function fold(text) {
  return String(text ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

/** The filter of the history call's `kind`, as the client reads it. */
function kindMatches(entry, kind) {
  if (kind === 'missed') return entry.status === 'missed' || entry.status === 'rejected';
  if (kind === 'inbound') return entry.direction === 'inbound' && entry.status === 'answered';
  if (kind === 'outbound') return entry.direction === 'outbound';
  return true;
}

function textMatches(entry, q) {
  const wanted = fold(q.trim());
  if (!wanted) return true;
  return [entry.remote_name, entry.remote_number, entry.remote_extension_number, entry.via_name].some((v) => fold(v).includes(wanted));
}

/**
 * What each party's entry says of a call that ended without an answer: the caller's and the callee's status
 * (null: the callee gets no entry, the call never reached a phone of theirs).
 */
export function unansweredStatuses(call) {
  const code = call.finalStatus;
  if (call.cancelled || code === 487) return { caller: 'no_answer', callee: 'missed' };
  if (code === 486 || code === 600) return { caller: 'busy', callee: 'missed' };
  if (code === 408) return { caller: 'no_answer', callee: 'missed' };
  // The phone refuses a call the user turns down with 480 (603 from other phones); before it rang, a 480 is the
  // proxy saying the callee has no phone registered.
  if ((code === 480 || code === 603) && call.ringing) return { caller: 'rejected', callee: 'rejected' };
  if (code === 480) return { caller: 'no_answer', callee: 'missed' };
  return { caller: 'failed', callee: call.ringing ? 'missed' : null };
}

export class CallHistory {
  constructor(state, hub) {
    this.state = state;
    this.hub = hub;
    this.byCall = new Map(); // call id → { caller: entry, callee: entry }
    this.queueLabels = new Map(); // "callee|caller number" → { label, number, at }
    this.reset();
  }

  reset() {
    this.byCall.clear();
    this.queueLabels.clear();
    this.availability = { available: true, status: 404 };
    this.nextId = Math.max(9000, ...this.state.callHistory.map((c) => c.id + 1));
  }

  meta(ext) {
    return (this.state.historyMeta[ext] ??= { missedSeenAt: null, clearedBefore: null });
  }

  userOf(ext) {
    return this.state.users.find((u) => u.sip?.extension === ext) ?? null;
  }

  nameOf(ext) {
    const contact = this.state.contacts.find((c) => c.extension_number === ext);
    if (contact) return contact.display_name;
    return sipAccounts().find((a) => a.extension === ext)?.name ?? '';
  }

  isExtension(number) {
    return sipAccounts().some((a) => a.extension === number) || this.state.contacts.some((c) => c.extension_number === number);
  }

  emit(ext, event, data) {
    const user = this.userOf(ext);
    if (user) this.hub.emit({ event, data, to: user.id });
  }

  /** The history of one extension, newest first, without what it cleared. */
  listOf(ext) {
    const meta = this.meta(ext);
    return this.state.callHistory
      .filter((c) => c.extension === ext && (!meta.clearedBefore || c.started_at >= meta.clearedBefore))
      .sort(compareEntries);
  }

  unseenMissed(ext) {
    const meta = this.meta(ext);
    return this.listOf(ext).filter((c) => c.status === 'missed' && (!meta.missedSeenAt || c.started_at > meta.missedSeenAt)).length;
  }

  /** Remembers the queue an agent's next call from `callerNumber` comes through (from "agent.ringing"). */
  noteQueueCall(ext, callerNumber, label, queueNumber) {
    if (!ext || !callerNumber || !label) return;
    this.queueLabels.set(`${ext}|${callerNumber}`, { label, number: queueNumber ?? '', at: Date.now() });
  }

  queueOf(ext, callerNumber) {
    const key = `${ext}|${callerNumber}`;
    const found = this.queueLabels.get(key);
    if (!found || Date.now() - found.at > 60_000) return null;
    this.queueLabels.delete(key);
    return found;
  }

  addEntry(ext, fields) {
    const entry = { id: this.nextId, extension: ext, ...fields };
    this.nextId += 1;
    this.state.callHistory.push(entry);
    this.emit(ext, 'call_history.added', publicEntry(entry));
    return entry;
  }

  updateEntry(entry, fields) {
    if (!this.state.callHistory.includes(entry)) return; // deleted meanwhile
    Object.assign(entry, fields);
    this.emit(entry.extension, 'call_history.updated', publicEntry(entry));
  }

  entriesFor(call, callerStatus, calleeStatus) {
    const startedAt = new Date(call.startedAt + this.state.config.clockSkewMs).toISOString();
    const made = {};
    if (callerStatus && this.isExtension(call.caller)) {
      const calleeInternal = this.isExtension(call.callee);
      made.caller = this.addEntry(call.caller, {
        started_at: startedAt,
        status: callerStatus,
        direction: 'outbound',
        remote_number: call.callee,
        remote_name: this.nameOf(call.callee),
        ...(calleeInternal ? { remote_extension_number: call.callee } : {}),
        talk_seconds: 0,
      });
    }
    if (calleeStatus && this.isExtension(call.callee)) {
      const queue = this.queueOf(call.callee, call.caller);
      made.callee = this.addEntry(call.callee, {
        started_at: startedAt,
        status: calleeStatus,
        direction: 'inbound',
        remote_number: call.caller,
        remote_name: call.callerName || this.nameOf(call.caller),
        ...(this.isExtension(call.caller) ? { remote_extension_number: call.caller } : {}),
        ...(queue ? { via_kind: 'queue', via_name: queue.label, via_number: queue.number } : {}),
        talk_seconds: 0,
      });
    }
    return made;
  }

  /** The tracker's view of one call (see CallTracker). */
  onCall(kind, call) {
    if (kind === 'answered') {
      this.byCall.set(call.callId, this.entriesFor(call, 'answered', 'answered'));
      return;
    }
    if (kind === 'ended') {
      const made = this.byCall.get(call.callId);
      this.byCall.delete(call.callId);
      if (!made) return;
      const talk = Math.max(0, Math.round((call.endedAt - call.answeredAt) / 1000));
      for (const entry of [made.caller, made.callee]) if (entry) this.updateEntry(entry, { talk_seconds: talk });
      return;
    }
    const { caller, callee } = unansweredStatuses(call);
    this.entriesFor(call, caller, callee);
  }

  page(user, query) {
    const ext = user.sip?.extension;
    const meta = this.meta(ext);
    const all = this.listOf(ext);
    const elsewhere = query.get('include_elsewhere') === '1';
    let list = elsewhere ? all : all.filter((c) => c.status !== ELSEWHERE);
    const before = query.get('before');
    const beforeId = Number.parseInt(query.get('before_id') ?? '', 10);
    const since = query.get('since');
    const kind = query.get('kind');
    const q = query.get('q');
    const number = query.get('number')?.trim();
    if (before) {
      list = list.filter((c) => c.started_at < before || (c.started_at === before && Number.isFinite(beforeId) && c.id < beforeId));
    }
    if (since) list = list.filter((c) => c.started_at > since);
    if (kind) list = list.filter((c) => kindMatches(c, kind));
    if (q) list = list.filter((c) => textMatches(c, q));
    if (number) list = list.filter((c) => c.remote_number === number || c.remote_extension_number === number);
    const limit = Math.max(1, Math.min(500, Number.parseInt(query.get('limit') ?? '100', 10) || 100));
    return {
      entries: list.slice(0, limit).map(publicEntry),
      has_more: list.length > limit,
      missed_seen_at: meta.missedSeenAt,
      missed_unseen: this.unseenMissed(ext),
      cleared_before: meta.clearedBefore,
      filters_applied: Boolean(kind || q || number),
    };
  }
}

function publicEntry({ extension: _ext, ...rest }) {
  return { ...rest };
}

function requireFeature(user, feature) {
  if (!user.features.includes(feature)) throw new HttpError(403, 'FORBIDDEN', 'Access denied');
}

export function addCallHistoryRoutes(rest, state, history) {
  // Either the server lacks the feature (a control switched it off) or the user's profile does.
  const guard = (req) => {
    const { user } = authenticate(state, req);
    if (!history.availability.available) {
      const status = history.availability.status;
      throw new HttpError(status, status === 501 ? 'NOT_IMPLEMENTED' : 'NOT_FOUND', 'Call history is not available');
    }
    requireFeature(user, 'call_history');
    return user;
  };

  rest.add('GET', '/portal/call-history', ({ req, res, query }) => {
    ok(res, history.page(guard(req), query));
  });

  rest.add('POST', '/portal/call-history/seen', ({ req, res, body }) => {
    const user = guard(req);
    const ext = user.sip?.extension;
    const meta = history.meta(ext);
    meta.missedSeenAt = typeof body?.until === 'string' && body.until ? body.until : new Date(state.serverNow()).toISOString();
    history.emit(ext, 'call_history.seen', { missed_seen_at: meta.missedSeenAt });
    ok(res, { missed_seen_at: meta.missedSeenAt });
  });

  rest.add('DELETE', '/portal/call-history/:call', ({ req, res, params }) => {
    const user = guard(req);
    const ext = user.sip?.extension;
    const index = state.callHistory.findIndex((c) => String(c.id) === params.call && c.extension === ext);
    if (index < 0) throw new HttpError(404, 'NOT_FOUND', 'Call not found');
    const [gone] = state.callHistory.splice(index, 1);
    history.emit(ext, 'call_history.hidden', { id: gone.id });
    ok(res, { deleted: true });
  });

  rest.add('DELETE', '/portal/call-history', ({ req, res }) => {
    const user = guard(req);
    const ext = user.sip?.extension;
    const meta = history.meta(ext);
    meta.clearedBefore = new Date(state.serverNow()).toISOString();
    history.emit(ext, 'call_history.cleared', { cleared_before: meta.clearedBefore });
    ok(res, { cleared_before: meta.clearedBefore });
  });
}
