/**
 * The hub down for good while REST works, then the server restarted with new keys, against the stand-in
 * server: the real provider, session store and REST client, with the client's timers on a fake clock so
 * that 80 s of back-off pass in a few seconds.
 */
import { act, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import { useSessionStore } from '../session/sessionStore';
import { signInDemo, startDevserver, type Devserver } from '../test/devserver';
import { installVault } from '../test/freshWindow';
import { installHostStub } from '../test/hostStub';
import { CoordinationProvider } from './CoordinationProvider';

const realSetTimeout = globalThis.setTimeout;
const realSleep = (ms: number) => new Promise<void>((r) => realSetTimeout(r, ms));

let dev: Devserver;
let opened: number[] = [];
let clockMs = 0;

/** Every socket the client opens, stamped with the fake clock. */
class CountingSocket extends WebSocket {
  constructor(url: string, protocols?: string | string[]) {
    super(url, protocols);
    opened.push(clockMs);
  }
}

const requestsTo = (path: string) => dev.control<unknown[]>(`/requests?path=${path}`, undefined, 'GET');

/** Moves the fake clock on in small steps, letting the real network answer between them. */
async function runFor(ms: number, stepMs = 250): Promise<void> {
  for (let t = 0; t < ms; t += stepMs) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(stepMs);
      clockMs += stepMs;
      await realSleep(12);
    });
  }
}

beforeAll(async () => {
  dev = await startDevserver();
});
afterAll(() => dev.stop());

beforeEach(async () => {
  opened = [];
  clockMs = 0;
  vi.stubGlobal('WebSocket', CountingSocket);
  await dev.control('/reset');
  installVault(installHostStub());
  const session = await signInDemo(dev);
  const me = await dev.api('GET', '/portal/me', undefined, session.token);
  useSessionStore.setState({
    apiBaseUrl: dev.url,
    accessToken: session.token,
    refreshToken: session.refresh_token,
    coordinationWS: (me.body?.data as { coordination_ws: string }).coordination_ws,
    features: ['chat'],
  });
});

afterEach(() => {
  vi.useRealTimers();
  act(() => useSessionStore.getState().logout('test'));
  vi.unstubAllGlobals();
});

describe('a hub that refuses every connection while REST works', () => {
  it('is retried on the back-off schedule with at most one refresh per attempt; a forgotten session signs out', async () => {
    await dev.control('/hub/stop');
    await dev.control('/requests', undefined, 'DELETE');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const log = installHostStub();
    installVault(log);
    render(
      <CoordinationProvider>
        <span />
      </CoordinationProvider>,
    );
    await runFor(80_000);

    // The first attempt, then 1, 2, 4, 8, 16 and 30 s after each refusal.
    const schedule = [0, 1000, 3000, 7000, 15000, 31000, 61000];
    expect(opened.length).toBeLessThanOrEqual(schedule.length);
    opened.forEach((at, i) => expect(at).toBeGreaterThanOrEqual(schedule[i]));
    const refreshes = await requestsTo('/api/v1/auth/refresh');
    const profiles = await requestsTo('/api/v1/portal/me');
    expect(refreshes.length).toBeGreaterThan(0);
    expect(refreshes.length).toBeLessThanOrEqual(opened.length);
    expect(profiles.length).toBeLessThanOrEqual(refreshes.length);
    expect(useSessionStore.getState().isAuthenticated()).toBe(true);

    // The server comes back without any memory of the session: the hub's handshake and the refresh are
    // both refused, and the user is told by being signed out.
    await dev.control('/server/restart');
    await dev.control('/hub/start');
    await runFor(40_000);
    expect(useSessionStore.getState().accessToken).toBeNull();
    expect(log.find('app_logout').map((l) => l.message)).toEqual(['app_logout {"source":"refresh_failed"}']);
    const afterSignOut = opened.length;
    await runFor(40_000, 1000);
    expect(opened.length).toBe(afterSignOut);
  }, 60_000);
});
