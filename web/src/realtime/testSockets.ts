/** A scripted stand-in for the hub's WebSocket, for tests of the client's logic under fake timers. */
import { vi } from 'vitest';
import type { HubLogger, HubSocket } from './coordinationClient';

export class FakeHubSocket implements HubSocket {
  static created: FakeHubSocket[] = [];

  readyState = 0;
  onopen: HubSocket['onopen'] = null;
  onmessage: HubSocket['onmessage'] = null;
  onerror: HubSocket['onerror'] = null;
  onclose: HubSocket['onclose'] = null;
  readonly sent: Array<Record<string, unknown>> = [];
  closedByClient = false;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {
    FakeHubSocket.created.push(this);
  }

  static reset(): void {
    FakeHubSocket.created = [];
  }

  static last(): FakeHubSocket {
    const socket = FakeHubSocket.created[FakeHubSocket.created.length - 1];
    if (!socket) throw new Error('no socket was opened');
    return socket;
  }

  send(text: string): void {
    if (this.readyState !== 1) throw new Error('send on a socket that is not open');
    this.sent.push(JSON.parse(text) as Record<string, unknown>);
  }

  close(): void {
    this.closedByClient = true;
    this.readyState = 3;
  }

  // --- the hub's side ---

  accept(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  deliver(text: string): void {
    this.onmessage?.({ data: text });
  }

  deliverFrames(...frames: unknown[]): void {
    this.deliver(frames.map((f) => JSON.stringify(f)).join('\n'));
  }

  drop(code: number, reason = ''): void {
    this.readyState = 3;
    this.onclose?.({ code, reason });
  }

  sentOfType(type: string): Array<Record<string, unknown>> {
    return this.sent.filter((f) => f.type === type);
  }
}

export function eventFrame(event: string, data: unknown = {}, timestamp = new Date().toISOString()) {
  return { type: 'event', id: 'hub-1', timestamp, payload: { event, data } };
}

export interface LoggedHubLine {
  level: string;
  event: string;
  context?: Record<string, unknown>;
}

export function recordingLogger(): HubLogger & {
  lines: LoggedHubLine[];
  events(name: string): LoggedHubLine[];
} {
  const lines: LoggedHubLine[] = [];
  const at = (level: string) => (event: string, context?: Record<string, unknown>) => {
    lines.push({ level, event, context });
  };
  return {
    lines,
    events: (name) => lines.filter((l) => l.event === name),
    debug: at('debug'),
    info: at('info'),
    warn: at('warn'),
    error: at('error'),
  };
}

/** The client's built-in handlers, each a mock. */
export function mockHubHandlers() {
  return {
    chatEvent: vi.fn(),
    agentRinging: vi.fn(),
    voicemailUpdate: vi.fn(),
    omniConversationEvent: vi.fn(),
    callHistoryEvent: vi.fn(),
    refreshCallHistory: vi.fn(),
    loadOffers: vi.fn(),
    chatConnected: vi.fn(),
  };
}
