// Learns the calls that go through the SIP server from the plain-SIP copies its trace module sends to a UDP
// port of ours. Each INVITE dialog becomes one call with its outcome; the call history is made from them.
import dgram from 'node:dgram';

const COMPACT = { i: 'call-id', f: 'from', t: 'to', v: 'via', m: 'contact', l: 'content-length', c: 'content-type' };

/** Parses the head of one SIP message: { kind: 'request'|'response', method, status, headers (lower-case name → list) }. */
export function parseSipMessage(text) {
  const headEnd = text.indexOf('\r\n\r\n');
  const head = headEnd >= 0 ? text.slice(0, headEnd) : text;
  const lines = head.split(/\r?\n/);
  const start = lines.shift() ?? '';
  const headers = {};
  for (const line of lines) {
    if (/^[ \t]/.test(line)) continue; // folded continuation lines carry nothing we read
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    let name = line.slice(0, colon).trim().toLowerCase();
    name = COMPACT[name] ?? name;
    (headers[name] ??= []).push(line.slice(colon + 1).trim());
  }
  const response = /^SIP\/2\.0\s+(\d{3})\s*(.*)$/.exec(start);
  if (response) return { kind: 'response', status: Number(response[1]), reason: response[2], headers };
  const request = /^([A-Z]+)\s+(\S+)\s+SIP\/2\.0$/.exec(start);
  if (request) return { kind: 'request', method: request[1], uri: request[2], headers };
  return null;
}

/** The display name, user part and tag of a From or To header. */
export function parseNameAddr(value) {
  if (typeof value !== 'string') return { name: '', user: '', tag: '' };
  let name = '';
  let uri = value;
  const angle = /^\s*(?:"((?:[^"\\]|\\.)*)"|([^<]*?))\s*<([^>]*)>(.*)$/.exec(value);
  let params = '';
  if (angle) {
    name = (angle[1] != null ? angle[1].replace(/\\(.)/g, '$1') : angle[2] ?? '').trim();
    uri = angle[3];
    params = angle[4];
  } else {
    const semi = value.indexOf(';');
    uri = semi >= 0 ? value.slice(0, semi) : value;
    params = semi >= 0 ? value.slice(semi) : '';
  }
  const user = /^sips?:([^@;>]+)@/i.exec(uri.trim())?.[1] ?? '';
  const tag = /;\s*tag=([^;\s]+)/i.exec(params)?.[1] ?? '';
  return { name, user: decodeURIComponent(user), tag };
}

function cseqOf(msg) {
  const value = msg.headers.cseq?.[0] ?? '';
  const m = /^(\d+)\s+([A-Z]+)/.exec(value);
  return m ? { number: Number(m[1]), method: m[2] } : { number: 0, method: '' };
}

/**
 * Follows INVITE dialogs message by message. The trace holds each message twice (as the proxy received it and
 * as it sent it on), so every step is written to be repeatable. Calls `onEvent(kind, call)` with kind
 * "answered" (the callee took the call), "ended" (the answered call was hung up) or "unanswered" (the call
 * ended without an answer); `call` holds callId, caller, callee, callerName, startedAt, answeredAt, endedAt,
 * ringing, cancelled and finalStatus.
 */
export class CallTracker {
  constructor(onEvent, { now = () => Date.now(), staleMs = 10 * 60_000 } = {}) {
    this.onEvent = onEvent;
    this.now = now;
    this.staleMs = staleMs;
    this.calls = new Map();
  }

  reset() {
    this.calls.clear();
  }

  handle(text) {
    const msg = parseSipMessage(text);
    if (!msg) return;
    const callId = msg.headers['call-id']?.[0];
    if (!callId) return;
    const cseq = cseqOf(msg);
    const to = parseNameAddr(msg.headers.to?.[0]);
    if (msg.kind === 'request') {
      if (msg.method === 'INVITE' && !to.tag) this.invite(callId, msg, to);
      else if (msg.method === 'CANCEL') this.cancel(callId);
      else if (msg.method === 'BYE') this.bye(callId);
      return;
    }
    if (cseq.method === 'INVITE') this.inviteResponse(callId, msg.status);
    this.sweep();
  }

  invite(callId, msg, to) {
    if (this.calls.has(callId)) return; // the proxy's copy, or the same INVITE again after a digest challenge
    const from = parseNameAddr(msg.headers.from?.[0]);
    if (!from.user || !to.user) return;
    this.calls.set(callId, {
      callId,
      caller: from.user,
      callerName: from.name,
      callee: to.user,
      startedAt: this.now(),
      ringing: false,
      answeredAt: null,
      endedAt: null,
      cancelled: false,
      finalStatus: null,
      done: false,
    });
  }

  inviteResponse(callId, status) {
    const call = this.calls.get(callId);
    if (!call || call.done || call.answeredAt != null) return;
    // A digest challenge is the proxy asking the caller to prove who it is, not the call's outcome.
    if (status === 401 || status === 407 || status < 180) return;
    if (status < 200) {
      call.ringing = true;
      return;
    }
    if (status < 300) {
      call.answeredAt = this.now();
      this.onEvent('answered', call);
      return;
    }
    call.finalStatus = status;
    call.done = true;
    call.endedAt = this.now();
    this.calls.delete(callId);
    this.onEvent('unanswered', call);
  }

  cancel(callId) {
    const call = this.calls.get(callId);
    if (call && call.answeredAt == null) call.cancelled = true;
  }

  bye(callId) {
    const call = this.calls.get(callId);
    if (!call || call.answeredAt == null || call.done) return;
    call.done = true;
    call.endedAt = this.now();
    this.calls.delete(callId);
    this.onEvent('ended', call);
  }

  // A call whose end never showed up in the trace (a lost packet, a peer that vanished) is forgotten.
  sweep() {
    const limit = this.now() - this.staleMs;
    for (const [id, call] of this.calls) if (call.answeredAt == null && call.startedAt < limit) this.calls.delete(id);
  }
}

/** Listens for the trace copies on 127.0.0.1:port; answers { port, close() }. Packets from elsewhere are dropped. */
export function listenForSipTrace(port, tracker, log = () => {}) {
  const socket = dgram.createSocket('udp4');
  socket.on('message', (buf, from) => {
    if (from.address !== '127.0.0.1') return;
    try {
      tracker.handle(buf.toString('utf8'));
    } catch (err) {
      log(`rastreio SIP: mensagem ignorada (${err?.message ?? err})`);
    }
  });
  socket.on('error', (err) => log(`rastreio SIP: ${err.message}`));
  return new Promise((resolve, reject) => {
    socket.once('error', reject);
    socket.bind(port, '127.0.0.1', () => {
      socket.off('error', reject);
      resolve({
        port: socket.address().port,
        close: () => new Promise((done) => socket.close(() => done())),
      });
    });
  });
}
