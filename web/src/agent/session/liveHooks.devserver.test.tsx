/**
 * The statistics and team hooks with the real session store, REST client and hub, against the stand-in.
 */
import { act, cleanup, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import WebSocket from 'ws';
import { useSessionStore } from '../../session/sessionStore';
import { signInDemo, startDevserver, type Devserver } from '../../test/devserver';
import { installVault } from '../../test/freshWindow';
import { installHostStub } from '../../test/hostStub';
import { CoordinationProvider, useCoordination } from '../../realtime/CoordinationProvider';
import type { QueueStatsMap } from './liveState';
import { useAgentTeam, type AgentTeam } from './useAgentTeam';
import { useQueueStats } from './useQueueStats';

interface HubState {
  hub: {
    connections: Array<{ subscriptions: Array<{ events: string[]; filter: Record<string, string> | null }> }>;
  };
}
interface DeskState {
  team_tokens: Array<{ token: string }>;
}

async function until(what: string, check: () => boolean | Promise<boolean>, timeoutMs = 5000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await act(() => new Promise((r) => setTimeout(r, 10)));
  }
}

let dev: Devserver;
let stats: QueueStatsMap | null = null;
let team: AgentTeam | null = null;
let connected = false;

function Probe() {
  stats = useQueueStats();
  team = useAgentTeam();
  connected = useCoordination().connected;
  return null;
}

const mount = () =>
  render(
    <CoordinationProvider>
      <Probe />
    </CoordinationProvider>,
  );

// `label` stands for the e-mail in the session store, so each case has memos of its own.
async function signInAs(label = 'ana.souza@demo.quilmo.test', email = 'ana.souza@demo.quilmo.test') {
  const session = await signInDemo(dev, email);
  const me = await dev.api('GET', '/portal/me', undefined, session.token);
  useSessionStore.setState({
    apiBaseUrl: dev.url,
    userEmail: label,
    accessToken: session.token,
    refreshToken: session.refresh_token,
    coordinationWS: (me.body?.data as { coordination_ws: string }).coordination_ws,
    features: ['agent'],
    agentNumber: '2001',
  });
}

const teamSubscriptions = async () =>
  (await dev.control<HubState>('/state', undefined, 'GET')).hub.connections.flatMap((c) =>
    c.subscriptions.filter((s) => s.events.includes('agent.team.*')),
  );

beforeAll(async () => {
  dev = await startDevserver();
});
afterAll(() => dev.stop());

beforeEach(async () => {
  vi.stubGlobal('WebSocket', WebSocket);
  await dev.control('/reset');
  installVault(installHostStub());
  stats = null;
  team = null;
  await signInAs();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  act(() => useSessionStore.getState().logout('test'));
  vi.unstubAllGlobals();
});

describe('live statistics and team against the stand-in', () => {
  it('a queue call moves the statistics; a teammate pause reaches the map and a logout removes it', async () => {
    mount();
    await until('the team roster and live states', () => !!team && Object.keys(team.states).length > 0);
    expect(team?.agents.map((a) => a.agent_number)).toEqual(expect.arrayContaining(['2001', '2011', '2012']));
    expect(team?.states['2012']).toMatchObject({ state: 'paused', pauseReason: 'Café' });
    expect(stats).toBeNull();

    const call = await dev.control<{ id: string }>('/queue/call', {
      queue_number: '8001',
      caller_name: 'Maria',
    });
    await until('the waiting call', () => stats?.['8001']?.waiting === 1);
    expect(stats?.['8001'].callers?.[0].callerName).toBe('Maria');
    await dev.control('/queue/answer', { call_id: call.id, agent_number: '2011' });
    await until('the answer', () => stats?.['8001']?.answered === 1 && stats['8001'].in_service === 1);
    await until('the teammate in the call', () => team?.states['2011']?.state === 'in_call');

    await dev.control('/agent-desk/action', { agent_number: '2012', action: 'unpause' });
    await until('the teammate back', () => team?.states['2012']?.state === 'available');
    await dev.control('/agent-desk/action', { agent_number: '2012', action: 'logout' });
    await until('the teammate gone', () => !!team && !('2012' in team.states));
  });

  it('renews a token that expires within 10 minutes and subscribes with it once; one 20 minutes away is kept', async () => {
    vi.useFakeTimers({ toFake: ['setInterval'] });
    await dev.control('/agent-desk/config', { team_token_ttl_s: 20 * 60 });
    mount();
    await until('the first subscription', async () => (await teamSubscriptions()).length === 1);
    const [first] = await teamSubscriptions();
    act(() => vi.advanceTimersByTime(30_000));
    await until(
      'the second poll',
      async () => (await dev.control<DeskState>('/agent-desk', undefined, 'GET')).team_tokens.length === 2,
    );
    await act(() => new Promise((r) => setTimeout(r, 100)));
    expect(await teamSubscriptions()).toEqual([first]);

    cleanup();
    await dev.control('/reset');
    await signInAs('ana+renewal@demo.quilmo.test');
    await dev.control('/agent-desk/config', { team_token_ttl_s: 5 * 60 });
    mount();
    await until('the first subscription', async () => (await teamSubscriptions()).length === 1);
    const [before] = await teamSubscriptions();
    act(() => vi.advanceTimersByTime(30_000));
    await until(
      'a new token',
      async () => (await teamSubscriptions())[0]?.filter?.team_token !== before.filter?.team_token,
    );
    const tokens = (await dev.control<DeskState>('/agent-desk', undefined, 'GET')).team_tokens.map(
      (t) => t.token,
    );
    const after = await teamSubscriptions();
    expect(after).toHaveLength(1);
    expect(after[0].filter?.team_token).toBe(tokens[tokens.length - 1]);
  });

  it('a remount for the same user starts from the memos; another user starts empty', async () => {
    await signInAs('ana+memo@demo.quilmo.test');
    mount();
    await dev.control('/queue/call', { queue_number: '8002' });
    await until(
      'statistics and team',
      () => stats?.['8002']?.waiting === 1 && !!team && !team.loading && Object.keys(team.states).length > 0,
    );
    cleanup();
    // The hub is not reconnected yet, the poll not answered: what shows comes from the memos.
    mount();
    expect(stats?.['8002']?.waiting).toBe(1);
    expect(team).toMatchObject({ loading: false });
    expect(team?.states['2012']?.state).toBe('paused');
    expect(connected).toBe(false);
    cleanup();

    act(() => useSessionStore.setState({ userEmail: 'beatriz.lima@demo.quilmo.test', agentNumber: '2003' }));
    mount();
    expect(stats).toBeNull();
    expect(team).toMatchObject({ loading: true, agents: [], states: {} });
  });
});
