/**
 * The provider and the router with the real session store and REST client, against the stand-in server:
 * a real WebSocket to its hub and its REST API for the token refresh.
 */
import { act, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import { useSessionStore } from '../session/sessionStore';
import { signInDemo, startDevserver, type Devserver } from '../test/devserver';
import { installVault } from '../test/freshWindow';
import { installHostStub } from '../test/hostStub';
import { CoordinationProvider, useCoordination } from './CoordinationProvider';
import { GENERAL_EVENTS, RealtimeEventRouter } from './RealtimeEventRouter';

interface HubState {
  hub: { connections: Array<{ subscriptions: Array<{ events: string[]; filter: unknown }> }> };
  sessions: Array<{ tokens_issued: number; revoked: boolean }>;
}

async function until(what: string, check: () => boolean | Promise<boolean>, timeoutMs = 4000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await act(() => new Promise((r) => setTimeout(r, 10)));
  }
}

function Status() {
  const { connected } = useCoordination();
  return <span data-testid="hub">{connected ? 'on' : 'off'}</span>;
}

let dev: Devserver;
const hubState = () => dev.control<HubState>('/state', undefined, 'GET');

beforeAll(async () => {
  dev = await startDevserver();
});
afterAll(() => dev.stop());

beforeEach(async () => {
  // The WebSocket of this test environment mixes two realms' events; the Node client speaks the same API.
  vi.stubGlobal('WebSocket', WebSocket);
  await dev.control('/reset');
  const stub = installHostStub();
  installVault(stub);
  const session = await signInDemo(dev);
  const me = await dev.api('GET', '/portal/me', undefined, session.token);
  const profile = me.body?.data as { coordination_ws: string };
  useSessionStore.setState({
    apiBaseUrl: dev.url,
    accessToken: session.token,
    refreshToken: session.refresh_token,
    coordinationWS: profile.coordination_ws,
    features: ['agent', 'chat', 'softphone'],
    agentNumber: '2001',
  });
});

afterEach(() => {
  act(() => useSessionStore.getState().logout('test'));
  vi.unstubAllGlobals();
});

function mount() {
  render(
    <CoordinationProvider>
      <RealtimeEventRouter />
      <Status />
    </CoordinationProvider>,
  );
}

describe('provider and router against the stand-in server', () => {
  it('subscribes, follows the agent snapshot, applies presence, and survives a token expiry with one refresh', async () => {
    mount();
    await until('the hub connection', () => screen.getByTestId('hub').textContent === 'on');
    // The agent has no queue logins: the snapshot makes the router drop the agent subscription again.
    await until('the subscriptions', async () => {
      const [conn] = (await hubState()).hub.connections;
      return conn?.subscriptions.length === 1;
    });
    expect((await hubState()).hub.connections[0].subscriptions).toEqual([
      { events: GENERAL_EVENTS, filter: null },
    ]);

    await dev.control('/presence', { extension: '1002', state: 'inuse' });
    await until('the presence', () => useSessionStore.getState().presenceMap['1002'] === 'inuse');
    expect(useSessionStore.getState().presenceMap['1001']).toBe('idle'); // from the snapshot

    const firstToken = useSessionStore.getState().accessToken;
    await dev.control('/requests', undefined, 'DELETE');
    await dev.control('/expire-token', { email: 'ana.souza@demo.quilmo.test' });
    await until('the refreshed connection', async () => {
      const state = useSessionStore.getState();
      return state.accessToken !== firstToken && screen.getByTestId('hub').textContent === 'on';
    });
    const refreshes = await dev.control<unknown[]>('/requests?path=/api/v1/auth/refresh', undefined, 'GET');
    expect(refreshes).toHaveLength(1);
    const state = await hubState();
    expect(state.hub.connections).toHaveLength(1);
    expect(state.sessions[0].tokens_issued).toBe(2);
  });

  it('signs out with the kicked message when the same user connects elsewhere', async () => {
    mount();
    await until('the hub connection', () => screen.getByTestId('hub').textContent === 'on');
    await dev.control('/kick', { email: 'ana.souza@demo.quilmo.test', reason: 'logged_out' });
    await until('the sign-out', () => useSessionStore.getState().accessToken === null);
    expect(useSessionStore.getState().sessionKickedMessage).toBe(
      'Este usuário conectou em outro dispositivo',
    );
    expect(screen.getByTestId('hub')).toHaveTextContent('off');
    await act(() => new Promise((r) => setTimeout(r, 1500)));
    expect((await hubState()).hub.connections).toEqual([]);
  });
});
