// The realtime hub: one WebSocket per signed-in client, newline-delimited JSON frames.
import { WebSocketServer } from 'ws';

const PROTOCOL = 'qev';
const TOKEN_PREFIX = 'jwt.';

// Families the hub pushes to every connection of the addressed users, subscribed or not.
const UNSOLICITED_EXACT = new Set(['chat.new_conversation', 'chat.pins', 'chat.reaction', 'chat.message_starred']);
const UNSOLICITED_PREFIXES = ['omni.conversation.', 'call_history.'];

export function patternMatches(pattern, event) {
  if (pattern === '*') return true;
  if (pattern.endsWith('.*')) return event.startsWith(pattern.slice(0, -1));
  return pattern === event;
}

function filterMatches(filter, data) {
  if (!filter || typeof filter !== 'object') return true;
  return Object.entries(filter).every(([key, value]) => data && data[key] != null && String(data[key]) === String(value));
}

function isUnsolicited(event) {
  return UNSOLICITED_EXACT.has(event) || UNSOLICITED_PREFIXES.some((p) => event.startsWith(p));
}

function sameList(a, b) {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

function offeredProtocols(req) {
  const header = req.headers['sec-websocket-protocol'];
  if (typeof header !== 'string') return [];
  return header
    .split(',')
    .map((p) => p.trim())
    .filter(Boolean);
}

function refuseUpgrade(socket, status, text) {
  socket.write(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  socket.destroy();
}

export class Hub {
  constructor(state, log = () => {}) {
    this.state = state;
    this.log = log;
    this.running = true;
    this.connections = new Map();
    this.nextConnId = 1;
    this.nextFrameId = 1;
    this.commandBehaviours = new Map();
    // Feature modules answer commands: name -> (conn, params) => {success, error, data}.
    this.commandHandlers = new Map();
    // Feature modules that see every pushed event: ({event, data, to, frame}) => void.
    this.emitTaps = [];
    // Feature modules answer a subscription with their snapshots: (conn, wants(name), filter) => frames.
    this.snapshotProviders = [];
    this.restartTimer = null;
    // Connections held back before their handshake completes: the users whose connections wait (`*` for
    // everyone) and the handshakes waiting, each a function that completes it.
    this.holding = new Set();
    this.held = [];
    this.wss = new WebSocketServer({
      noServer: true,
      // Answer with the plain protocol name; the token entry is only a carrier.
      handleProtocols: (protocols) => (protocols.has(PROTOCOL) ? PROTOCOL : false),
    });
  }

  reset() {
    this.release();
    this.holding.clear();
    this.commandBehaviours.clear();
    this.closeAll(1012, 'service_restart');
    clearTimeout(this.restartTimer);
    this.running = true;
  }

  timestamp(override) {
    return typeof override === 'string' ? override : new Date(this.state.serverNow()).toISOString();
  }

  frameId() {
    const id = `hub-${this.nextFrameId}`;
    this.nextFrameId += 1;
    return id;
  }

  handleUpgrade(req, socket, head, url) {
    if (!this.running) {
      refuseUpgrade(socket, 503, 'Service Unavailable');
      return;
    }
    const offered = offeredProtocols(req);
    const tokenEntries = offered.filter((p) => p.startsWith(TOKEN_PREFIX));
    if (!offered.includes(PROTOCOL) || tokenEntries.length !== 1) {
      refuseUpgrade(socket, 400, 'Bad Request');
      return;
    }
    const token = tokenEntries[0].slice(TOKEN_PREFIX.length);
    const check = this.state.checkAccessToken(token);
    if (check.reason === 'invalid') {
      refuseUpgrade(socket, 401, 'Unauthorized');
      return;
    }
    if (this.holding.has('*') || this.holding.has(check.user.email)) {
      // Answered later: the client sees a connection that takes its time to open.
      this.held.push(() => this.completeUpgrade(req, socket, head, url, check));
      return;
    }
    this.completeUpgrade(req, socket, head, url, check);
  }

  /** Holds back the connections of `to` (a user's e-mail, or every user) until `release`. */
  hold(to) {
    this.holding.add(typeof to === 'string' && to !== '' ? to : '*');
  }

  /** Lets every held connection complete its handshake, and holds no more. Answers how many there were. */
  release() {
    this.holding.clear();
    const waiting = this.held.splice(0);
    for (const complete of waiting) complete();
    return waiting.length;
  }

  completeUpgrade(req, socket, head, url, check) {
    if (socket.destroyed) return;
    this.wss.handleUpgrade(req, socket, head, (ws) => {
      if (check.reason === 'expired') {
        ws.close(4002, 'token_expired');
        return;
      }
      if (check.reason === 'revoked') {
        ws.close(4001, check.session.revokedReason ?? 'session_revoked');
        return;
      }
      this.accept(ws, check, url);
    });
  }

  accept(ws, check, url) {
    const conn = {
      id: this.nextConnId,
      ws,
      user: check.user,
      session: check.session,
      jti: check.claims.jti,
      clientType: url.searchParams.get('client_type'),
      subscriptions: [],
      pings: 0,
      framesIn: 0,
      commands: [],
      connectedAt: new Date().toISOString(),
      expiryTimer: null,
    };
    this.nextConnId += 1;
    this.connections.set(conn.id, conn);
    // A connection lives no longer than the token it was opened with.
    const msLeft = check.claims.exp * 1000 - Date.now();
    conn.expiryTimer = setTimeout(() => this.closeConn(conn, 4002, 'token_expired'), Math.max(0, Math.min(msLeft, 2 ** 31 - 1)));
    ws.on('message', (raw, isBinary) => {
      if (!isBinary) this.onMessage(conn, raw.toString('utf8'));
    });
    ws.on('close', () => {
      clearTimeout(conn.expiryTimer);
      this.connections.delete(conn.id);
    });
    ws.on('error', () => {});
    this.log(`hub: ${conn.user.email} conectado (conexão ${conn.id})`);
  }

  closeConn(conn, code, reason) {
    clearTimeout(conn.expiryTimer);
    this.connections.delete(conn.id);
    try {
      conn.ws.close(code, reason);
    } catch {
      conn.ws.terminate();
    }
  }

  closeAll(code, reason) {
    for (const conn of [...this.connections.values()]) this.closeConn(conn, code, reason);
  }

  send(conn, frames) {
    if (conn.ws.readyState !== conn.ws.OPEN) return false;
    conn.ws.send(frames.map((f) => JSON.stringify(f)).join('\n'));
    return true;
  }

  /**
   * Runs `fn` with every connection's socket corked: what it sends goes out in one write per connection, as a
   * server that has a whole period's changes at hand sends them, not a system call per frame.
   */
  batch(fn) {
    const sockets = [...this.connections.values()].map((conn) => conn.ws._socket).filter(Boolean);
    for (const socket of sockets) socket.cork();
    try {
      return fn();
    } finally {
      for (const socket of sockets) socket.uncork();
    }
  }

  sendRaw(conn, text) {
    if (conn.ws.readyState !== conn.ws.OPEN) return false;
    conn.ws.send(text);
    return true;
  }

  eventFrame(event, data, timestamp) {
    return { type: 'event', id: this.frameId(), timestamp: this.timestamp(timestamp), payload: { event, data: data ?? {} } };
  }

  onMessage(conn, text) {
    for (const line of text.split('\n')) {
      if (line.trim() === '') continue;
      let frame;
      try {
        frame = JSON.parse(line);
      } catch {
        continue;
      }
      if (!frame || typeof frame !== 'object') continue;
      conn.framesIn += 1;
      this.onFrame(conn, frame);
    }
  }

  onFrame(conn, frame) {
    const payload = frame.payload && typeof frame.payload === 'object' ? frame.payload : {};
    switch (frame.type) {
      case 'ping':
        conn.pings += 1;
        this.send(conn, [{ type: 'pong', id: frame.id ?? '', timestamp: this.timestamp() }]);
        break;
      case 'subscribe': {
        const events = Array.isArray(payload.events) ? payload.events.filter((e) => typeof e === 'string') : [];
        if (events.length === 0) return;
        const filter = payload.filter && typeof payload.filter === 'object' ? payload.filter : null;
        const exists = conn.subscriptions.some(
          (s) => sameList(s.events, events) && JSON.stringify(s.filter) === JSON.stringify(filter),
        );
        if (!exists) conn.subscriptions.push({ events, filter });
        this.sendSnapshots(conn, events, filter);
        break;
      }
      case 'unsubscribe': {
        const events = Array.isArray(payload.events) ? payload.events : [];
        conn.subscriptions = conn.subscriptions.filter((s) => !sameList(s.events, events));
        break;
      }
      case 'command':
        this.onCommand(conn, frame, payload);
        break;
      default:
        break;
    }
  }

  sendSnapshots(conn, events, filter) {
    const wants = (name) => events.some((p) => patternMatches(p, name));
    const frames = [];
    if (wants('extension.status.snapshot')) {
      const extensions = Object.entries(this.state.presence).map(([extension, state]) => ({ extension, state }));
      frames.push(this.eventFrame('extension.status.snapshot', { extensions }));
    }
    for (const provide of this.snapshotProviders) frames.push(...provide(conn, wants, filter));
    if (frames.length) this.send(conn, frames);
  }

  onCommand(conn, frame, payload) {
    const command = typeof payload.command === 'string' ? payload.command : '';
    const params = payload.params && typeof payload.params === 'object' ? payload.params : {};
    const id = typeof frame.id === 'string' ? frame.id : '';
    conn.commands.push({ id, command, params, at: new Date().toISOString() });
    if (conn.commands.length > 200) conn.commands.shift();
    const handler = this.commandHandlers.get(command);
    const scripted = this.commandBehaviours.get(command) ?? this.commandBehaviours.get('*');
    const behaviour = scripted ?? (handler ? { mode: 'answer', ...handler(conn, params) } : { mode: 'answer' });
    if (behaviour.mode === 'silent') return;
    const answer = () => {
      const response = {
        command_id: id,
        success: behaviour.success ?? true,
        error: behaviour.error ?? '',
        data: behaviour.data ?? {},
      };
      const frameIdOut = behaviour.reply_id === 'payload' ? '' : id;
      this.send(conn, [{ type: 'command_response', id: frameIdOut, timestamp: this.timestamp(), payload: response }]);
    };
    if (behaviour.delay_ms > 0) setTimeout(answer, behaviour.delay_ms);
    else answer();
  }

  /** Connections of the users named by `to` (e-mail or id, one or a list); all when absent. */
  targets(to) {
    const conns = [...this.connections.values()];
    if (to == null) return conns;
    const refs = (Array.isArray(to) ? to : [to]).map((r) => String(r).toLowerCase());
    return conns.filter((c) => refs.includes(c.user.email) || refs.includes(c.user.id.toLowerCase()));
  }

  /**
   * Pushes one event. It goes to each targeted connection that holds a matching subscription
   * (pattern and filter), or to all of them for the unsolicited families and when forced.
   * Returns the number of connections it was sent to.
   */
  emit({ event, data = {}, to, force = false, timestamp }) {
    let delivered = 0;
    const frame = this.eventFrame(event, data, timestamp);
    for (const tap of this.emitTaps) tap({ event, data, to, frame });
    for (const conn of this.targets(to)) {
      const subscribed = conn.subscriptions.some(
        (s) => s.events.some((p) => patternMatches(p, event)) && filterMatches(s.filter, data),
      );
      if ((force || subscribed || isUnsolicited(event)) && this.send(conn, [frame])) delivered += 1;
    }
    return delivered;
  }

  burst({ event, count, ratePerS, to, force }) {
    const started = performance.now();
    let seq = 0;
    const step = () => {
      // Everything due by now goes out in this turn; the rest waits for the next one.
      const due = ratePerS > 0 ? Math.min(count, Math.floor(((performance.now() - started) / 1000) * ratePerS) + 1) : count;
      const turnEnd = performance.now() + 20;
      while (seq < due && performance.now() < turnEnd) {
        seq += 1;
        this.emit({ event, data: { seq, sent_at: Date.now() }, to, force });
      }
      if (seq < count) setImmediate(step);
    };
    setImmediate(step);
  }

  kick(user, code = 4001, reason = 'logged_out') {
    let closed = 0;
    for (const conn of this.targets(user.id)) {
      this.closeConn(conn, code, reason);
      closed += 1;
    }
    return closed;
  }

  closeSessions(sessions, code, reason) {
    const ids = new Set(sessions.map((s) => s.id));
    let closed = 0;
    for (const conn of [...this.connections.values()]) {
      if (ids.has(conn.session.id)) {
        this.closeConn(conn, code, reason);
        closed += 1;
      }
    }
    return closed;
  }

  drop(to) {
    let dropped = 0;
    for (const conn of this.targets(to)) {
      clearTimeout(conn.expiryTimer);
      this.connections.delete(conn.id);
      conn.ws.terminate();
      dropped += 1;
    }
    return dropped;
  }

  stop() {
    clearTimeout(this.restartTimer);
    this.running = false;
    this.closeAll(1012, 'service_restart');
  }

  start() {
    clearTimeout(this.restartTimer);
    this.running = true;
  }

  restart(downMs = 0) {
    this.stop();
    this.restartTimer = setTimeout(() => this.start(), Math.max(0, downMs));
  }

  describe() {
    return {
      running: this.running,
      connections: [...this.connections.values()].map((c) => ({
        id: c.id,
        user: c.user.email,
        session_id: c.session.id,
        client_type: c.clientType,
        subscriptions: c.subscriptions,
        pings: c.pings,
        frames_in: c.framesIn,
        commands: c.commands,
        connected_at: c.connectedAt,
      })),
    };
  }

  close() {
    clearTimeout(this.restartTimer);
    for (const conn of this.connections.values()) {
      clearTimeout(conn.expiryTimer);
      conn.ws.terminate();
    }
    this.connections.clear();
    this.wss.close();
  }
}
