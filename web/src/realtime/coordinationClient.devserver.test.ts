// @vitest-environment node
/**
 * The hub client against the stand-in server's real hub, over real WebSockets.
 */
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import { signInDemo, startDevserver, type Devserver } from '../test/devserver';
import { CoordinationClient, type HubEventPayload, type HubSocket } from './coordinationClient';
import { getServerClockOffset, resetServerClock } from '../session/serverClock';
import { recordingLogger } from './testSockets';

// Captured before any test fakes the timers: waiting on the network needs the real clock.
const realSetTimeout = globalThis.setTimeout;
const pause = (ms: number) => new Promise<void>((resolve) => realSetTimeout(resolve, ms));

async function until(what: string, check: () => boolean | Promise<boolean>, timeoutMs = 3000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(5);
  }
}

interface HubConnection {
  id: number;
  user: string;
  client_type: string;
  subscriptions: Array<{ events: string[]; filter: Record<string, unknown> | null }>;
  commands: Array<{ id: string; command: string }>;
}

let dev: Devserver;

beforeAll(async () => {
  dev = await startDevserver();
});

afterAll(() => dev.stop());

const connections = async () =>
  (await dev.control<{ hub: { connections: HubConnection[] } }>('/state', undefined, 'GET')).hub.connections;

/**
 * A client bound to one signed-in session the way the provider binds it: a token change (here only
 * through the refresh) closes the socket and connects again with the new token.
 */
async function signedInClient(options: { refresh?: 'real' | 'failing' } = {}) {
  const session = await signInDemo(dev);
  const log = recordingLogger();
  const kicked = vi.fn();
  const sockets: HubSocket[] = [];
  let refreshes = 0;
  const refresh = async () => {
    refreshes += 1;
    if (options.refresh === 'failing') return false;
    const res = await dev.api('POST', '/auth/refresh', { refresh_token: session.refresh_token });
    const data = res.body?.data as { token?: string; refresh_token?: string } | undefined;
    if (!data?.token) return false;
    session.token = data.token;
    session.refresh_token = data.refresh_token ?? session.refresh_token;
    client.close();
    client.connect();
    return true;
  };
  const client: CoordinationClient = new CoordinationClient({
    getHubUrl: () => dev.hubUrl,
    getAccessToken: () => session.token,
    refreshAccessToken: refresh,
    onSessionKicked: kicked,
    setPresenceMap: () => undefined,
    setPresence: () => undefined,
    log,
    createSocket: (url, protocols) => {
      const socket = new WebSocket(url, protocols) as unknown as HubSocket;
      sockets.push(socket);
      return socket;
    },
  });
  const opened = async () => until('the hub connection', () => client.connected);
  return { client, session, log, kicked, sockets, opened, refreshes: () => refreshes };
}

beforeEach(async () => {
  await dev.control('/reset');
  resetServerClock();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('hub client against the stand-in hub', () => {
  it('dispatches frames joined in one message and frames sent one by one, skipping blank and broken lines', async () => {
    const { client, opened } = await signedInClient();
    const seen: string[] = [];
    client.on('demo.*', (p: HubEventPayload) =>
      seen.push(`${p.event}:${String((p.data as { n: number }).n)}`),
    );
    client.connect();
    await opened();
    const frame = (n: number) =>
      JSON.stringify({
        type: 'event',
        id: `e${n}`,
        timestamp: new Date().toISOString(),
        payload: { event: 'demo.tick', data: { n } },
      });
    await dev.control('/send-raw', { text: [frame(1), '', frame(2), '{"broken', '  ', frame(3)].join('\n') });
    await dev.control('/send-raw', { text: frame(4) });
    await dev.control('/send-raw', { text: `${frame(5)}\n` });
    await until('five events', () => seen.length === 5);
    expect(seen).toEqual(['demo.tick:1', 'demo.tick:2', 'demo.tick:3', 'demo.tick:4', 'demo.tick:5']);
    client.close();
  });

  it('replays its subscriptions after a reconnection, so filtered events reach it again', async () => {
    const { client, opened } = await signedInClient();
    client.subscribe(['queue.stats']);
    client.subscribe(['agent.*'], { agent_number: '2001' });
    client.connect();
    await opened();
    await until(
      'the subscriptions on the hub',
      async () => (await connections())[0]?.subscriptions.length === 2,
    );

    await dev.control('/hub/drop', {});
    await until('the drop', () => !client.connected);
    await opened(); // after the first back-off second, on the real clock
    const [conn] = await connections();
    expect(conn.client_type).toBe('desktop');
    expect(conn.subscriptions).toEqual([
      { events: ['queue.stats'], filter: null },
      { events: ['agent.*'], filter: { agent_number: '2001' } },
    ]);
    const got: unknown[] = [];
    client.on('agent.state', (p) => got.push(p.data));
    const delivered = await dev.control<{ delivered: number }>('/emit', {
      event: 'agent.state',
      data: { agent_number: '2001', state: 'paused' },
    });
    expect(delivered.delivered).toBe(1);
    await dev.control('/emit', { event: 'agent.state', data: { agent_number: '2999', state: 'paused' } });
    await until('the event', () => got.length === 1);
    await pause(50);
    expect(got).toEqual([{ agent_number: '2001', state: 'paused' }]);
    client.close();
  });

  it('backs off 1, 2, 4, 8, 16 and 30 s while the hub refuses, refreshing from the third attempt', async () => {
    const { client, log, opened, sockets, refreshes } = await signedInClient({ refresh: 'failing' });
    client.subscribe(['voicemail.update']);
    client.connect();
    await opened();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    await dev.control('/hub/stop');
    const scheduled = () => log.events('coordination_reconnect_scheduled').map((l) => l.context?.delay_ms);

    for (const [i, delay] of [1000, 2000, 4000, 8000, 16000, 30000].entries()) {
      await until(`attempt ${i + 1} scheduled`, () => scheduled().length === i + 1);
      expect(scheduled()[i]).toBe(delay);
      const before = sockets.length;
      vi.advanceTimersByTime(delay - 1);
      expect(sockets).toHaveLength(before);
      vi.advanceTimersByTime(1);
      expect(sockets).toHaveLength(before + 1);
    }
    await until('attempt 7 scheduled', () => scheduled().length === 7);
    expect(scheduled()[6]).toBe(30000);
    expect(refreshes()).toBe(5);

    await dev.control('/hub/start');
    vi.advanceTimersByTime(30_000);
    await opened();
    expect(client.attemptCount).toBe(0);
    expect((await connections())[0].subscriptions).toEqual([{ events: ['voicemail.update'], filter: null }]);
    client.close();
  });

  it('a kick with "logged_out" signs the user out; another 4001 reason only ends the connection; neither reconnects', async () => {
    for (const [reason, kicks] of [
      ['logged_out', 1],
      ['maintenance', 0],
    ] as const) {
      const { client, kicked, log, opened, sockets } = await signedInClient();
      client.connect();
      await opened();
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
      await dev.control('/kick', { email: 'ana.souza@demo.quilmo.test', reason });
      await until('the close', () => !client.connected);
      expect(log.events('coordination_disconnected')[0].context).toEqual({ code: 4001, reason });
      vi.advanceTimersByTime(120_000);
      await pause(50);
      expect(sockets).toHaveLength(1);
      expect(kicked).toHaveBeenCalledTimes(kicks);
      expect(await connections()).toEqual([]);
      vi.useRealTimers();
    }
  });

  it('4002 leads to one refresh and a socket with the new token, with no scheduled retry left over', async () => {
    const { client, log, opened, sockets, session, refreshes } = await signedInClient();
    const firstToken = session.token;
    client.connect();
    await opened();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    await dev.control('/expire-token', { email: 'ana.souza@demo.quilmo.test' });
    await until('the new socket', () => sockets.length === 2 && client.connected);
    expect(refreshes()).toBe(1);
    expect(session.token).not.toBe(firstToken);
    expect(log.events('coordination_disconnected')[0].context).toEqual({
      code: 4002,
      reason: 'token_expired',
    });
    vi.advanceTimersByTime(60_000);
    await pause(50);
    expect(sockets).toHaveLength(2);
    expect(await connections()).toHaveLength(1);
    client.close();
  });

  it('answers commands, fails a silent one after 15 s and fails the pending ones when the socket goes', async () => {
    const { client, opened } = await signedInClient();
    client.connect();
    await opened();
    await dev.control('/command', { command: 'teams.state', data: { online: true } });
    await expect(client.sendCommand('teams.state', { q: 1 })).resolves.toMatchObject({
      success: true,
      data: { online: true },
    });

    await dev.control('/command', { command: 'transcript.watch', mode: 'silent' });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const timedOut = client.sendCommand('transcript.watch', {}).catch((e: Error) => e.message);
    await until('the command on the hub', async () => (await connections())[0].commands.length === 2);
    vi.advanceTimersByTime(14_999);
    await pause(20);
    vi.advanceTimersByTime(1);
    expect(await timedOut).toBe('Command timeout');

    const closed = client.sendCommand('transcript.watch', {}).catch((e: Error) => e.message);
    await dev.control('/hub/drop', {});
    expect(await closed).toBe('Connection closed');
    client.close();
  });

  it('ignores the socket it gave up while it was still opening', async () => {
    const { client, log, opened, sockets, session } = await signedInClient();
    const seen: string[] = [];
    client.on('*', (p) => seen.push(p.event));
    client.connect();
    // A new token before the first socket opened: the first one is dropped as it is.
    session.token = (await signInDemo(dev)).token;
    client.close();
    client.connect();
    await opened();
    await pause(200);
    expect(sockets).toHaveLength(2);
    expect(client.connected).toBe(true);
    expect(client.attemptCount).toBe(0);
    expect(log.events('coordination_reconnect_scheduled')).toHaveLength(0);
    expect(log.events('coordination_ws_error')).toHaveLength(0);
    expect(log.events('coordination_connected')).toHaveLength(1);
    const conns = await connections();
    expect(conns).toHaveLength(1);
    client.close();
  });

  it('estimates the server clock from the minimum of the last 20 frames', async () => {
    const { client, opened } = await signedInClient();
    client.subscribe(['clock.*']);
    client.connect();
    await opened();
    // The hub runs 3 s ahead; one early frame claims 10 s ahead and is the smallest sample until it ages out.
    await dev.control('/config', { clock_skew_ms: 3000 });
    let count = 0;
    client.on('clock.tick', () => {
      count += 1;
    });
    const earlySent = Date.now();
    await dev.control('/emit', {
      event: 'clock.tick',
      timestamp: new Date(earlySent + 10_000).toISOString(),
    });
    const laterSent = Date.now();
    for (let i = 0; i < 19; i += 1) await dev.control('/emit', { event: 'clock.tick' });
    await until('20 frames', () => count === 20);
    // A sample is the receiving time minus the server time: the claimed offset plus the transit time, which
    // is at most the time since the frame was asked for (a busy machine stretches it, nothing else does).
    expect(getServerClockOffset()).toBeGreaterThanOrEqual(-10_000);
    expect(getServerClockOffset()).toBeLessThanOrEqual(-10_000 + (Date.now() - earlySent));
    await dev.control('/emit', { event: 'clock.tick' });
    await until('21 frames', () => count === 21);
    expect(getServerClockOffset()).toBeGreaterThanOrEqual(-3_000);
    expect(getServerClockOffset()).toBeLessThanOrEqual(-3_000 + (Date.now() - laterSent));
    client.close();
  });
});

describe('fault: the hub restarts under a connected client', () => {
  it('reconnects on schedule, holds its subscriptions again and gets an event after the restart exactly once', async () => {
    const { client, log, opened } = await signedInClient();
    client.subscribe(['voicemail.update']);
    client.subscribe(['agent.*'], { agent_number: '2001' });
    client.connect();
    await opened();
    const got: unknown[] = [];
    client.on('voicemail.update', (p) => got.push(p.data));

    const restartAt = Date.now();
    await dev.control('/hub/restart', { down_ms: 1500 });
    await until('the drop', () => !client.connected);
    await until('the reconnection', () => client.connected, 8000);
    const back = Date.now() - restartAt;
    // Refused at 1 s (the hub is still down), connected at the attempt 2 s later.
    expect(log.events('coordination_reconnect_scheduled').map((l) => l.context?.delay_ms)).toEqual([
      1000, 2000,
    ]);
    expect(back).toBeGreaterThanOrEqual(2900);
    expect(log.events('coordination_disconnected')[0].context).toMatchObject({ code: 1012 });

    const [conn] = await connections();
    expect(conn.subscriptions).toEqual([
      { events: ['voicemail.update'], filter: null },
      { events: ['agent.*'], filter: { agent_number: '2001' } },
    ]);
    const delivered = await dev.control<{ delivered: number }>('/emit', {
      event: 'voicemail.update',
      data: { new_messages: 3 },
    });
    expect(delivered.delivered).toBe(1);
    await until('the event', () => got.length > 0);
    await pause(200);
    expect(got).toEqual([{ new_messages: 3 }]);
    client.close();
  });
});
