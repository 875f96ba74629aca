import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import { wfmApi } from '../../agent/wfm/wfmApi';
import { supervisorApi } from './supervisorApi';
import { SUPERVISOR_SCOPE_DEFAULTS, type SupervisorScope } from './supervisorScopeStore';
import { FEED_GAP_MS } from './supervisorRealtime';
import { useDashboardData } from './useDashboardData';

type Method = 'today' | 'tanduToday' | 'chatsToday' | 'chatsActive' | 'botsToday' | 'surveysToday';
const METHODS: Method[] = ['today', 'tanduToday', 'chatsToday', 'chatsActive', 'botsToday', 'surveysToday'];

const fail = (status: number) =>
  new HttpError({ message: 'x', status, requestSent: true, method: 'GET', url: '/x' });

let answers: Record<string, Array<() => Promise<unknown>>>;
let calls: Record<string, number>;

function answer(name: string, ...next: Array<unknown | (() => Promise<unknown>)>) {
  answers[name] = next.map((v) =>
    typeof v === 'function'
      ? (v as () => Promise<unknown>)
      : () => (v instanceof Error ? Promise.reject(v) : Promise.resolve(v)),
  );
}

const okData = (data: unknown) => ({ success: true, data });

const fullScope: SupervisorScope = {
  ...SUPERVISOR_SCOPE_DEFAULTS,
  loading: false,
  views: ['dashboard', 'tandu'],
  queues: [{ queue_number: '8001', queue_name: 'Suporte' }],
  chatQueues: [{ queue_id: 7, queue_name: 'Zap' }],
  bots: [{ flow_id: 11, flow_name: 'Triagem' }],
  surveys: true,
  token: 'tok',
};
const bareScope: SupervisorScope = {
  ...fullScope,
  views: ['dashboard'],
  chatQueues: [],
  bots: [],
  surveys: false,
};

function hub() {
  const handlers = new Map<string, Set<(p: unknown) => void>>();
  const value: CoordinationContextValue = {
    connected: true,
    subscribe: () => undefined,
    unsubscribe: () => undefined,
    on: (k, cb) => {
      if (!handlers.has(k)) handlers.set(k, new Set());
      handlers.get(k)?.add(cb as (p: unknown) => void);
    },
    off: (k, cb) => handlers.get(k)?.delete(cb as (p: unknown) => void),
    sendCommand: async () => ({}),
  };
  const emit = (event: string, data: unknown = {}) =>
    act(() => handlers.get(event)?.forEach((cb) => cb({ event, data })));
  return { value, emit };
}

function mount(scope: SupervisorScope, needsSurveys = false) {
  const h = hub();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <CoordinationContext.Provider value={h.value}>{children}</CoordinationContext.Provider>
  );
  const view = renderHook(({ s, n }) => useDashboardData(s, n), {
    wrapper,
    initialProps: { s: scope, n: needsSurveys },
  });
  return { ...view, emit: h.emit };
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  answers = {};
  calls = {};
  useSessionStore.setState({
    apiBaseUrl: 'https://x',
    userEmail: `u${Math.random()}@x`,
    agentNumber: null,
    tenantFeatures: null,
  });
  const spy = (name: string) => () => {
    calls[name] = (calls[name] ?? 0) + 1;
    const queue = answers[name] ?? [];
    const next = queue.length > 1 ? queue.shift() : queue[0];
    return (next ?? (() => Promise.resolve(okData({}))))();
  };
  for (const m of METHODS) vi.spyOn(supervisorApi, m).mockImplementation(spy(m) as never);
  vi.spyOn(wfmApi, 'supervisorToday').mockImplementation(spy('wfm') as never);
});
afterEach(() => vi.useRealTimers());

describe('useDashboardData polls', () => {
  it('runs only the polls the scope allows', async () => {
    const bare = mount(bareScope);
    await advance(0);
    expect(calls).toEqual({ today: 1, wfm: 1 });
    expect(bare.result.current).toMatchObject({
      chat: null,
      chatSessions: null,
      botsToday: null,
      wfmEnabled: true,
    });
    bare.unmount();

    calls = {};
    useSessionStore.setState({ tenantFeatures: ['reports'] });
    mount(fullScope, true);
    await advance(0);
    expect(calls).toEqual({
      today: 1,
      tanduToday: 1,
      chatsToday: 1,
      chatsActive: 1,
      botsToday: 1,
      surveysToday: 1,
    });
    await advance(30_000);
    expect(calls).toMatchObject({ today: 2, tanduToday: 1, chatsActive: 7, surveysToday: 2 });
  });

  it('keeps the day’s figures through a 404 of today, logging each failure', async () => {
    const warn = vi.spyOn(appLog, 'warn');
    answer('today', okData({ queues: [{ queue_number: '8001', answered: 3 }] }), fail(404));
    const { result } = mount(bareScope);
    await advance(30_000);
    expect(result.current.todayUnavailable).toBe(true);
    expect(result.current.today?.queues?.[0].answered).toBe(3);
    await advance(30_000);
    expect(warn.mock.calls.filter(([e]) => e === 'supervisor_today_failed')).toEqual([
      ['supervisor_today_failed', { status: 404 }],
      ['supervisor_today_failed', { status: 404 }],
    ]);
  });

  it('stops the open-sessions poll for good on a 404; reloading then does nothing', async () => {
    answer('chatsActive', fail(404));
    const { result } = mount({ ...bareScope, chatQueues: fullScope.chatQueues });
    await advance(0);
    expect(result.current.chatSessionsUnavailable).toBe(true);
    act(() => result.current.reloadChatSessions());
    await advance(20_000);
    expect(calls.chatsActive).toBe(1);
  });

  it('clears the surveys on a 403 and reloads on events no more', async () => {
    answer('surveysToday', okData({ totals: {} }), fail(403));
    const view = mount({ ...bareScope, surveys: true }, true);
    await advance(0);
    expect(view.result.current.surveys).not.toBeNull();
    await advance(30_000);
    expect(view.result.current).toMatchObject({ surveys: null, surveysUnavailable: true });
    for (let i = 0; i < 5; i += 1) view.emit('supervisor.survey.answer');
    await advance(60_000);
    expect(calls.surveysToday).toBe(2);
    // The poll comes back once its condition turns off and on again.
    view.rerender({ s: { ...bareScope, surveys: true }, n: false });
    view.rerender({ s: { ...bareScope, surveys: true }, n: true });
    await advance(0);
    expect(calls.surveysToday).toBe(3);
  });

  it('moves its clock with each change of the feed, and by itself only a second after the last move', async () => {
    const view = mount(bareScope);
    await advance(0);
    const start = view.result.current.now;
    await advance(1_000);
    expect(view.result.current.now).toBe(start + 1_000);
    await advance(300);
    view.emit('supervisor.agent.state', { agent_number: '2001', state: 'available', state_since: '' });
    await advance(FEED_GAP_MS);
    const moved = start + 1_300 + FEED_GAP_MS;
    expect(view.result.current.now).toBe(moved);
    expect(view.result.current.states['2001']).toBeDefined();
    // The tick that was due 300 ms after the frame is not drawn: the frame's render already moved the clock.
    await advance(999);
    expect(view.result.current.now).toBe(moved);
    await advance(1);
    expect(view.result.current.now).toBe(moved + 1_000);
    await advance(1_000);
    expect(view.result.current.now).toBe(moved + 2_000);
  });

  it('reloads the surveys once, 2 s after the last event of a burst', async () => {
    const view = mount({ ...bareScope, surveys: true }, true);
    await advance(0);
    view.emit('supervisor.survey.answer');
    await advance(400);
    view.emit('supervisor.survey.run');
    await advance(400);
    view.emit('supervisor.survey.alert');
    await advance(1_900);
    expect(calls.surveysToday).toBe(1);
    await advance(100);
    expect(calls.surveysToday).toBe(2);
  });

  it('never lets a slow older answer replace a newer one, and skips ticks while a request runs', async () => {
    let releaseSlow: (v: unknown) => void = () => undefined;
    answer(
      'chatsActive',
      () => new Promise((r) => (releaseSlow = r)),
      okData({ sessions: [{ id: 'new', status: 'waiting', queue_id: 7 }] }),
    );
    const { result } = mount({ ...bareScope, chatQueues: fullScope.chatQueues });
    await advance(12_000);
    expect(calls.chatsActive).toBe(1); // the ticks at 5 s and 10 s found the first request still running
    act(() => result.current.reloadChatSessions());
    await advance(0);
    expect(result.current.chatSessions?.map((s) => s.id)).toEqual(['new']);
    releaseSlow(okData({ sessions: [{ id: 'old', status: 'waiting', queue_id: 7 }] }));
    await advance(0);
    expect(result.current.chatSessions?.map((s) => s.id)).toEqual(['new']);
  });
});

describe('history and cache', () => {
  it('keeps 45 samples after 16 minutes and hands them to the next mount of the same user only', async () => {
    const first = mount(bareScope);
    await advance(16 * 60_000);
    const history = first.result.current.history;
    expect(history).toHaveLength(45);
    expect(history[44].t - history[0].t).toBe(44 * 20_000);
    first.unmount();

    const again = mount(bareScope);
    expect(again.result.current.history).toHaveLength(45);
    await advance(2_000);
    expect(again.result.current.history.at(-1)?.t).toBeGreaterThan(history[44].t);
    again.unmount();

    useSessionStore.setState({ userEmail: 'other@x' });
    expect(mount(bareScope).result.current).toMatchObject({ history: [], today: null });
  });
});
