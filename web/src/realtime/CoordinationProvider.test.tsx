import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../session/sessionStore';
import { refreshAccessToken } from '../session/apiClient';
import { installHostStub } from '../test/hostStub';
import { eventFrame, FakeHubSocket } from './testSockets';
import { CoordinationProvider, useCoordination, type CoordinationContextValue } from './CoordinationProvider';

vi.mock('../session/apiClient', () => ({ refreshAccessToken: vi.fn() }));

const refresh = vi.mocked(refreshAccessToken);
let seen: CoordinationContextValue[] = [];

function Probe() {
  const hub = useCoordination();
  seen.push(hub);
  return <span data-testid="hub">{hub.connected ? 'on' : 'off'}</span>;
}

function signIn(token = 'tok-1') {
  useSessionStore.setState({
    apiBaseUrl: 'https://pbx.example.com',
    coordinationWS: 'wss://pbx.example.com/ws',
    accessToken: token,
    refreshToken: 'r-1',
    features: ['chat'],
  });
}

function mount() {
  return render(
    <CoordinationProvider>
      <Probe />
    </CoordinationProvider>,
  );
}

let log: ReturnType<typeof installHostStub>;

beforeEach(() => {
  log = installHostStub();
  seen = [];
  FakeHubSocket.reset();
  vi.stubGlobal('WebSocket', FakeHubSocket);
  refresh.mockReset();
  signIn();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  act(() => useSessionStore.getState().logout('test'));
});

describe('CoordinationProvider', () => {
  it('connects once mounted, replaces the socket at every token change and closes for good at sign-out', () => {
    mount();
    expect(FakeHubSocket.created).toHaveLength(1);
    act(() => FakeHubSocket.last().accept());
    expect(screen.getByTestId('hub')).toHaveTextContent('on');

    act(() => useSessionStore.getState().setTokens('tok-2', 'r-2'));
    const [first, second] = FakeHubSocket.created;
    expect(first.closedByClient).toBe(true);
    expect(second.protocols).toEqual(['qev', 'jwt.tok-2']);
    expect(screen.getByTestId('hub')).toHaveTextContent('off');
    act(() => second.accept());

    // A store change that touches neither the address nor the token keeps the socket.
    act(() => useSessionStore.getState().setTheme('dark'));
    expect(FakeHubSocket.created).toHaveLength(2);

    act(() => useSessionStore.getState().logout('app_layout_button'));
    expect(second.closedByClient).toBe(true);
    expect(screen.getByTestId('hub')).toHaveTextContent('off');
    expect(FakeHubSocket.created).toHaveLength(2);
  });

  it('answers 4002 with one refresh and opens the new token’s socket at once, without the scheduled retry', async () => {
    vi.useFakeTimers();
    refresh.mockImplementation(() => {
      useSessionStore.getState().setTokens('tok-fresh', 'r-fresh');
      return Promise.resolve(true);
    });
    mount();
    act(() => FakeHubSocket.last().accept());
    act(() => FakeHubSocket.last().drop(4002, 'token_expired'));
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(FakeHubSocket.created).toHaveLength(2);
    expect(FakeHubSocket.last().protocols).toEqual(['qev', 'jwt.tok-fresh']);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(FakeHubSocket.created).toHaveLength(2);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('signs out on 4001 "logged_out" with the kicked message, and does not reconnect', () => {
    vi.useFakeTimers();
    mount();
    act(() => FakeHubSocket.last().accept());
    act(() => FakeHubSocket.last().drop(4001, 'logged_out'));
    const state = useSessionStore.getState();
    expect(state.accessToken).toBeNull();
    expect(state.sessionKickedMessage).toBe('Este usuário conectou em outro dispositivo');
    expect(log.find('app_logout').map((l) => l.message)).toEqual([
      'app_logout {"source":"coordination_session_kicked"}',
    ]);
    expect(log.find('coordination_session_kicked')).toHaveLength(1);
    act(() => vi.advanceTimersByTime(120_000));
    expect(FakeHubSocket.created).toHaveLength(1);
    expect(screen.getByTestId('hub')).toHaveTextContent('off');
  });

  it('keeps the identity of its members while only `connected` changes, and writes presence to the session', () => {
    mount();
    act(() => FakeHubSocket.last().accept());
    act(() =>
      FakeHubSocket.last().deliverFrames(
        eventFrame('extension.status.changed', { extension: '1001', state: 'inuse' }),
      ),
    );
    expect(useSessionStore.getState().presenceMap['1001']).toBe('inuse');
    const first = seen[0];
    const last = seen[seen.length - 1];
    expect(first.connected).toBe(false);
    expect(last.connected).toBe(true);
    for (const member of ['subscribe', 'unsubscribe', 'on', 'off', 'sendCommand'] as const) {
      expect(last[member]).toBe(first[member]);
    }
  });

  it('outside a provider: not connected, commands fail with "No provider"', async () => {
    render(<Probe />);
    expect(screen.getByTestId('hub')).toHaveTextContent('off');
    await expect(seen[0].sendCommand('x', {})).rejects.toThrow('No provider');
    expect(FakeHubSocket.created).toHaveLength(0);
  });

  it('opens nothing without a hub address, and connects as soon as one arrives', () => {
    act(() => useSessionStore.getState().setCoordinationWS(''));
    mount();
    expect(FakeHubSocket.created).toHaveLength(0);
    act(() => useSessionStore.getState().setCoordinationWS('wss://pbx.example.com/ws'));
    expect(FakeHubSocket.created).toHaveLength(1);
  });
});
