/**
 * The supervisor's feed with the real hub client, scope loader and REST client against the stand-in.
 */
import { act, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import { CoordinationProvider, useCoordination } from '../../realtime/CoordinationProvider';
import { useSessionStore } from '../../session/sessionStore';
import { signInDemo, startDevserver, type Devserver } from '../../test/devserver';
import { installVault } from '../../test/freshWindow';
import { installHostStub } from '../../test/hostStub';
import { createScopeLoader } from './SupervisorScopeLoader';
import { useSupervisorScopeStore } from './supervisorScopeStore';
import { useSupervisorRealtime, type SupervisorLive } from './supervisorRealtime';
import { useSupervisorAlertsStore } from './surveyAlerts';

const toasts = vi.hoisted(() => ({ shown: [] as Array<{ title: string; body: string; type?: string }> }));
vi.mock('../../phone/toast/toastWindows', () => ({
  isAppWindowActive: () => false,
  showToastWindow: async (request: { title: string; body: string; type?: string }) => {
    toasts.shown.push(request);
  },
}));

const CARLOS = 'carlos.pereira@demo.quilmo.test';
const ANA = 'ana.souza@demo.quilmo.test';

interface HubState {
  hub: {
    connections: Array<{
      user: string;
      subscriptions: Array<{ events: string[]; filter: Record<string, unknown> | null }>;
    }>;
  };
}

let dev: Devserver;
let live: SupervisorLive | null = null;

async function until(what: string, check: () => boolean | Promise<boolean>, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await act(() => new Promise((r) => setTimeout(r, 20)));
  }
}

function Probe() {
  const token = useSupervisorScopeStore((s) => s.token);
  const { connected } = useCoordination();
  live = useSupervisorRealtime(token);
  return <span data-testid="hub">{connected ? 'on' : 'off'}</span>;
}

const supervisorSubscriptions = async () => {
  const state = await dev.control<HubState>('/state', undefined, 'GET');
  return state.hub.connections
    .filter((c) => c.user === CARLOS)
    .flatMap((c) => c.subscriptions)
    .filter((s) => s.events.includes('supervisor.*'));
};

beforeAll(async () => {
  dev = await startDevserver();
});
afterAll(() => dev.stop());

beforeEach(async () => {
  vi.stubGlobal('WebSocket', WebSocket);
  await dev.control('/reset');
  toasts.shown = [];
  useSupervisorAlertsStore.setState({ alerts: [] });
  const stub = installHostStub();
  installVault(stub);
  const session = await signInDemo(dev, CARLOS);
  const me = await dev.api('GET', '/portal/me', undefined, session.token);
  useSessionStore.setState({
    apiBaseUrl: dev.url,
    accessToken: session.token,
    refreshToken: session.refresh_token,
    coordinationWS: (me.body?.data as { coordination_ws: string }).coordination_ws,
    userEmail: CARLOS,
    features: ['supervisor'],
    agentNumber: null,
  });
});

afterEach(() => {
  act(() => useSessionStore.getState().logout('test'));
  vi.unstubAllGlobals();
  live = null;
});

async function mountFeed() {
  const loader = createScopeLoader();
  await act(() => loader.load());
  render(
    <CoordinationProvider>
      <Probe />
    </CoordinationProvider>,
  );
  await until('the subscription', async () => (await supervisorSubscriptions()).length === 1);
  return loader;
}

describe('supervisor feed against the stand-in', () => {
  it('shows an agent’s pause made in the agent’s own app, with its reason', async () => {
    await mountFeed();
    await until('the snapshot', () => live?.states['2004'] != null);
    const ana = await signInDemo(dev, ANA);
    expect((await dev.api('POST', '/portal/agent/login', undefined, ana.token)).status).toBe(200);
    await dev.api('POST', '/portal/agent/pause', { reason_code: 'almoco' }, ana.token);
    await until('the pause', () => live?.states['2001']?.state === 'paused');
    expect(live?.states['2001']).toMatchObject({ pauseReason: 'Almoço', extensionNumber: '1001' });
    await dev.api('POST', '/portal/agent/logout', undefined, ana.token);
    await until('the logout', () => live?.states['2001'] === undefined);
  });

  it('moves to a renewed token with one subscription, which still delivers', async () => {
    await dev.control('/supervisor/scope', { token_ttl_s: 300 });
    const loader = await mountFeed();
    const first = useSupervisorScopeStore.getState().token;
    await dev.control('/supervisor/scope', { rotate_token: true });
    await act(() => loader.load());
    const second = useSupervisorScopeStore.getState().token;
    expect(second).not.toBe(first);
    await until('the new subscription', async () => {
      const subs = await supervisorSubscriptions();
      return subs.length === 1 && subs[0].filter?.supervisor_token === second;
    });
    await dev.control('/supervisor/chat-stats', { queues: { '7': { waiting: 3 } } });
    await until('the chat figures', () => live?.chat?.['7']?.waiting === 3);
    loader.stop();
  });

  it('turns a low score into one alert and one toast; sign-out empties the alerts', async () => {
    await mountFeed();
    await dev.control('/supervisor/survey-answer', {
      run_id: 51,
      score: 9,
      queue_number: '8001',
      agent_number: '2001',
    });
    await dev.control('/supervisor/survey-answer', {
      run_id: 52,
      score: 2,
      queue_number: '8001',
      agent_number: '2001',
    });
    await until('the alert', () => useSupervisorAlertsStore.getState().alerts.length === 1);
    await until('the toast', () => toasts.shown.length === 1);
    await until('three survey events', () => live?.surveyEvents === 3);
    expect(useSupervisorAlertsStore.getState().alerts[0]).toMatchObject({ runId: 52, agentNumber: '2001' });
    expect(toasts.shown).toEqual([
      { title: 'Nota baixa na pesquisa', body: 'Suporte · Ana Souza (Ligação)', type: 'survey' },
    ]);
    act(() => useSessionStore.getState().logout('test'));
    expect(useSupervisorAlertsStore.getState().alerts).toEqual([]);
  });
});
