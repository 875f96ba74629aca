import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BuiltinHubHandlers } from './builtinHandlers';
import { CoordinationClient, type CoordinationDeps, type HubEventPayload } from './coordinationClient';
import { getServerClockOffset, resetServerClock } from '../session/serverClock';
import { eventFrame, FakeHubSocket, mockHubHandlers, recordingLogger } from './testSockets';

interface Rig {
  client: CoordinationClient;
  deps: CoordinationDeps;
  log: ReturnType<typeof recordingLogger>;
  session: { url: string; token: string | null };
  refresh: ReturnType<typeof vi.fn>;
  kicked: ReturnType<typeof vi.fn>;
  presence: Record<string, string>;
  handlers: { [K in keyof BuiltinHubHandlers]: ReturnType<typeof vi.fn> };
}

function rig(): Rig {
  const log = recordingLogger();
  const session = { url: 'wss://pbx.example.com/ws', token: 'tok-1' as string | null };
  const refresh = vi.fn(() => Promise.resolve(false));
  const kicked = vi.fn();
  const presence: Record<string, string> = {};
  const handlers = mockHubHandlers();
  const deps: CoordinationDeps = {
    getHubUrl: () => session.url,
    getAccessToken: () => session.token,
    refreshAccessToken: refresh,
    onSessionKicked: kicked,
    setPresenceMap: (map) => {
      for (const k of Object.keys(presence)) delete presence[k];
      Object.assign(presence, map);
    },
    setPresence: (ext, state) => {
      presence[ext] = state;
    },
    log,
    createSocket: (url, protocols) => new FakeHubSocket(url, protocols),
    handlers: () => handlers,
  };
  return { client: new CoordinationClient(deps), deps, log, session, refresh, kicked, presence, handlers };
}

function openClient(r: Rig): FakeHubSocket {
  r.client.connect();
  const socket = FakeHubSocket.last();
  socket.accept();
  return socket;
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeHubSocket.reset();
  resetServerClock();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('connecting', () => {
  it('offers the token as a subprotocol on the hub address with the client type', () => {
    const r = rig();
    r.client.connect();
    const socket = FakeHubSocket.last();
    expect(socket.url).toBe('wss://pbx.example.com/ws?client_type=desktop');
    expect(socket.protocols).toEqual(['qev', 'jwt.tok-1']);
  });

  it('does not connect without an address or a token, nor a second time while a socket is open', () => {
    const r = rig();
    r.session.url = '';
    r.client.connect();
    r.session.url = 'wss://pbx.example.com/ws';
    r.session.token = null;
    r.client.connect();
    expect(FakeHubSocket.created).toHaveLength(0);
    r.session.token = 'tok-1';
    openClient(r);
    r.client.connect();
    expect(FakeHubSocket.created).toHaveLength(1);
  });

  it('replays every subscription before anything else on each open, then pings every 25 s', () => {
    const r = rig();
    r.client.subscribe(['a.x', 'a.y']);
    r.client.subscribe(['agent.*'], { agent_number: '2001' });
    const first = openClient(r);
    expect(first.sent.map((f) => f.payload)).toEqual([
      { events: ['a.x', 'a.y'] },
      { events: ['agent.*'], filter: { agent_number: '2001' } },
    ]);
    expect(r.client.connected).toBe(true);

    vi.advanceTimersByTime(24_999);
    expect(first.sentOfType('ping')).toHaveLength(0);
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(25_000);
    const pings = first.sentOfType('ping');
    expect(pings).toHaveLength(2);
    expect(pings[0]).not.toHaveProperty('payload');

    // Every frame has a fresh id from one growing counter and an ISO timestamp.
    const ids = first.sent.map((f) => String(f.id));
    for (const id of ids) expect(id).toMatch(/^cmd-\d+-\d+$/);
    const counters = ids.map((id) => Number(id.split('-')[1]));
    expect([...counters].sort((a, b) => a - b)).toEqual(counters);
    expect(new Set(counters).size).toBe(counters.length);
    expect(String(first.sent[0].timestamp)).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    first.drop(1006);
    vi.advanceTimersByTime(1000);
    const second = FakeHubSocket.last();
    second.accept();
    expect(second.sent.map((f) => f.type)).toEqual(['subscribe', 'subscribe']);
  });
});

describe('incoming frames', () => {
  it('splits a message into lines, skips blank and broken ones, and dispatches the rest in order', () => {
    const r = rig();
    const socket = openClient(r);
    const seen: string[] = [];
    r.client.on('*', (p) => seen.push(p.event));
    socket.deliver(
      [
        JSON.stringify(eventFrame('a.one')),
        '',
        '{not json',
        '   ',
        JSON.stringify(eventFrame('a.two')),
        JSON.stringify({ type: 'event', payload: { data: {} } }),
      ].join('\n'),
    );
    expect(seen).toEqual(['a.one', 'a.two']);
  });

  it('runs the built-in handler, then exact, family and catch-all listeners; a failure ends only that frame', () => {
    const r = rig();
    const socket = openClient(r);
    const order: string[] = [];
    const exact = (p: HubEventPayload) => order.push(`exact:${p.event}`);
    r.client.on('transcript.started', exact);
    r.client.on('transcript.started', exact);
    r.client.on('transcript.*', () => order.push('family'));
    r.client.on('*', () => order.push('all'));
    r.client.on('voicemail', () => order.push('dotless family'));
    r.handlers.voicemailUpdate.mockImplementation(() => order.push('builtin'));

    socket.deliverFrames(eventFrame('transcript.started', { call: 1 }), eventFrame('voicemail', {}));
    expect(order).toEqual(['exact:transcript.started', 'family', 'all', 'dotless family', 'all']);

    order.length = 0;
    r.client.off('transcript.started', exact);
    r.client.on('transcript.*', () => {
      throw new Error('listener bug');
    });
    socket.deliverFrames(
      eventFrame('transcript.started'),
      eventFrame('voicemail.update', { new_messages: 2 }),
    );
    // The throwing family listener stops "all" for that frame; the next frame is handled in full.
    expect(order).toEqual(['family', 'builtin', 'all']);
    expect(r.handlers.voicemailUpdate).toHaveBeenCalledWith({ new_messages: 2 });
  });

  it('hands each built-in event to its handler with its data', () => {
    const r = rig();
    const socket = openClient(r);
    socket.deliverFrames(
      eventFrame('extension.status.snapshot', {
        extensions: [
          { extension: '1001', state: 'idle' },
          { extension: 1002, state: 'inuse' },
        ],
      }),
      eventFrame('extension.status.changed', { extension: '1003', state: 'ringing' }),
      eventFrame('extension.status.changed', { extension: '1004' }),
      eventFrame('chat.reaction', { conversation_id: 1, message_id: 5 }),
      eventFrame('agent.ringing', { caller_id_num: '119' }),
      { type: 'event', payload: { event: 'omni.conversation.closed' } },
      eventFrame('call_history.added', { id: 9, started_at: '2026-03-10T12:00:00Z' }),
    );
    expect(r.presence).toEqual({ '1001': 'idle', '1002': 'inuse', '1003': 'ringing' });
    expect(r.handlers.chatEvent).toHaveBeenCalledWith('chat.reaction', { conversation_id: 1, message_id: 5 });
    expect(r.handlers.agentRinging).toHaveBeenCalledWith({ caller_id_num: '119' });
    expect(r.handlers.omniConversationEvent).toHaveBeenCalledWith('omni.conversation.closed', {});
    expect(r.handlers.callHistoryEvent).toHaveBeenCalledWith('call_history.added', {
      id: 9,
      started_at: '2026-03-10T12:00:00Z',
    });

    socket.deliverFrames(
      eventFrame('extension.status.snapshot', { extensions: [{ extension: '1090', state: 'idle' }] }),
    );
    expect(r.presence).toEqual({ '1090': 'idle' });
  });

  it('feeds the server clock from the timestamp of every frame type', () => {
    const r = rig();
    const socket = openClient(r);
    const now = Date.now();
    socket.deliverFrames(
      { type: 'pong', timestamp: new Date(now - 120).toISOString() },
      eventFrame('x.y', {}, new Date(now - 80).toISOString()),
      { type: 'command_response', id: 'nobody', timestamp: new Date(now - 100).toISOString(), payload: {} },
    );
    expect(getServerClockOffset()).toBe(80);
  });
});

describe('subscriptions', () => {
  it('keeps one entry per event list and filter, sends on every call while open, and unsubscribes by list', () => {
    const r = rig();
    const socket = openClient(r);
    r.client.subscribe(['agent.*'], { agent_number: '2001' });
    r.client.subscribe(['agent.*'], { agent_number: '2001' });
    r.client.subscribe(['agent.*'], { agent_number: '2002' });
    r.client.subscribe(['a.b']);
    expect(r.client.subscriptionList()).toEqual([
      { events: ['agent.*'], filter: { agent_number: '2001' } },
      { events: ['agent.*'], filter: { agent_number: '2002' } },
      { events: ['a.b'] },
    ]);
    expect(socket.sentOfType('subscribe')).toHaveLength(4);
    expect(socket.sentOfType('subscribe')[3].payload).toEqual({ events: ['a.b'] });

    r.client.unsubscribe(['agent.*']);
    expect(r.client.subscriptionList()).toEqual([{ events: ['a.b'] }]);
    expect(socket.sentOfType('unsubscribe')[0].payload).toEqual({ events: ['agent.*'] });

    // Not open: the list changes, nothing is sent.
    socket.drop(1006);
    r.client.subscribe(['c.d']);
    r.client.unsubscribe(['a.b']);
    expect(socket.sent).toHaveLength(5);
    expect(r.client.subscriptionList()).toEqual([{ events: ['c.d'] }]);
  });
});

describe('commands', () => {
  it('settles a command by the frame id, or by command_id when the id is empty; strangers are ignored', async () => {
    const r = rig();
    const socket = openClient(r);
    const first = r.client.sendCommand('transcript.watch', { call_id: 'c1' });
    const second = r.client.sendCommand('teams.control', {});
    const [cmd1, cmd2] = socket.sentOfType('command');
    expect(cmd1.payload).toEqual({ command: 'transcript.watch', params: { call_id: 'c1' } });

    socket.deliverFrames(
      { type: 'command_response', id: 'cmd-0-0', payload: { success: true } },
      { type: 'command_response', id: '', payload: { command_id: cmd2.id, success: false, error: 'busy' } },
      { type: 'command_response', id: cmd1.id, payload: { success: true, data: { n: 1 } } },
    );
    await expect(first).resolves.toEqual({ success: true, data: { n: 1 } });
    await expect(second).resolves.toEqual({ command_id: cmd2.id, success: false, error: 'busy' });
  });

  it('fails with "Not connected" before the socket opens, and with "Command timeout" after 15 s', async () => {
    const r = rig();
    r.client.connect();
    await expect(r.client.sendCommand('x', {})).rejects.toThrow('Not connected');
    FakeHubSocket.last().accept();
    const late = r.client.sendCommand('x', {});
    const outcome = late.catch((e: Error) => e.message);
    vi.advanceTimersByTime(14_999);
    FakeHubSocket.last().deliverFrames({ type: 'command_response', id: 'cmd-x', payload: {} });
    vi.advanceTimersByTime(1);
    expect(await outcome).toBe('Command timeout');
  });

  it('fails every pending command with "Connection closed" on a drop and on its own close', async () => {
    const r = rig();
    const socket = openClient(r);
    const a = r.client.sendCommand('a', {}).catch((e: Error) => e.message);
    socket.drop(1006);
    expect(await a).toBe('Connection closed');
    vi.advanceTimersByTime(1000);
    FakeHubSocket.last().accept();
    const b = r.client.sendCommand('b', {}).catch((e: Error) => e.message);
    r.client.close();
    expect(await b).toBe('Connection closed');
    expect(FakeHubSocket.last().closedByClient).toBe(true);
  });
});

describe('closes and reconnection', () => {
  it('backs off 1, 2, 4, 8, 16, 30, 30 s, refreshing from the third attempt; an open starts over at 1 s', () => {
    const r = rig();
    r.client.connect();
    const opened = () => FakeHubSocket.created.length;
    const delays: number[] = [];
    const refreshesBefore: number[] = [];
    for (let i = 0; i < 7; i += 1) {
      refreshesBefore.push(r.refresh.mock.calls.length);
      const count = opened();
      FakeHubSocket.last().drop(1006);
      let waited = 0;
      while (opened() === count && waited < 60_000) {
        vi.advanceTimersByTime(500);
        waited += 500;
      }
      delays.push(waited);
    }
    expect(delays).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000]);
    // Refreshes were started at the closes that scheduled attempts 3 to 7.
    expect(r.refresh).toHaveBeenCalledTimes(5);
    expect(r.log.events('coordination_stale_token_suspected').map((l) => l.context?.attempt)).toEqual([
      3, 4, 5, 6, 7,
    ]);
    expect(r.log.events('coordination_reconnect_scheduled').map((l) => l.context)).toContainEqual({
      delay_ms: 30000,
      attempt: 7,
    });

    FakeHubSocket.last().accept();
    expect(r.client.attemptCount).toBe(0);
    FakeHubSocket.last().drop(1006);
    const count = opened();
    vi.advanceTimersByTime(999);
    expect(opened()).toBe(count);
    vi.advanceTimersByTime(1);
    expect(opened()).toBe(count + 1);
  });

  it('4001 "logged_out" signs out and stays closed; another 4001 only stays closed', () => {
    const cases = [
      ['logged_out', 1],
      ['admin_disconnect', 0],
    ] as const;
    for (const [reason, kicks] of cases) {
      FakeHubSocket.reset();
      const r = rig();
      const socket = openClient(r);
      socket.drop(4001, reason);
      vi.advanceTimersByTime(120_000);
      expect(FakeHubSocket.created).toHaveLength(1);
      expect(r.kicked).toHaveBeenCalledTimes(kicks);
      expect(r.refresh).not.toHaveBeenCalled();
      expect(r.client.connected).toBe(false);
      expect(r.log.events('coordination_disconnected')[0].context).toEqual({ code: 4001, reason });
    }
  });

  it('4002 starts one refresh and schedules a reconnection', () => {
    const r = rig();
    openClient(r).drop(4002, 'token_expired');
    expect(r.refresh).toHaveBeenCalledTimes(1);
    expect(r.log.events('coordination_jwt_expired_refreshing')).toHaveLength(1);
    expect(r.log.events('coordination_stale_token_suspected')).toHaveLength(0);
    vi.advanceTimersByTime(1000);
    expect(FakeHubSocket.created).toHaveLength(2);
    expect(r.refresh).toHaveBeenCalledTimes(1);
  });

  it('a refresh that brings a new token keeps the back-off when the stale-token rule started it', async () => {
    // The provider's part: a refresh that succeeds stores a new token, and the token change reaches the
    // client. The hub refuses every socket while REST works.
    const r = rig();
    let serial = 1;
    r.refresh.mockImplementation(() => {
      serial += 1;
      r.session.token = `tok-${serial}`;
      r.client.tokenChanged();
      return Promise.resolve(true);
    });
    r.client.connect();
    const opens: number[] = [];
    for (let t = 0; t <= 80_000; t += 100) {
      for (const socket of FakeHubSocket.created) {
        if (socket.readyState === 0) {
          opens.push(t);
          socket.drop(1006);
        }
      }
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(opens).toEqual([0, 1000, 3000, 7000, 15000, 31000, 61000]);
    expect(r.refresh.mock.calls.length).toBeLessThanOrEqual(opens.length);
    // Each attempt after a refresh presents the token that refresh brought.
    expect(FakeHubSocket.created.map((s) => s.protocols[1])).toEqual(
      [1, 1, 1, 2, 3, 4, 5].map((n) => `jwt.tok-${n}`),
    );

    // The hub saying the token expired still reconnects at once with the new one.
    FakeHubSocket.reset();
    const r2 = rig();
    r2.refresh.mockImplementation(() => {
      r2.session.token = 'tok-new';
      r2.client.tokenChanged();
      return Promise.resolve(true);
    });
    openClient(r2).drop(4002, 'token_expired');
    expect(FakeHubSocket.created).toHaveLength(2);
    expect(FakeHubSocket.last().protocols).toEqual(['qev', 'jwt.tok-new']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeHubSocket.created).toHaveLength(2);
  });

  it('schedules nothing once the token is gone', () => {
    const r = rig();
    const socket = openClient(r);
    r.session.token = null;
    socket.drop(1006);
    vi.advanceTimersByTime(60_000);
    expect(FakeHubSocket.created).toHaveLength(1);
    expect(r.log.events('coordination_reconnect_scheduled')).toHaveLength(0);
  });

  it('ignores everything a superseded socket reports after the client closed it', () => {
    const r = rig();
    const old = openClient(r);
    const seen: string[] = [];
    r.client.on('*', (p) => seen.push(p.event));
    r.client.close();
    r.session.token = 'tok-2';
    r.client.connect();
    const current = FakeHubSocket.last();
    current.accept();
    const pending = r.client.sendCommand('still', {});

    old.deliverFrames(eventFrame('old.event'));
    old.drop(1006);
    // Well past the first reconnection delay, well before the command's time-out.
    vi.advanceTimersByTime(5_000);
    expect(seen).toEqual([]);
    expect(r.client.connected).toBe(true);
    expect(r.client.attemptCount).toBe(0);
    expect(FakeHubSocket.created).toHaveLength(2);
    expect(current.protocols).toEqual(['qev', 'jwt.tok-2']);
    current.deliverFrames({
      type: 'command_response',
      id: current.sentOfType('command')[0].id,
      payload: { success: true },
    });
    return expect(pending).resolves.toEqual({ success: true });
  });
});
