import { act, cleanup, render } from '@testing-library/react';
import { http, HttpResponse } from 'msw';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openFreshWindow } from '../test/freshWindow';
import { mockNetwork } from '../test/mockNetwork';
import { FakeHubSocket } from './testSockets';

// A kick ends the session on the server and closes the hub with 4001 "logged_out". Any request under way
// meets the ended session too, and its refused refresh signs out on its own: whichever the page reads
// first, the user must be told that the account signed in elsewhere, and be signed out once.

const BASE = 'http://pbx.test';
const KICKED = 'Este usuário conectou em outro dispositivo';
const SSO_ENDED = 'A sua sessão do login único terminou. Entre de novo para continuar.';
const server = mockNetwork();

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
});

async function signedInWithHub(lastSso: string | null = null) {
  const { stub: log } = await openFreshWindow({
    state: {
      apiBaseUrl: BASE,
      accessToken: 'tok-1',
      coordinationWS: 'wss://pbx.test/ws',
      userEmail: 'ana@example.com',
      features: ['chat'],
      lastSso,
    },
    vault: { 'refresh-token': 'refresh-1' },
  });
  server.use(
    http.post(`${BASE}/api/v1/auth/refresh`, () =>
      HttpResponse.json(
        { success: false, error: { code: 'SESSION_REVOKED', message: 'Session ended' } },
        { status: 401 },
      ),
    ),
  );
  FakeHubSocket.reset();
  vi.stubGlobal('WebSocket', FakeHubSocket);
  const { useSessionStore, whenSessionSecretsLoaded } = await import('../session/sessionStore');
  const { refreshAccessToken } = await import('../session/apiClient');
  const { CoordinationProvider } = await import('./CoordinationProvider');
  await whenSessionSecretsLoaded();
  render(<CoordinationProvider />);
  const socket = FakeHubSocket.last();
  act(() => socket.accept());
  return { log, store: useSessionStore, refresh: refreshAccessToken, socket };
}

describe('a kick racing a refused refresh', () => {
  it.each([
    { order: 'the refused refresh first', lastSso: null },
    { order: 'the refused refresh first', lastSso: 'google' },
    { order: 'the hub’s close first', lastSso: null },
    { order: 'the hub’s close first', lastSso: 'google' },
  ])(
    '$order (single sign-on: $lastSso) ends with the kick’s notice and one sign-out',
    async ({ order, lastSso }) => {
      const { log, store, refresh, socket } = await signedInWithHub(lastSso);
      if (order === 'the refused refresh first') {
        await act(async () => expect(await refresh()).toBe(false));
        expect(store.getState().accessToken).toBeNull();
        // The sign-out closed the socket itself; the hub's close, already on its way, still arrives.
        expect(socket.closedByClient).toBe(true);
        act(() => socket.drop(4001, 'logged_out'));
      } else {
        act(() => socket.drop(4001, 'logged_out'));
        await act(async () => expect(await refresh()).toBe(false));
      }
      expect(store.getState().accessToken).toBeNull();
      expect(store.getState().sessionKickedMessage).toBe(KICKED);
      expect(log.find('app_logout')).toHaveLength(1);
      expect(log.find('coordination_session_kicked')).toHaveLength(1);
    },
  );

  it('a refused refresh with no kick keeps its own sign-out and text', async () => {
    const { log, store, refresh, socket } = await signedInWithHub('google');
    await act(async () => expect(await refresh()).toBe(false));
    // The hub's answer to the client's own close.
    act(() => socket.drop(1000, ''));
    expect(store.getState().sessionKickedMessage).toBe(SSO_ENDED);
    expect(log.find('app_logout').map((l) => l.message)).toEqual(['app_logout {"source":"refresh_failed"}']);
    expect(log.find('coordination_session_kicked')).toHaveLength(0);
  });

  it('a session begun before the old socket’s kick is read is left alone', async () => {
    const { log, store, refresh, socket } = await signedInWithHub();
    await act(async () => expect(await refresh()).toBe(false));
    act(() => store.getState().setTokens('tok-new', 'refresh-new'));
    act(() => socket.drop(4001, 'logged_out'));
    expect(store.getState().accessToken).toBe('tok-new');
    expect(store.getState().sessionKickedMessage).toBeNull();
    expect(log.find('app_logout')).toHaveLength(1);
  });
});
