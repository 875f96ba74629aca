/**
 * The dashboard data with the real scope loader, hub client and REST client against the stand-in.
 */
import { act, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import { CoordinationProvider } from '../../realtime/CoordinationProvider';
import { useSessionStore } from '../../session/sessionStore';
import { signInDemo, startDevserver, type Devserver } from '../../test/devserver';
import { installVault } from '../../test/freshWindow';
import { installHostStub } from '../../test/hostStub';
import { createScopeLoader } from './SupervisorScopeLoader';
import { useSupervisorScopeStore } from './supervisorScopeStore';
import { useDashboardData } from './useDashboardData';
import { queueMetrics } from './queueMetrics';
import type { DashboardData } from './dashboardTypes';

const CARLOS = 'carlos.pereira@demo.quilmo.test';
let dev: Devserver;
let data: DashboardData | null = null;

async function until(what: string, check: () => boolean, timeoutMs = 6000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await act(() => new Promise((r) => setTimeout(r, 20)));
  }
}

function Probe() {
  const scope = useSupervisorScopeStore();
  data = useDashboardData(scope);
  return null;
}

beforeAll(async () => {
  dev = await startDevserver();
});
afterAll(() => dev.stop());

beforeEach(async () => {
  vi.stubGlobal('WebSocket', WebSocket);
  await dev.control('/reset');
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
    tenantFeatures: null,
  });
});

afterEach(() => {
  act(() => useSessionStore.getState().logout('test'));
  vi.unstubAllGlobals();
});

describe('dashboard data against the stand-in', () => {
  it('shows a queue call answered by an agent in the day’s figures and the live ones', async () => {
    await dev.control('/agent-desk/action', { agent_number: '2001', action: 'login' });
    const call = await dev.control<{ id: string }>('/supervisor/waiting-caller', {
      queue_number: '8001',
      caller_id: '11988887777',
      waited_s: 12,
    });
    await dev.control('/queue/answer', { call_id: call.id, agent_number: '2001' });
    await act(() => createScopeLoader().load());
    render(
      <CoordinationProvider>
        <Probe />
      </CoordinationProvider>,
    );
    await until('the day and the live figures', () => data?.today != null && data.live?.['8001'] != null);
    const row = data?.today?.queues?.find((q) => q.queue_number === '8001');
    expect(row).toMatchObject({ total: 1, answered: 1, answered_in_sla: 1 });
    expect(data?.live?.['8001']).toMatchObject({ answered: 1, in_service: 1 });
    expect(data?.states['2001']?.state).toBe('in_call');
    const m = queueMetrics(data as DashboardData, ['8001']);
    expect(m).toMatchObject({ answered: 1, inService: 1, busy: 1, sl: 100 });
    expect(m.tme).toBeGreaterThanOrEqual(12);
  });
});
