import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import { useSessionStore } from '../../session/sessionStore';
import { SUPERVISOR_SCOPE_DEFAULTS, useSupervisorScopeStore } from './supervisorScopeStore';
import {
  FEED_BATCH_MS,
  FEED_GAP_MS,
  parseBotStats,
  parseChatQueueStats,
  supervisorLiveCache,
  useSupervisorRealtime,
} from './supervisorRealtime';
import {
  describeSurveyAlert,
  parseSurveyAlert,
  surveyAlertToast,
  useSupervisorAlertsStore,
  type SurveyAlert,
} from './surveyAlerts';

const toast = vi.hoisted(() => ({ active: false, shown: [] as unknown[] }));
vi.mock('../../phone/toast/toastWindows', () => ({
  isAppWindowActive: () => toast.active,
  showToastWindow: async (request: unknown) => {
    toast.shown.push(request);
  },
}));
const wfm = vi.hoisted(() => ({ calls: [] as Array<[string, string]> }));
vi.mock('../../agent/wfm/notifyWfm', () => ({
  notifyWfm: async (title: string, body: string) => {
    wfm.calls.push([title, body]);
  },
}));
vi.mock('../../core/host/index', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  pluginCall: async () => true,
}));

/** A hub that records what the hook asks of it and lets the test deliver events. */
function fakeHub(connected = true) {
  const handlers = new Map<string, Set<(p: unknown) => void>>();
  const log: string[] = [];
  const value: CoordinationContextValue = {
    connected,
    subscribe: (events, filter) => log.push(`subscribe ${events.join(',')} ${JSON.stringify(filter)}`),
    unsubscribe: (events) => log.push(`unsubscribe ${events.join(',')}`),
    on: (key, cb) => {
      if (!handlers.has(key)) handlers.set(key, new Set());
      handlers.get(key)?.add(cb as (p: unknown) => void);
    },
    off: (key, cb) => handlers.get(key)?.delete(cb as (p: unknown) => void),
    sendCommand: async () => ({}),
  };
  /** Delivers a frame without letting the hook's batch window pass; `flush` lets a burst sent at once end. */
  const send = (event: string, data?: unknown) => {
    for (const cb of handlers.get(event) ?? []) cb(data === undefined ? { event } : { event, data });
  };
  const flush = () => act(() => vi.advanceTimersByTime(FEED_GAP_MS));
  const emit = (event: string, data?: unknown) =>
    act(() => {
      send(event, data);
      vi.advanceTimersByTime(FEED_GAP_MS);
    });
  const count = () => [...handlers.values()].reduce((n, s) => n + s.size, 0);
  return { value, emit, send, flush, log, count };
}

function mount(hub: ReturnType<typeof fakeHub>, token = 'tok-1') {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <CoordinationContext.Provider value={hub.value}>{children}</CoordinationContext.Provider>
  );
  const renders = { count: 0 };
  const view = renderHook(
    ({ t }) => {
      renders.count += 1;
      return useSupervisorRealtime(t);
    },
    { wrapper, initialProps: { t: token } },
  );
  return { ...view, renders };
}

const agent = (agent_number: string, state: string, extra: Record<string, unknown> = {}) => ({
  agent_number,
  state,
  state_since: '2026-12-15T10:00:00Z',
  extension_number: `1${agent_number.slice(1)}`,
  ...extra,
});
const stats = (waiting: number) => ({ total: 1, answered: 1, abandoned: 0, waiting });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  toast.active = false;
  toast.shown = [];
  wfm.calls = [];
  useSessionStore.setState({ apiBaseUrl: 'https://x', userEmail: `u${Math.random()}@x`, agentNumber: null });
  useSupervisorScopeStore.setState({ ...SUPERVISOR_SCOPE_DEFAULTS, loading: false, wfmAlerts: true });
  useSupervisorAlertsStore.setState({ alerts: [] });
});
afterEach(() => {
  vi.clearAllMocks();
  vi.useRealTimers();
});

describe('parsers of chat-queue and bot statistics', () => {
  it('rounds and floors counts, and takes the key as id when none is given', () => {
    const chat = parseChatQueueStats({
      '7': { queue_name: 'Zap', waiting: -3.6, active: 2.5, agents_online: '5', longest_wait_sec: Infinity },
      abc: { queue_id: 0 },
      '9': 'not an object',
      x: { queue_id: 12.4, closed_today: 4 },
    });
    expect(chat['7']).toEqual({
      queueId: 7,
      queueName: 'Zap',
      waiting: 0,
      active: 3,
      agentsOnline: 0,
      closedToday: 0,
      longestWaitSec: 0,
    });
    expect(chat.abc.queueId).toBe(0);
    expect(chat['9']).toMatchObject({ queueId: 9, queueName: '' });
    expect(chat.x).toMatchObject({ queueId: 12, closedToday: 4 });
    expect(parseBotStats({ '11': { flow_name: 'Triagem', talking: 2, avg_sec: 30.5 } })['11']).toEqual({
      flowId: 11,
      flowName: 'Triagem',
      talking: 2,
      longestSec: 0,
      avgSec: 31,
    });
  });
});

describe('useSupervisorRealtime', () => {
  it('subscribes only when connected with a token, and a new token unsubscribes before it subscribes', () => {
    const offline = fakeHub(false);
    mount(offline);
    const noToken = fakeHub();
    mount(noToken, '');
    expect([...offline.log, ...noToken.log]).toEqual([]);

    const hub = fakeHub();
    const view = mount(hub);
    expect(hub.count()).toBe(9);
    view.rerender({ t: 'tok-2' });
    expect(hub.log).toEqual([
      'subscribe supervisor.* {"supervisor_token":"tok-1"}',
      'unsubscribe supervisor.*',
      'subscribe supervisor.* {"supervisor_token":"tok-2"}',
    ]);
    expect(hub.count()).toBe(9);
    view.unmount();
    expect(hub.count()).toBe(0);
    expect(hub.log.at(-1)).toBe('unsubscribe supervisor.*');
  });

  it('replaces agents and call-queue statistics, merges chat and bot figures, keeps what a snapshot omits', () => {
    const hub = fakeHub();
    const { result } = mount(hub);
    hub.emit('supervisor.snapshot', {
      agents: [
        agent('2001', 'paused', { pause_reason: 'Almoço' }),
        agent('2003', 'available'),
        agent('2004', 'logged_out'),
      ],
      queues: { '300': stats(2), '301': stats(1) },
      chat_queues: { '7': { waiting: 1 }, '8': { waiting: 2 } },
    });
    expect(Object.keys(result.current.states)).toEqual(['2001', '2003']);
    expect(result.current.states['2001']).toMatchObject({ state: 'paused', pauseReason: 'Almoço' });

    hub.emit('supervisor.snapshot', { agents: [agent('2003', 'in_call')] });
    expect(Object.keys(result.current.states)).toEqual(['2003']);
    expect(Object.keys(result.current.stats ?? {})).toEqual(['300', '301']);
    hub.emit('supervisor.snapshot');
    expect(Object.keys(result.current.states)).toEqual(['2003']);

    hub.emit('supervisor.queue.stats', { queues: { '301': stats(4) } });
    expect(Object.keys(result.current.stats ?? {})).toEqual(['301']);
    hub.emit('supervisor.queue.stats', { queues: 'nope' });
    expect(result.current.stats?.['301'].waiting).toBe(4);

    hub.emit('supervisor.chat.stats', { queues: { '8': { waiting: 5 } } });
    expect(result.current.chat?.['7'].waiting).toBe(1);
    expect(result.current.chat?.['8'].waiting).toBe(5);
    hub.emit('supervisor.bot.stats', { bots: { '11': { talking: 3 } } });
    hub.emit('supervisor.bot.stats', { bots: { '12': { talking: 1 } } });
    expect(Object.keys(result.current.bots ?? {})).toEqual(['11', '12']);

    hub.emit('supervisor.agent.state', agent('2001', 'ringing'));
    hub.emit('supervisor.agent.state', agent('', 'paused'));
    expect(Object.keys(result.current.states).sort()).toEqual(['2001', '2003']);
    hub.emit('supervisor.agent.state', agent('2003', 'logged_out'));
    expect(Object.keys(result.current.states)).toEqual(['2001']);
  });

  it('applies the frames of one burst together, in the order they came, in one render', () => {
    const hub = fakeHub();
    const view = mount(hub);
    hub.emit('supervisor.snapshot', { agents: [agent('2001', 'available'), agent('2002', 'available')] });
    const before = view.result.current;
    const rendersBefore = view.renders.count;
    vi.setSystemTime(Date.now() + 60_000);
    act(() => {
      hub.send('supervisor.agent.state', agent('2001', 'in_call'));
      hub.send('supervisor.agent.state', agent('2002', 'paused'));
      hub.send('supervisor.agent.state', agent('2001', 'ringing'));
      hub.send('supervisor.queue.stats', { queues: { '300': stats(3) } });
      hub.send('supervisor.agent.state', agent('2002', 'logged_out'));
    });
    expect(view.result.current.states).toBe(before.states);
    hub.flush();
    expect(view.renders.count).toBe(rendersBefore + 1);
    expect(view.result.current.states).toEqual({ '2001': expect.objectContaining({ state: 'ringing' }) });
    expect(view.result.current.stats?.['300'].waiting).toBe(3);
    expect(view.result.current.changedAt).toBe(Date.now());
    // The earlier record is left as it was: cards compare it with the new one.
    expect(Object.keys(before.states)).toEqual(['2001', '2002']);
    expect(before.states['2001']).toMatchObject({ state: 'available' });

    // A snapshot inside a burst replaces what came before it and is changed by what follows.
    act(() => {
      hub.send('supervisor.agent.state', agent('2003', 'available'));
      hub.send('supervisor.snapshot', { agents: [agent('2004', 'available')] });
      hub.send('supervisor.agent.state', agent('2005', 'paused'));
    });
    hub.flush();
    expect(Object.keys(view.result.current.states).sort()).toEqual(['2004', '2005']);
  });

  it('draws a burst once its frames stop coming, and a long one after its first frames at the latest', () => {
    const hub = fakeHub();
    const view = mount(hub);
    hub.emit('supervisor.snapshot', { agents: [] });
    const drawn = () => Object.keys(view.result.current.states).sort();
    const frame = (n: string) => act(() => hub.send('supervisor.agent.state', agent(n, 'available')));
    const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
    frame('2001');
    wait(FEED_GAP_MS - 0.5);
    frame('2002');
    expect(drawn()).toEqual([]);
    wait(FEED_GAP_MS);
    expect(drawn()).toEqual(['2001', '2002']);
    // Frames that keep coming: the burst is drawn when its first frame has waited the longest it may.
    for (let n = 2003; n < 2003 + 2 * FEED_BATCH_MS; n++) {
      frame(String(n));
      wait(FEED_GAP_MS / 2);
    }
    expect(drawn().length).toBeGreaterThan(2);
    expect(drawn().length).toBeLessThan(2 + 2 * FEED_BATCH_MS);
  });

  it('starts a later mount of the same user from the cache, and a new user from nothing', () => {
    const hub = fakeHub();
    const first = mount(hub);
    hub.emit('supervisor.snapshot', { agents: [agent('2001', 'available')], queues: { '300': stats(1) } });
    first.unmount();
    expect(supervisorLiveCache.read()?.states['2001']).toBeDefined();
    const again = mount(fakeHub());
    expect(again.result.current.states['2001']).toMatchObject({ state: 'available' });
    expect(again.result.current.surveyEvents).toBe(0);
    useSessionStore.setState({ userEmail: 'someone.else@x' });
    expect(mount(fakeHub()).result.current).toMatchObject({ states: {}, stats: null });
  });

  it('passes schedule alerts on only while the scope allows them', () => {
    const hub = fakeHub();
    mount(hub);
    hub.emit('supervisor.wfm.alert', { title: '', body: 'Intervalo atrasado' });
    hub.emit('supervisor.wfm.alert', { title: 'Fora da escala', body: 3 });
    act(() => useSupervisorScopeStore.setState({ wfmAlerts: false }));
    hub.emit('supervisor.wfm.alert', { title: 'Não mostrar' });
    expect(wfm.calls).toEqual([
      ['Alerta de escala', 'Intervalo atrasado'],
      ['Fora da escala', ''],
    ]);
  });

  it.each([
    [12, true],
    ['12', true],
    [0, false],
    [-1, false],
    [1.5, false],
    ['x', false],
  ])('a survey alert with run_id %j is stored: %s; every survey event counts', async (runId, stored) => {
    const hub = fakeHub();
    const { result } = mount(hub);
    hub.emit('supervisor.survey.answer', { run_id: 1 });
    hub.emit('supervisor.survey.run');
    hub.emit('supervisor.survey.alert', { run_id: runId, channel: 'voice', queue_number: '300' });
    await act(async () => {});
    expect(result.current.surveyEvents).toBe(3);
    expect(useSupervisorAlertsStore.getState().alerts.map((a) => a.runId)).toEqual(stored ? [12] : []);
    expect(toast.shown).toHaveLength(stored ? 1 : 0);
  });

  it('raises no toast while the window is active, but the alert is listed', async () => {
    toast.active = true;
    const hub = fakeHub();
    mount(hub);
    hub.emit('supervisor.survey.alert', { run_id: 3, channel: 'whatsapp', chat_queue_id: 7 });
    await act(async () => {});
    expect(useSupervisorAlertsStore.getState().alerts).toHaveLength(1);
    expect(toast.shown).toEqual([]);
  });
});

describe('survey alerts', () => {
  const alert = (runId: number, extra: Partial<SurveyAlert> = {}): SurveyAlert => ({
    runId,
    channel: 'voice',
    queueNumber: '300',
    chatQueueId: 0,
    agentNumber: '',
    at: runId,
    ...extra,
  });

  it('keeps five, newest first, one per run', () => {
    const store = useSupervisorAlertsStore.getState();
    for (let run = 1; run <= 6; run += 1) store.push(alert(run));
    expect(useSupervisorAlertsStore.getState().alerts.map((a) => a.runId)).toEqual([6, 5, 4, 3, 2]);
    store.push(alert(3, { at: 99 }));
    expect(useSupervisorAlertsStore.getState().alerts.map((a) => a.runId)).toEqual([3, 6, 5, 4, 2]);
    store.dismiss(6);
    expect(useSupervisorAlertsStore.getState().alerts.map((a) => a.runId)).toEqual([3, 5, 4, 2]);
  });

  it('is emptied at sign-out', () => {
    useSessionStore.setState({ accessToken: 'a' });
    useSupervisorAlertsStore.getState().push(alert(1));
    act(() => useSessionStore.getState().logout('test'));
    expect(useSupervisorAlertsStore.getState().alerts).toEqual([]);
  });

  const scope = {
    queues: [
      { queue_number: '300', queue_name: 'Suporte' },
      { queue_number: '301', queue_name: '' },
    ],
    chatQueues: [{ queue_id: 7, queue_name: 'WhatsApp Suporte' }],
    agents: [{ agent_number: '2001', name: 'Ana Souza', extension_number: '1001', queues: [] }],
  };
  it.each([
    [alert(1, { agentNumber: '2001' }), 'Suporte', 'Ana Souza', 'Ligação'],
    [alert(1, { queueNumber: '301' }), 'Fila 301', 'Sem agente identificado', 'Ligação'],
    [alert(1, { queueNumber: '999', agentNumber: '2099' }), 'Fila 999', 'Agente 2099', 'Ligação'],
    [alert(1, { queueNumber: '' }), 'Fila', 'Sem agente identificado', 'Ligação'],
    [
      alert(1, { channel: 'whatsapp', chatQueueId: 7 }),
      'WhatsApp Suporte',
      'Sem agente identificado',
      'WhatsApp',
    ],
    [
      alert(1, { channel: 'webchat', chatQueueId: 70 }),
      'Fila de mensagens',
      'Sem agente identificado',
      'WebChat',
    ],
    [alert(1, { channel: 'sms', chatQueueId: 7 }), 'WhatsApp Suporte', 'Sem agente identificado', 'SMS'],
    [
      alert(1, { channel: 'telegram', chatQueueId: 7 }),
      'WhatsApp Suporte',
      'Sem agente identificado',
      'telegram',
    ],
  ])('describes %j', (a, queue, agentText, channel) => {
    expect(describeSurveyAlert(a, scope)).toEqual({ queue, agent: agentText, channel });
  });

  it('builds the toast and parses the event fields by kind', () => {
    expect(surveyAlertToast(alert(1, { agentNumber: '2001' }), scope)).toEqual({
      title: 'Nota baixa na pesquisa',
      body: 'Suporte · Ana Souza (Ligação)',
    });
    expect(
      parseSurveyAlert({ run_id: 4, chat_queue_id: '8', queue_number: 300, agent_number: 2001 }, 5),
    ).toEqual({
      runId: 4,
      channel: '',
      queueNumber: '',
      chatQueueId: 8,
      agentNumber: '',
      at: 5,
    });
    expect(parseSurveyAlert('x')).toBeNull();
  });
});
