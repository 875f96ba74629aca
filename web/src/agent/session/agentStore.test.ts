import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { HttpError } from '../../session/apiClient';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { resetServerClock } from '../../session/serverClock';
import { installHostStub } from '../../test/hostStub';
import { agentApi } from './agentApi';
import { AGENT_ACTION_LIMIT_MS, useAgentStore } from './agentStore';

const host = installHostStub();

const AGENT = { agent_number: '2001', name: 'Ana Souza', extension_number: '1001' };
const REASONS = [
  { code: 'almoco', name: 'Almoço' },
  { code: 'cafe', name: 'Café' },
];

function profile(status: Record<string, unknown>, extra: Record<string, unknown> = {}) {
  return {
    success: true,
    data: {
      agent: AGENT,
      queues: [{ queue_number: '8001', queue_name: 'Suporte' }],
      chat_queues: [{ queue_id: 'cq', queue_name: 'Chat', priority: 1, capacity: 3 }],
      pause_reasons: REASONS,
      tandu_realtime: true,
      status,
      ...extra,
    },
  };
}

function httpError(status: number, message?: string) {
  return new HttpError({
    message: `Request failed with status code ${status}`,
    status,
    body: message ? { success: false, error: { code: 'X', message } } : null,
    requestSent: true,
    method: 'POST',
    url: '/v1/portal/agent',
  });
}

const noAnswer = () =>
  new HttpError({ message: 'Network Error', status: 0, requestSent: true, method: 'POST', url: '/x' });

const started = () => useSessionStore.getState().agentStateStartedAt;

beforeEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  resetServerClock();
  useAgentStore.getState().reset();
  useSessionStore.setState({ agentNumber: '2001', agentStateStartedAt: null, agentSessionActive: false });
  usePhoneStore.setState({ registered: true });
});

describe('loading the profile', () => {
  const since = '2026-03-02T12:00:00.000Z';
  it.each([
    [
      'unified, in a call',
      { logged_in: true, state: 'in_call', paused: false, state_since: since },
      { state: 'available', unified: true, activity: 'in_call', pauseReason: '' },
      since,
      true,
    ],
    [
      'unified, paused during a call',
      { logged_in: true, state: 'in_call', paused: true, pause_reason: 'Café', state_since: since },
      { state: 'paused', unified: true, activity: 'in_call', pauseReason: 'Café' },
      since,
      true,
    ],
    [
      'legacy (unknown state text), paused',
      { logged_in: true, state: 'busy', paused: true, pause_reason: 'Almoço', paused_at: since },
      { state: 'paused', unified: false, activity: null, pauseReason: 'Almoço' },
      since,
      true,
    ],
    [
      'legacy, available from the login time',
      { logged_in: true, paused: false, logged_in_at: since },
      { state: 'available', unified: false, activity: null },
      since,
      true,
    ],
    [
      'logged out',
      { logged_in: false, paused: false },
      { state: 'logged_out', pauseReason: '' },
      null,
      false,
    ],
  ])('%s', async (_name, status, expected, start, active) => {
    vi.spyOn(agentApi, 'me').mockResolvedValue(profile(status));
    await useAgentStore.getState().load();
    expect(useAgentStore.getState()).toMatchObject({
      ...expected,
      agent: AGENT,
      tanduRealtime: true,
      pauseReasons: REASONS,
      queues: [{ queue_number: '8001', queue_name: 'Suporte' }],
    });
    expect(started()).toBe(start);
    expect(useSessionStore.getState().agentSessionActive).toBe(active);
  });

  it('starts the time now for a server time at or before the epoch, or unparsable', async () => {
    for (const bad of ['1970-01-01T00:00:00Z', 'ontem', '']) {
      vi.spyOn(agentApi, 'me').mockResolvedValueOnce(
        profile({ logged_in: true, state: 'available', paused: false, state_since: bad }),
      );
      const before = Date.now();
      await useAgentStore.getState().load();
      expect(Date.parse(started() ?? '')).toBeGreaterThanOrEqual(before);
    }
  });

  it('a 404 after a good load keeps the agent and the lists and only says "no_agent"', async () => {
    vi.spyOn(agentApi, 'me').mockResolvedValueOnce(profile({ logged_in: false, paused: false }));
    await useAgentStore.getState().load();
    vi.spyOn(agentApi, 'me').mockRejectedValueOnce(httpError(404));
    await useAgentStore.getState().load();
    expect(useAgentStore.getState()).toMatchObject({
      state: 'no_agent',
      agent: AGENT,
      pauseReasons: REASONS,
    });
    expect(host.find('agent_load_failed')).toHaveLength(0);
  });

  it('an answer without data empties the agent; another failure logs and shows the load error', async () => {
    vi.spyOn(agentApi, 'me').mockResolvedValueOnce(profile({ logged_in: false, paused: false }));
    await useAgentStore.getState().load();
    vi.spyOn(agentApi, 'me').mockResolvedValueOnce({ success: false });
    await useAgentStore.getState().load();
    expect(useAgentStore.getState()).toMatchObject({
      state: 'no_agent',
      agent: null,
      queues: [],
      pauseReasons: [],
    });

    vi.spyOn(agentApi, 'me').mockRejectedValueOnce(httpError(500));
    await useAgentStore.getState().load();
    expect(useAgentStore.getState()).toMatchObject({
      state: 'error',
      error: 'Erro ao carregar dados do agente',
    });
    vi.spyOn(agentApi, 'me').mockResolvedValueOnce({ success: true, data: { agent: AGENT } });
    await useAgentStore.getState().load();
    expect(useAgentStore.getState().state).toBe('error');
    expect(host.find('agent_load_failed')).toHaveLength(2);
  });
});

describe('hub events', () => {
  beforeEach(async () => {
    vi.spyOn(agentApi, 'me').mockResolvedValue(
      profile({ logged_in: true, paused: false, logged_in_at: '2026-03-02T08:00:00Z' }),
    );
    await useAgentStore.getState().load();
  });

  it('does nothing before the first load or for another agent', () => {
    useAgentStore.getState().reset();
    useAgentStore.getState().applyEvent('agent.state.changed', { agent_number: '2001', state: 'paused' });
    expect(useAgentStore.getState().state).toBe('unknown');
  });

  it.each([
    [
      'a reason makes "paused" even with "available"',
      'agent.state.changed',
      { agent_number: 2001, state: 'available', pause_reason: 'Café' },
      { state: 'paused', activity: 'available', pauseReason: 'Café', unified: true },
    ],
    [
      'the snapshot takes its own record only',
      'agent.login.snapshot',
      {
        logins: [
          { agent_number: '2002', state: 'paused' },
          { agent_number: '2001', state: 'ringing' },
        ],
      },
      { state: 'available', activity: 'ringing', unified: true },
    ],
    [
      'another agent changes nothing',
      'agent.state.changed',
      { agent_number: '2002', state: 'paused', pause_reason: 'X' },
      { state: 'available', unified: false },
    ],
    [
      'an unknown state changes nothing',
      'agent.state.changed',
      { agent_number: '2001', state: 'wrapup' },
      { state: 'available', unified: false },
    ],
    [
      'logged out',
      'agent.state.changed',
      { agent_number: '2001', state: 'logged_out' },
      { state: 'logged_out', activity: null, unified: true },
    ],
    [
      'legacy pause with "reason"',
      'agent.paused',
      { agent: '2001', reason: 'Almoço' },
      { state: 'paused', pauseReason: 'Almoço', unified: false },
    ],
    [
      'legacy pause with "pause_reason", no agent named',
      'agent.paused',
      { pause_reason: 'Café' },
      { state: 'paused', pauseReason: 'Café' },
    ],
    ['legacy event for another agent', 'agent.logout', { agent_number: '2999' }, { state: 'available' }],
    ['legacy logout', 'agent.logout', {}, { state: 'logged_out', activity: null }],
    [
      'ringing leaves the store alone',
      'agent.ringing',
      { agent_number: '2001', queue_label: 'Suporte' },
      { state: 'available' },
    ],
  ])('%s', (_name, event, data, expected) => {
    useAgentStore.getState().applyEvent(event, data);
    expect(useAgentStore.getState()).toMatchObject(expected);
  });

  it('counts the chats and keeps the server start of a unified state', () => {
    useAgentStore.getState().applyEvent('agent.state.changed', {
      agent_number: '2001',
      state: 'in_call',
      state_since: '2026-03-02T12:30:00Z',
      chats_active: 2,
      chats_capacity: 3,
    });
    expect(useAgentStore.getState()).toMatchObject({ chatsActive: 2, chatsCapacity: 3 });
    expect(started()).toBe('2026-03-02T12:30:00.000Z');
  });

  it('restarts the time on a legacy login only while the form is legacy', () => {
    const apply = useAgentStore.getState().applyEvent;
    useSessionStore.setState({ agentStateStartedAt: 'x' });
    apply('agent.login', {});
    expect(started()).not.toBe('x');
    apply('agent.state.changed', {
      agent_number: '2001',
      state: 'available',
      state_since: '2026-03-02T12:30:00Z',
    });
    apply('agent.login', {});
    expect(started()).toBe('2026-03-02T12:30:00.000Z');
    expect(useSessionStore.getState().agentSessionActive).toBe(true);
  });
});

describe('queue actions', () => {
  it('a voice agent with the phone unregistered gets the SIP text and no request; a chat-only one logs in', async () => {
    usePhoneStore.setState({ registered: false });
    const login = vi.spyOn(agentApi, 'login').mockResolvedValue({ success: true });
    useAgentStore.setState({ queues: [{ queue_number: '8001', queue_name: 'Suporte' }] });
    expect(await useAgentStore.getState().login()).toBe(false);
    expect(login).not.toHaveBeenCalled();
    expect(useAgentStore.getState().error).toBe(
      'Ramal SIP não conectado. Aguarde a conexão antes de entrar na fila.',
    );

    useAgentStore.setState({
      queues: [],
      chatQueues: [{ queue_id: 'c', queue_name: 'C', priority: 1, capacity: 1 }],
      autoLoggedOut: true,
    });
    expect(await useAgentStore.getState().login()).toBe(true);
    expect(useAgentStore.getState()).toMatchObject({ state: 'available', autoLoggedOut: false, error: '' });
    expect(useSessionStore.getState().agentSessionActive).toBe(true);
  });

  type Action = 'login' | 'logout' | 'pause' | 'unpause';
  const run = (action: Action) =>
    action === 'pause' ? useAgentStore.getState().pause(REASONS[0]) : useAgentStore.getState()[action]();

  // "bare": an HTTP error without a server message, whose own text is the HTTP client's English. "page" and
  // "route": answers that are not the server's (a proxy's page, a framework's route text in an envelope).
  it.each<[Action, 'refused' | 'http' | 'bare' | 'none' | 'page' | 'route', string]>([
    ['pause', 'refused', 'Falha ao pausar'],
    ['pause', 'http', 'Motivo de pausa desconhecido'],
    ['pause', 'none', 'Erro ao conectar com o servidor'],
    ['unpause', 'refused', 'Falha ao retomar'],
    ['unpause', 'http', 'Motivo de pausa desconhecido'],
    ['unpause', 'none', 'Erro ao conectar com o servidor'],
    ['logout', 'refused', 'Falha ao sair da fila'],
    ['logout', 'http', 'Motivo de pausa desconhecido'],
    ['pause', 'bare', 'Falha ao pausar'],
    ['logout', 'none', 'Erro ao conectar com o servidor'],
    ['logout', 'bare', 'Erro inesperado'],
    ['login', 'refused', 'Falha ao entrar na fila'],
    ['login', 'http', 'Motivo de pausa desconhecido'],
    ['login', 'none', 'Erro ao conectar com o servidor'],
    ['login', 'bare', 'Erro inesperado'],
    ['pause', 'page', 'Falha ao pausar'],
    ['pause', 'route', 'Falha ao pausar'],
    ['login', 'page', 'Erro inesperado'],
  ])('%s %s shows "%s" and keeps the state', async (action, how, text) => {
    useAgentStore.setState({ state: 'available', pauseReason: '' });
    useSessionStore.setState({ agentStateStartedAt: 'kept' });
    const spy = vi.spyOn(agentApi, action);
    if (how === 'refused') spy.mockResolvedValue({ success: false });
    else if (how === 'http') spy.mockRejectedValue(httpError(400, 'Motivo de pausa desconhecido'));
    else if (how === 'bare') spy.mockRejectedValue(httpError(500));
    else if (how === 'page')
      spy.mockRejectedValue(Object.assign(httpError(502), { body: '<html><body>Bad Gateway</body></html>' }));
    else if (how === 'route')
      spy.mockRejectedValue(httpError(404, 'No route for POST /api/v1/portal/agent/pause'));
    else spy.mockRejectedValue(noAnswer());
    expect(await run(action)).toBe(false);
    expect(useAgentStore.getState()).toMatchObject({ state: 'available', error: text, actionLoading: false });
    expect(started()).toBe('kept');
  });

  it('an action whose answer never comes gives the no-answer text after the limit', async () => {
    vi.useFakeTimers();
    vi.spyOn(agentApi, 'pause').mockReturnValue(new Promise(() => {}));
    const done = useAgentStore.getState().pause(REASONS[1]);
    expect(useAgentStore.getState().actionLoading).toBe(true);
    await vi.advanceTimersByTimeAsync(AGENT_ACTION_LIMIT_MS);
    expect(await done).toBe(false);
    expect(useAgentStore.getState()).toMatchObject({
      actionLoading: false,
      error: 'Erro ao conectar com o servidor',
    });
  });

  it('pause sends the code and keeps the name; resume and logout follow the unified form', async () => {
    useAgentStore.setState({ state: 'available', unified: true, agent: AGENT });
    const pause = vi.spyOn(agentApi, 'pause').mockResolvedValue({ success: true });
    expect(await useAgentStore.getState().pause(REASONS[1])).toBe(true);
    expect(pause).toHaveBeenCalledWith('cafe');
    expect(useAgentStore.getState()).toMatchObject({
      state: 'paused',
      pauseReason: 'Café',
      activity: 'paused',
    });
    vi.spyOn(agentApi, 'unpause').mockResolvedValue({ success: true });
    await useAgentStore.getState().unpause();
    expect(useAgentStore.getState()).toMatchObject({
      state: 'available',
      pauseReason: '',
      activity: 'available',
    });
    vi.spyOn(agentApi, 'logout').mockResolvedValue({ success: true });
    useSessionStore.setState({ agentSessionActive: true });
    await useAgentStore.getState().logout();
    expect(useAgentStore.getState()).toMatchObject({ state: 'logged_out', activity: null });
    expect(started()).toBeNull();
    expect(useSessionStore.getState().agentSessionActive).toBe(false);
  });
});
