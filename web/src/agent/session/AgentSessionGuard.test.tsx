import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import { installHostStub } from '../../test/hostStub';
import { agentApi } from './agentApi';
import { AgentSessionGuard, AUTO_LOGOUT_BODY, AUTO_LOGOUT_TITLE } from './AgentSessionGuard';
import { useAgentStore } from './agentStore';

let host: ReturnType<typeof installHostStub>;
const hub = {
  connected: true,
  on: vi.fn(),
  off: vi.fn(),
  subscribe: vi.fn(),
  unsubscribe: vi.fn(),
  sendCommand: vi.fn(),
} as unknown as CoordinationContextValue;

const VOICE = [{ queue_number: '8001', queue_name: 'Suporte' }];

function mountGuard() {
  return render(
    <CoordinationContext.Provider value={hub}>
      <AgentSessionGuard />
    </CoordinationContext.Provider>,
  );
}

function notifications() {
  return host.transport.calls.filter((c) => c.name === 'plugin:notification|notify');
}

beforeEach(() => {
  vi.useFakeTimers();
  host = installHostStub();
  vi.spyOn(agentApi, 'me').mockReturnValue(new Promise(() => {}));
  useAgentStore.getState().reset();
  useAgentStore.setState({
    queues: VOICE,
    agent: { agent_number: '2001', name: 'Ana', extension_number: '1001' },
  });
  useSessionStore.setState({ features: ['agent'], agentSessionActive: true, agentNumber: '2001' });
  usePhoneStore.setState({ registered: false });
  // The web view has not decided; the host answers.
  vi.stubGlobal('Notification', { permission: 'default', requestPermission: vi.fn(async () => 'granted') });
  host.transport.handle('plugin:notification|is_permission_granted', () => true);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('automatic logout', () => {
  it('29 s offline and then registered logs nobody out; offline again starts a full 30 s', async () => {
    const logout = vi.spyOn(agentApi, 'logout').mockResolvedValue({ success: true });
    mountGuard();
    await act(() => vi.advanceTimersByTimeAsync(29_000));
    act(() => usePhoneStore.setState({ registered: true }));
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    act(() => usePhoneStore.setState({ registered: false }));
    await act(() => vi.advanceTimersByTimeAsync(29_000));
    expect(logout).not.toHaveBeenCalled();
    // A change of the voice queues restarts the period as well.
    act(() => useAgentStore.setState({ queues: [...VOICE, { queue_number: '8002', queue_name: 'Vendas' }] }));
    await act(() => vi.advanceTimersByTimeAsync(29_000));
    expect(logout).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(logout).toHaveBeenCalledTimes(1);
    expect(useAgentStore.getState()).toMatchObject({ state: 'logged_out', autoLoggedOut: true });
    expect(host.find('agent_auto_logout_sip_offline')[0].message).toContain('"offline_ms":30000');
    expect(notifications().map((c) => c.args)).toEqual([
      { title: AUTO_LOGOUT_TITLE, body: AUTO_LOGOUT_BODY },
    ]);
  });

  it('a refused logout is logged and leaves the flag down', async () => {
    vi.spyOn(agentApi, 'logout').mockResolvedValue({ success: false, error: { message: 'Não agora' } });
    mountGuard();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(useAgentStore.getState()).toMatchObject({ autoLoggedOut: false, error: 'Não agora' });
    expect(host.find('agent_auto_logout_request_failed')[0].message).toContain('Não agora');
    expect(notifications()).toHaveLength(0);
  });

  it('a refused notification permission still leaves the flag up; a failing one is logged', async () => {
    vi.spyOn(agentApi, 'logout').mockResolvedValue({ success: true });
    vi.stubGlobal('Notification', { permission: 'denied', requestPermission: vi.fn(async () => 'denied') });
    mountGuard();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(useAgentStore.getState().autoLoggedOut).toBe(true);
    expect(notifications()).toHaveLength(0);

    cleanup();
    useAgentStore.setState({ queues: VOICE, autoLoggedOut: false });
    act(() => useSessionStore.setState({ agentSessionActive: true }));
    vi.stubGlobal('Notification', { permission: 'granted' });
    host.transport.handle('plugin:notification|notify', () => {
      throw new Error('no daemon');
    });
    mountGuard();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(useAgentStore.getState().autoLoggedOut).toBe(true);
    expect(host.find('agent_auto_logout_notification_failed')[0].message).toContain('no daemon');
  });

  it('never for a chat-only agent; a new queue login clears the flag', async () => {
    const logout = vi.spyOn(agentApi, 'logout').mockResolvedValue({ success: true });
    useAgentStore.setState({
      queues: [],
      chatQueues: [{ queue_id: 'c', queue_name: 'C', priority: 1, capacity: 2 }],
      autoLoggedOut: true,
    });
    act(() => useSessionStore.setState({ agentSessionActive: false }));
    mountGuard();
    act(() => useSessionStore.setState({ agentSessionActive: true }));
    expect(useAgentStore.getState().autoLoggedOut).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(logout).not.toHaveBeenCalled();
  });
});

describe('the guard', () => {
  it('loads and listens for an agent, resets for anyone else', () => {
    mountGuard();
    expect(agentApi.me).toHaveBeenCalledTimes(1);
    expect(hub.on).toHaveBeenCalledWith('agent.*', expect.any(Function));
    act(() => useSessionStore.setState({ features: ['chat'] }));
    expect(hub.off).toHaveBeenCalledWith('agent.*', expect.any(Function));
    expect(useAgentStore.getState().agent).toBeNull();
    act(() => useSessionStore.setState({ features: ['chat', 'agent'] }));
    expect(agentApi.me).toHaveBeenCalledTimes(2);
  });
});
