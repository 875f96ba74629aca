import { afterEach, describe, expect, it, vi } from 'vitest';
import { CUT_MARK, TEXT_LIMITS } from '../core/guard/shape';
import { CoordinationClient, type HubEventPayload } from './coordinationClient';
import { MAX_MESSAGE_CHARS } from './hubBound';
import { startHubRelay, workerSockets, type Port } from './hubWorker';
import { eventFrame, FakeHubSocket, mockHubHandlers, recordingLogger } from './testSockets';

type FakeWorker = Port & { onerror: ((ev: unknown) => void) | null };

/**
 * The real relay on a worker of its own (its WebSocket the scripted one), talking to the page through
 * structured clones delivered a moment later, as the engine's worker does.
 */
function workerPair() {
  const toPage: unknown[][] = [];
  const scope: Port = {
    onmessage: null,
    postMessage: (m) => {
      toPage.push(m);
      queueMicrotask(() => worker.onmessage?.({ data: structuredClone(m) }));
    },
  };
  const worker: FakeWorker = {
    onmessage: null,
    onerror: null,
    postMessage: (m) => queueMicrotask(() => scope.onmessage?.({ data: structuredClone(m) })),
  };
  startHubRelay(scope, FakeHubSocket as unknown as new (url: string, protocols: string[]) => WebSocket);
  return { worker, toPage };
}

/** A client as the app makes it, on sockets that `makeWorker` holds. */
function rig(makeWorker: () => FakeWorker) {
  FakeHubSocket.reset();
  const log = recordingLogger();
  const session = { token: 'tok-1' as string | null };
  const kicked = vi.fn();
  const seen: HubEventPayload[] = [];
  const client = new CoordinationClient({
    getHubUrl: () => 'wss://pbx.example.com/ws',
    getAccessToken: () => session.token,
    refreshAccessToken: () => Promise.resolve(false),
    onSessionKicked: kicked,
    setPresenceMap: () => undefined,
    setPresence: () => undefined,
    log,
    createSocket: workerSockets(log, makeWorker),
    handlers: mockHubHandlers,
  });
  client.on('*', (p) => seen.push(p));
  return { client, log, session, kicked, seen };
}

/** Lets every posted message and what it sets off be delivered. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the hub's socket on its worker", () => {
  it('opens with the address and subprotocols, replays the subscriptions, sends commands and hears their answers', async () => {
    const { worker } = workerPair();
    const r = rig(() => worker);
    r.client.subscribe(['chat.*']);
    r.client.connect();
    await settle();
    const socket = FakeHubSocket.last();
    expect([socket.url, socket.protocols]).toEqual([
      'wss://pbx.example.com/ws?client_type=desktop',
      ['qev', 'jwt.tok-1'],
    ]);
    expect(r.client.connected).toBe(false);
    socket.accept();
    await settle();
    expect(r.client.connected).toBe(true);
    expect(socket.sentOfType('subscribe').map((f) => f.payload)).toEqual([{ events: ['chat.*'] }]);

    const answer = r.client.sendCommand('agent.pause', { reason: 'almoço' });
    await settle();
    const [command] = socket.sentOfType('command');
    expect(command.payload).toEqual({ command: 'agent.pause', params: { reason: 'almoço' } });
    socket.deliverFrames(
      { type: 'command_response', id: command.id, payload: { success: true } },
      eventFrame('chat.read', { conversation_id: 7 }),
    );
    await expect(answer).resolves.toEqual({ success: true });
    expect(r.seen.map((p) => p.event)).toEqual(['chat.read']);
  });

  it.each([
    ['at the bound reaches the page and applies', MAX_MESSAGE_CHARS, true],
    [
      'past the bound stays in the worker, and only its length and event are told',
      MAX_MESSAGE_CHARS + 1,
      false,
    ],
  ])('a message %s', async (_what, length, applied) => {
    const { worker, toPage } = workerPair();
    const r = rig(() => worker);
    r.client.connect();
    await settle();
    const socket = FakeHubSocket.last();
    socket.accept();
    const head = JSON.stringify(eventFrame('chat.read', { conversation_id: 7, secret: '' }));
    const text = head.replace('"secret":""', `"secret":"${'x'.repeat(length - head.length)}"`);
    expect(text).toHaveLength(length);
    socket.deliver(text);
    socket.deliver(text);
    await settle();
    expect(r.seen).toHaveLength(applied ? 2 : 0);
    const longest = Math.max(...toPage.map((m) => JSON.stringify(m).length));
    expect(longest > MAX_MESSAGE_CHARS).toBe(applied);
    // One line a minute, with the fields the page's own check writes.
    expect(r.log.events('hub_message_oversized').map((l) => [l.level, l.context])).toEqual(
      applied ? [] : [['warn', { length, event: 'chat.read' }]],
    );
    // The next message applies either way.
    socket.deliverFrames(eventFrame('chat.read', { conversation_id: 8 }));
    await settle();
    expect(r.seen).toHaveLength(applied ? 3 : 1);
  });

  it('reads a message on the worker: the page is handed its frames with their texts cut, and what to log', async () => {
    const { worker, toPage } = workerPair();
    const r = rig(() => worker);
    r.client.connect();
    await settle();
    const socket = FakeHubSocket.last();
    socket.accept();
    const body = 'x'.repeat(3_900_000);
    const message = {
      id: 51,
      conversation_id: 7,
      content: body,
      message_type: 'text',
      status_at: { read: 1 },
    };
    socket.deliver(
      [
        JSON.stringify(eventFrame('chat.message', message)),
        JSON.stringify(eventFrame('chat.read', { conversation_id: [7] })),
      ].join('\n'),
    );
    await settle();
    expect(r.seen.map((p) => p.event)).toEqual(['chat.message']);
    expect((r.seen[0].data as { content: string }).content).toBe(
      `${'x'.repeat(TEXT_LIMITS.body)}${CUT_MARK}`,
    );
    // Nothing the size of the message crossed to the page.
    expect(Math.max(...toPage.map((m) => JSON.stringify(m).length))).toBeLessThan(TEXT_LIMITS.body * 2);
    expect(r.log.events('hub_event_member_dropped').map((l) => l.context)).toEqual([
      { event: 'chat.message', fields: ['data.status_at.*'] },
    ]);
    expect(r.log.events('hub_event_invalid').map((l) => l.context)).toEqual([
      { event: 'chat.read', field: 'data.conversation_id' },
    ]);
  });

  it('reconnects after a dropped connection on the same worker, and hears the kick', async () => {
    vi.useFakeTimers();
    const made = vi.fn(() => workerPair().worker);
    const r = rig(made);
    r.client.connect();
    await vi.advanceTimersByTimeAsync(0);
    FakeHubSocket.last().accept();
    await vi.advanceTimersByTimeAsync(0);
    FakeHubSocket.last().drop(1006);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.client.connected).toBe(false);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(FakeHubSocket.created).toHaveLength(2);
    FakeHubSocket.last().accept();
    await vi.advanceTimersByTimeAsync(0);
    expect(r.client.connected).toBe(true);
    FakeHubSocket.last().drop(4001, 'logged_out');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.kicked).toHaveBeenCalledTimes(1);
    expect(FakeHubSocket.created).toHaveLength(2);
    expect(made).toHaveBeenCalledTimes(1);
  });

  it("closes the hub's socket when the client closes, and still hears a kick that comes after", async () => {
    const { worker } = workerPair();
    const r = rig(() => worker);
    r.client.connect();
    await settle();
    const socket = FakeHubSocket.last();
    socket.accept();
    await settle();
    r.session.token = null;
    r.client.close();
    await settle();
    expect(socket.closedByClient).toBe(true);
    socket.drop(4001, 'logged_out');
    await settle();
    expect(r.kicked).toHaveBeenCalledTimes(1);
    expect(r.log.events('coordination_session_kicked').map((l) => l.context)).toEqual([
      { after_sign_out: true },
    ]);
  });
});

describe("when no worker serves, the page's own socket does", () => {
  it.each([
    [
      'no worker can be made',
      () => {
        throw new ReferenceError('Worker is not defined');
      },
      'Worker is not defined',
    ],
    [
      'the worker fails to start',
      () => {
        const worker: FakeWorker = { onmessage: null, onerror: null, postMessage: () => undefined };
        queueMicrotask(() => worker.onerror?.({ message: 'load failed' }));
        return worker;
      },
      'load failed',
    ],
  ])('%s: logged once, and the hub connects on the page', async (_what, makeWorker, message) => {
    vi.useFakeTimers();
    vi.stubGlobal('WebSocket', FakeHubSocket);
    const made = vi.fn(makeWorker);
    const r = rig(made);
    r.client.connect();
    await vi.advanceTimersByTimeAsync(0);
    // A socket the failed worker held closes as a dropped connection; the reconnection is the page's own.
    await vi.advanceTimersByTimeAsync(1_000);
    const socket = FakeHubSocket.last();
    expect(socket.url).toBe('wss://pbx.example.com/ws?client_type=desktop');
    socket.accept();
    expect(r.client.connected).toBe(true);
    socket.drop(1006);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(FakeHubSocket.created.length).toBeGreaterThan(1);
    expect(made).toHaveBeenCalledTimes(1);
    expect(r.log.events('hub_worker_unavailable').map((l) => [l.level, l.context])).toEqual([
      ['warn', { message }],
    ]);
  });
});
