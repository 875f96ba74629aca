import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../session/sessionStore';
import { installHostStub } from '../test/hostStub';
import { setBuiltinHubHandlers } from './builtinHandlers';
import { CoordinationProvider } from './CoordinationProvider';
import { GENERAL_EVENTS, RealtimeEventRouter } from './RealtimeEventRouter';
import { eventFrame, FakeHubSocket } from './testSockets';

vi.mock('../session/apiClient', () => ({ refreshAccessToken: vi.fn(() => Promise.resolve(false)) }));

const refreshCallHistory = vi.fn();
const loadOffers = vi.fn();
const chatConnected = vi.fn();

function signIn(features: string[], agentNumber: string | null) {
  useSessionStore.setState({
    coordinationWS: 'wss://pbx.example.com/ws',
    accessToken: 'tok-1',
    features,
    agentNumber,
    agentSessionActive: true, // left over: the router starts every session with false
  });
}

function mountAndConnect() {
  render(
    <CoordinationProvider>
      <RealtimeEventRouter />
    </CoordinationProvider>,
  );
  const socket = FakeHubSocket.last();
  act(() => socket.accept());
  return socket;
}

const subscribes = (socket: FakeHubSocket) => socket.sentOfType('subscribe').map((f) => f.payload);
const unsubscribes = (socket: FakeHubSocket) => socket.sentOfType('unsubscribe').map((f) => f.payload);
const agentSub = (n: string) => ({ events: ['agent.*'], filter: { agent_number: n } });

beforeEach(() => {
  installHostStub();
  FakeHubSocket.reset();
  vi.stubGlobal('WebSocket', FakeHubSocket);
  refreshCallHistory.mockReset();
  loadOffers.mockReset();
  chatConnected.mockReset();
  setBuiltinHubHandlers({ refreshCallHistory, loadOffers, chatConnected });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  act(() => useSessionStore.getState().logout('test'));
});

describe('RealtimeEventRouter', () => {
  it('gives a user without "agent" the general set only, refreshes the call history, and loads no offers without an agent number', () => {
    signIn(['chat', 'softphone'], null);
    const socket = mountAndConnect();
    expect(useSessionStore.getState().agentSessionActive).toBe(false);
    expect(subscribes(socket)).toEqual([{ events: GENERAL_EVENTS }]);
    expect(refreshCallHistory).toHaveBeenCalledTimes(1);
    expect(loadOffers).not.toHaveBeenCalled();
    expect(chatConnected).toHaveBeenCalledTimes(1);
  });

  it('runs no chat catch-up for a user without "chat"', () => {
    signIn(['softphone'], null);
    mountAndConnect();
    expect(chatConnected).not.toHaveBeenCalled();
    expect(refreshCallHistory).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a non-empty list', [{ queue: 'Suporte' }], true],
    ['an empty list', [], false],
    ['no list', undefined, false],
  ])('lets the first login snapshot with %s decide the queue session', (_label, logins, active) => {
    signIn(['agent', 'chat'], '2001');
    const socket = mountAndConnect();
    expect(subscribes(socket)).toEqual([{ events: GENERAL_EVENTS }, agentSub('2001')]);
    expect(loadOffers).toHaveBeenCalledTimes(1);

    act(() =>
      socket.deliverFrames(eventFrame('agent.login.snapshot', logins === undefined ? {} : { logins })),
    );
    expect(useSessionStore.getState().agentSessionActive).toBe(active);
    expect(unsubscribes(socket)).toEqual(active ? [] : [{ events: ['agent.*'] }]);

    // A second snapshot on the same connection changes nothing here.
    const sent = socket.sent.length;
    act(() =>
      socket.deliverFrames(eventFrame('agent.login.snapshot', { logins: active ? [] : [{ queue: 'X' }] })),
    );
    expect(useSessionStore.getState().agentSessionActive).toBe(active);
    expect(socket.sent).toHaveLength(sent);
  });

  it('runs the snapshot rule and the reloads again on every reconnection', () => {
    vi.useFakeTimers();
    signIn(['agent', 'chat'], '2001');
    const first = mountAndConnect();
    act(() => first.deliverFrames(eventFrame('agent.login.snapshot', { logins: [{ queue: 'Suporte' }] })));
    // The first connection catches up too: the session's first loads ran before it.
    expect(chatConnected).toHaveBeenCalledTimes(1);
    act(() => first.drop(1006));
    act(() => vi.advanceTimersByTime(1000));
    const second = FakeHubSocket.last();
    act(() => second.accept());
    // The client replays its list, then the router subscribes anew for this connection.
    expect(subscribes(second)).toEqual([
      { events: GENERAL_EVENTS },
      agentSub('2001'),
      { events: GENERAL_EVENTS },
      agentSub('2001'),
    ]);
    expect(refreshCallHistory).toHaveBeenCalledTimes(2);
    expect(loadOffers).toHaveBeenCalledTimes(2);
    expect(chatConnected).toHaveBeenCalledTimes(2);
    act(() => second.deliverFrames(eventFrame('agent.login.snapshot', { logins: [] })));
    expect(unsubscribes(second)).toEqual([{ events: ['agent.*'] }]);
  });

  it('follows the queue session that the agent workspace sets later', () => {
    signIn(['agent'], '2001');
    const socket = mountAndConnect();
    act(() => socket.deliverFrames(eventFrame('agent.login.snapshot', { logins: [] })));
    expect(unsubscribes(socket)).toHaveLength(1);

    act(() => useSessionStore.getState().setAgentSessionActive(true));
    expect(subscribes(socket).slice(-1)).toEqual([agentSub('2001')]);
    act(() => useSessionStore.getState().setAgentSessionActive(false));
    expect(unsubscribes(socket)).toHaveLength(2);
  });

  it('stops awaiting the snapshot when the queue session changes first', () => {
    signIn(['agent'], '2001');
    const socket = mountAndConnect();
    act(() => useSessionStore.getState().setAgentSessionActive(true));
    // The late snapshot no longer decides anything.
    act(() => socket.deliverFrames(eventFrame('agent.login.snapshot', { logins: [] })));
    expect(useSessionStore.getState().agentSessionActive).toBe(true);
    expect(unsubscribes(socket)).toEqual([]);
  });
});
