/**
 * The realtime hub connection: one WebSocket carrying newline-delimited JSON frames, kept alive with a
 * ping, reconnected with a growing back-off, re-subscribed on every open, with request-and-answer
 * commands. Framework-free; `CoordinationProvider` binds it to the session and to React.
 */
import { CLIENT_TYPE } from '../core/config';
import { BENCH_BUILD, noteFeedFrame } from '../core/bench/feedTiming';
import { isRecord } from '../core/guard/shape';
import { builtinHubHandlers, type BuiltinHubHandlers } from './builtinHandlers';
import { noteServerTimestamp } from '../session/serverClock';
import {
  checkFrame,
  MAX_MESSAGE_CHARS,
  oversizedNote,
  readHubMessage,
  type HubNote,
  type OversizedNote,
  type ReadMessage,
} from './hubBound';

export const PING_INTERVAL_MS = 25_000;
export const COMMAND_TIMEOUT_MS = 15_000;
export const RECONNECT_BASE_MS = 1_000;
export const RECONNECT_MAX_MS = 30_000;
/** From this reconnection attempt on, a refresh is started in case the hub refuses a stale token silently. */
export const STALE_TOKEN_ATTEMPT = 3;
export const CLOSE_SESSION_KICKED = 4001;
export const CLOSE_TOKEN_EXPIRED = 4002;
export const KICKED_MESSAGE = 'Este usuário conectou em outro dispositivo';
/** A malformed event is logged once per event name within this time, however often it comes. */
export const INVALID_EVENT_LOG_MS = 60_000;

export type HubFilter = Record<string, unknown>;

export interface HubEventPayload {
  event: string;
  data?: unknown;
}

export type HubListener = (payload: HubEventPayload) => void;

export interface CommandResponse {
  command_id?: string;
  success?: boolean;
  error?: string;
  data?: Record<string, unknown>;
  [key: string]: unknown;
}

export interface HubFrame {
  type: string;
  id?: string;
  timestamp?: string;
  payload?: unknown;
}

interface Subscription {
  events: string[];
  filter?: HubFilter;
}

interface PendingCommand {
  resolve(response: CommandResponse): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout>;
}

export type HubLogger = Record<
  'debug' | 'info' | 'warn' | 'error',
  (event: string, context?: Record<string, unknown>) => void
>;

/** The subset of the browser WebSocket the client uses; `ws` in Node fits it too. */
export interface HubSocket {
  readonly readyState: number;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  onclose: ((ev: { code: number; reason: string }) => void) | null;
  /** A message the socket itself dropped unread for its size (the worker's socket does). */
  onoversized?: ((note: OversizedNote) => void) | null;
  /** A message the socket read itself, split, parsed and checked (the worker's socket does). */
  onframes?: ((read: ReadMessage) => void) | null;
  send(text: string): void;
  close(code?: number, reason?: string): void;
}

export type HubSocketFactory = (url: string, protocols: string[]) => HubSocket;

export interface CoordinationDeps {
  /** The hub address delivered at sign-in; empty when there is none. */
  getHubUrl(): string;
  getAccessToken(): string | null;
  /** The REST client's single-flight refresh; a success changes the token, which reconnects. */
  refreshAccessToken(): Promise<boolean>;
  /** Close code 4001 "logged_out": the user signed in elsewhere. */
  onSessionKicked(): void;
  setPresenceMap(map: Record<string, string>): void;
  setPresence(extension: string, state: string): void;
  log: HubLogger;
  createSocket?: HubSocketFactory;
  handlers?: () => BuiltinHubHandlers;
}

const OPEN = 1;
const CONNECTING = 0;

const BUILTIN_CHAT_EVENTS = new Set([
  'chat.new_conversation',
  'chat.message',
  'chat.read',
  'chat.status',
  'chat.message_deleted',
  'chat.pins',
  'chat.reaction',
  'chat.message_starred',
  'chat.conversation_deleted',
  'chat.conversation_updated',
  'chat.conversation_closed',
]);

// One counter for the whole page: every frame any client sends takes the next number.
let frameCounter = 0;

export function nextFrameId(): string {
  frameCounter += 1;
  return `cmd-${frameCounter}-${Date.now()}`;
}

function isSupervisorEvent(frame: Record<string, unknown>): boolean {
  const event = isRecord(frame.payload) ? frame.payload.event : undefined;
  return frame.type === 'event' && typeof event === 'string' && event.startsWith('supervisor.');
}

function sameEvents(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((name, i) => name === b[i]);
}

function sameFilter(a: HubFilter | undefined, b: HubFilter | undefined): boolean {
  if (a === undefined || b === undefined) return a === b;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The listener key of an event's family: "transcript.*" for "transcript.started". */
export function familyKey(event: string): string {
  const dot = event.indexOf('.');
  return `${dot < 0 ? event : event.slice(0, dot)}.*`;
}

function defaultSocketFactory(url: string, protocols: string[]): HubSocket {
  return new WebSocket(url, protocols) as unknown as HubSocket;
}

export class CoordinationClient {
  private socket: HubSocket | null = null;
  private connectedNow = false;
  private pingTimer: ReturnType<typeof setInterval> | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private attempts = 0;
  /** Set while a refresh started by the stale-token rule runs: the token it brings waits for the back-off. */
  private staleRefreshRunning = false;
  private readonly subscriptions: Subscription[] = [];
  private readonly listeners = new Map<string, Set<HubListener>>();
  private readonly pending = new Map<string, PendingCommand>();
  private readonly connectedWatchers = new Set<(connected: boolean) => void>();
  private readonly loggedAt = new Map<string, number>();
  private readonly deps: CoordinationDeps;

  constructor(deps: CoordinationDeps) {
    this.deps = deps;
    // The members are handed out as they are; they keep their identity for the client's life.
    this.subscribe = this.subscribe.bind(this);
    this.unsubscribe = this.unsubscribe.bind(this);
    this.on = this.on.bind(this);
    this.off = this.off.bind(this);
    this.sendCommand = this.sendCommand.bind(this);
  }

  get connected(): boolean {
    return this.connectedNow;
  }

  /** Reconnection attempts scheduled since the last successful open. */
  get attemptCount(): number {
    return this.attempts;
  }

  onConnectedChange(watcher: (connected: boolean) => void): () => void {
    this.connectedWatchers.add(watcher);
    return () => this.connectedWatchers.delete(watcher);
  }

  private setConnected(value: boolean): void {
    if (this.connectedNow === value) return;
    this.connectedNow = value;
    for (const watcher of [...this.connectedWatchers]) watcher(value);
  }

  // --- connection ------------------------------------------------------------------------------------

  connect(): void {
    const url = this.deps.getHubUrl();
    const token = this.deps.getAccessToken();
    if (!url || !token) return;
    // A socket still opening counts as current too: a second one would only race it.
    if (this.socket && (this.socket.readyState === OPEN || this.socket.readyState === CONNECTING)) return;
    this.clearReconnect();
    const create = this.deps.createSocket ?? defaultSocketFactory;
    let socket: HubSocket;
    try {
      socket = create(`${url}?client_type=${CLIENT_TYPE}`, ['qev', `jwt.${token}`]);
    } catch (e) {
      // An address the platform refuses outright; keep trying on the usual schedule.
      this.deps.log.error('coordination_ws_error', {
        message: e instanceof Error ? e.message : 'WebSocket error',
      });
      this.socket = null;
      this.scheduleReconnect(1006);
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      this.handleOpen(socket);
    };
    socket.onmessage = (ev) => {
      if (this.socket !== socket) return;
      if (typeof ev.data === 'string') this.handleMessage(ev.data);
    };
    socket.onoversized = (note) => {
      if (this.socket === socket) this.noteOversized(note);
    };
    socket.onframes = (read) => {
      if (this.socket === socket) this.handleRead(read);
    };
    socket.onerror = () => {
      if (this.socket !== socket) return;
      this.deps.log.error('coordination_ws_error', { message: 'WebSocket error' });
    };
    socket.onclose = (ev) => {
      if (this.socket !== socket) return;
      this.handleClose(ev.code, ev.reason);
    };
  }

  /** The client's own close: nothing of the old socket counts any more. */
  close(): void {
    this.stopPing();
    this.clearReconnect();
    this.failPending('Connection closed');
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      this.hearLateKick(socket);
      try {
        socket.close();
      } catch {
        // Closing a socket that never opened may throw on some platforms; it is dropped either way.
      }
    }
    this.setConnected(false);
  }

  /**
   * A socket this client closed itself may still carry the hub's 4001 "logged_out": a refused refresh of the
   * same ended session can sign the user out a moment before that close is read. The kick's reason is then
   * still the one the user must see. A session begun since is not this socket's business, so the late kick
   * counts only while nobody is signed in; the sign-out itself has already happened.
   */
  private hearLateKick(socket: HubSocket): void {
    socket.onopen = null;
    socket.onmessage = socket.onoversized = socket.onframes = null;
    // Kept as a listener: some socket implementations throw an error event nobody listens to.
    socket.onerror = () => undefined;
    socket.onclose = (ev) => {
      if (ev.code !== CLOSE_SESSION_KICKED || ev.reason !== 'logged_out' || this.deps.getAccessToken())
        return;
      this.deps.log.warn('coordination_session_kicked', { after_sign_out: true });
      this.deps.onSessionKicked();
    };
  }

  private handleOpen(socket: HubSocket): void {
    this.deps.log.info('coordination_connected');
    this.attempts = 0;
    this.setConnected(true);
    for (const sub of this.subscriptions) this.sendSubscribe(sub);
    this.stopPing();
    this.pingTimer = setInterval(() => {
      if (this.socket === socket && socket.readyState === OPEN) {
        this.sendFrame({ type: 'ping', id: nextFrameId(), timestamp: new Date().toISOString() });
      }
    }, PING_INTERVAL_MS);
  }

  private handleClose(code: number, reason: string): void {
    this.deps.log.warn('coordination_disconnected', { code, reason });
    this.setConnected(false);
    this.stopPing();
    this.clearReconnect();
    this.failPending('Connection closed');
    if (code === CLOSE_SESSION_KICKED) {
      this.socket = null;
      if (reason === 'logged_out') {
        this.deps.log.warn('coordination_session_kicked');
        this.deps.onSessionKicked();
      }
      return;
    }
    this.scheduleReconnect(code);
  }

  private scheduleReconnect(code: number): void {
    if (code === CLOSE_TOKEN_EXPIRED) {
      this.deps.log.info('coordination_jwt_expired_refreshing');
      // The hub said the token expired: the new one is presented at once.
      this.staleRefreshRunning = false;
      this.startRefresh();
    } else if (this.attempts + 1 >= STALE_TOKEN_ATTEMPT) {
      this.deps.log.warn('coordination_stale_token_suspected', { attempt: this.attempts + 1 });
      this.startStaleRefresh();
    }
    if (!this.deps.getHubUrl() || !this.deps.getAccessToken()) return;
    const delay = Math.min(RECONNECT_BASE_MS * 2 ** this.attempts, RECONNECT_MAX_MS);
    this.attempts += 1;
    this.deps.log.info('coordination_reconnect_scheduled', { delay_ms: delay, attempt: this.attempts });
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.connect();
    }, delay);
  }

  private startRefresh(): void {
    this.deps.refreshAccessToken().catch(() => false);
  }

  private startStaleRefresh(): void {
    this.staleRefreshRunning = true;
    const settle = () => {
      this.staleRefreshRunning = false;
    };
    this.deps.refreshAccessToken().then(settle, settle);
  }

  /**
   * The access token changed. Normally the socket starts over at once with the new token; but when the
   * change comes from the refresh that the stale-token rule started while the hub is unreachable, starting
   * over at once would turn every refused attempt into a new attempt and a new refresh. The pending
   * reconnection then stays as scheduled and presents the new token when it runs.
   */
  tokenChanged(): void {
    if (
      this.staleRefreshRunning &&
      !this.isOpen() &&
      (this.reconnectTimer !== null || this.socket !== null)
    ) {
      return;
    }
    this.close();
    this.connect();
  }

  private stopPing(): void {
    if (this.pingTimer !== null) clearInterval(this.pingTimer);
    this.pingTimer = null;
  }

  private clearReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private failPending(message: string): void {
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const p of waiting) {
      clearTimeout(p.timer);
      p.reject(new Error(message));
    }
  }

  private isOpen(): boolean {
    return this.socket !== null && this.socket.readyState === OPEN;
  }

  private sendFrame(frame: HubFrame): void {
    this.socket?.send(JSON.stringify(frame));
  }

  // --- subscriptions and listeners -------------------------------------------------------------------

  private sendSubscribe(sub: Subscription): void {
    const payload: Record<string, unknown> = { events: sub.events };
    if (sub.filter !== undefined) payload.filter = sub.filter;
    this.sendFrame({ type: 'subscribe', id: nextFrameId(), timestamp: new Date().toISOString(), payload });
  }

  subscribe(events: string[], filter?: HubFilter): void {
    const entry: Subscription =
      filter === undefined ? { events: [...events] } : { events: [...events], filter };
    const held = this.subscriptions.some(
      (s) => sameEvents(s.events, entry.events) && sameFilter(s.filter, entry.filter),
    );
    if (!held) this.subscriptions.push(entry);
    if (this.isOpen()) this.sendSubscribe(entry);
  }

  unsubscribe(events: string[]): void {
    for (let i = this.subscriptions.length - 1; i >= 0; i -= 1) {
      if (sameEvents(this.subscriptions[i].events, events)) this.subscriptions.splice(i, 1);
    }
    if (this.isOpen()) {
      this.sendFrame({
        type: 'unsubscribe',
        id: nextFrameId(),
        timestamp: new Date().toISOString(),
        payload: { events: [...events] },
      });
    }
  }

  /** The subscriptions replayed on every open, in order. */
  subscriptionList(): ReadonlyArray<{ events: string[]; filter?: HubFilter }> {
    return this.subscriptions.map((s) => ({ ...s, events: [...s.events] }));
  }

  on(key: string, callback: HubListener): void {
    let set = this.listeners.get(key);
    if (!set) {
      set = new Set();
      this.listeners.set(key, set);
    }
    set.add(callback);
  }

  off(key: string, callback: HubListener): void {
    this.listeners.get(key)?.delete(callback);
  }

  // --- commands --------------------------------------------------------------------------------------

  sendCommand(command: string, params: Record<string, unknown> = {}): Promise<CommandResponse> {
    if (!this.isOpen()) return Promise.reject(new Error('Not connected'));
    const id = nextFrameId();
    return new Promise<CommandResponse>((resolve, reject) => {
      const timer = setTimeout(() => {
        if (this.pending.delete(id)) reject(new Error('Command timeout'));
      }, COMMAND_TIMEOUT_MS);
      this.pending.set(id, { resolve, reject, timer });
      this.sendFrame({
        type: 'command',
        id,
        timestamp: new Date().toISOString(),
        payload: { command, params },
      });
    });
  }

  // --- incoming frames -------------------------------------------------------------------------------

  private handleMessage(text: string): void {
    if (text.length > MAX_MESSAGE_CHARS) {
      this.noteOversized(oversizedNote(text));
      return;
    }
    this.handleRead(readHubMessage(text));
  }

  private handleRead(read: ReadMessage): void {
    const arrivedAt = BENCH_BUILD ? performance.now() : 0;
    for (const note of read.notes) {
      if ('invalid' in note) this.noteInvalidEvent(note.invalid, note.field);
      else this.noteDroppedMembers(note.dropped, note.fields);
    }
    for (const frame of read.frames) {
      if (BENCH_BUILD && isSupervisorEvent(frame)) noteFeedFrame(arrivedAt);
      this.dispatchChecked(frame);
    }
  }

  private noteOversized(note: OversizedNote): void {
    if (this.firstInMinute(' oversized')) this.deps.log.warn('hub_message_oversized', note);
  }

  /** Handles one frame as if it had come from the hub. */
  dispatch(frame: Record<string, unknown>): void {
    const notes: HubNote[] = [];
    const checked = checkFrame(frame, notes);
    this.handleRead({ frames: [checked], notes });
  }

  /** One frame already checked. */
  private dispatchChecked(frame: Record<string, unknown>): void {
    try {
      this.dispatchFrame(frame);
    } catch {
      // A failing handler or listener ends this frame's dispatch only.
    }
  }

  private dispatchFrame(frame: Record<string, unknown>): void {
    noteServerTimestamp(frame.timestamp);
    const payload = isRecord(frame.payload) ? frame.payload : {};
    if (frame.type === 'command_response') {
      const id = typeof frame.id === 'string' && frame.id !== '' ? frame.id : payload.command_id;
      const waiting = typeof id === 'string' ? this.pending.get(id) : undefined;
      if (!waiting || typeof id !== 'string') return;
      clearTimeout(waiting.timer);
      this.pending.delete(id);
      waiting.resolve(payload as CommandResponse);
      return;
    }
    if (frame.type !== 'event') return;
    const event = payload.event;
    if (typeof event !== 'string' || event === '') return;
    // Checked on reading (`checkFrame`): what a store or a listener reads has the type it expects.
    const data = payload.data;
    this.runBuiltin(event, data);
    const eventPayload: HubEventPayload = { event, data };
    for (const key of [event, familyKey(event), '*']) {
      const set = this.listeners.get(key);
      if (!set) continue;
      for (const listener of [...set]) listener(eventPayload);
    }
  }

  /** Only the name and the field: the values are the server's and may be anything. */
  private noteInvalidEvent(event: string, field: string): void {
    if (this.firstInMinute(event)) this.deps.log.warn('hub_event_invalid', { event, field });
  }

  /** An event applied without members of the wrong type: which ones, never their values. */
  private noteDroppedMembers(event: string, fields: string[]): void {
    if (this.firstInMinute(`${event} dropped`))
      this.deps.log.warn('hub_event_member_dropped', { event, fields });
  }

  /** Whether a line under `key` is due: one a minute, however often the server repeats itself. */
  private firstInMinute(key: string): boolean {
    const now = Date.now();
    const last = this.loggedAt.get(key);
    if (last !== undefined && now - last < INVALID_EVENT_LOG_MS && now >= last) return false;
    this.loggedAt.set(key, now);
    return true;
  }

  private runBuiltin(event: string, data: unknown): void {
    const handlers = (this.deps.handlers ?? builtinHubHandlers)();
    if (event === 'extension.status.snapshot') {
      if (isRecord(data) && Array.isArray(data.extensions)) {
        const map: Record<string, string> = {};
        for (const entry of data.extensions) {
          if (isRecord(entry) && entry.extension != null)
            map[String(entry.extension)] = entry.state as string;
        }
        this.deps.setPresenceMap(map);
      }
    } else if (event === 'extension.status.changed') {
      if (isRecord(data) && data.extension != null && data.state != null) {
        this.deps.setPresence(String(data.extension), data.state as string);
      }
    } else if (BUILTIN_CHAT_EVENTS.has(event)) {
      handlers.chatEvent(event, data);
    } else if (event === 'agent.ringing') {
      handlers.agentRinging(data);
    } else if (event === 'voicemail.update') {
      handlers.voicemailUpdate(data);
    }
    if (event.startsWith('omni.conversation.')) {
      handlers.omniConversationEvent(event, isRecord(data) ? data : {});
    } else if (event.startsWith('call_history.')) {
      handlers.callHistoryEvent(event, isRecord(data) ? data : {});
    }
  }
}
