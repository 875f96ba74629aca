import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../session/sessionStore';
import { usePhoneStore } from '../phone/engine/phoneStore';
import { installHostStub } from '../test/hostStub';
import { agentApi } from './agentApi';
import { useAgentStore } from './agentStore';

installHostStub();

beforeEach(() => {
  useAgentStore.getState().reset();
  useSessionStore.setState({ agentNumber: '2001', agentStateStartedAt: null, agentSessionActive: false });
});

describe('agent store events', () => {
  it('takes a pushed unified pause for its own agent with the server start and the chat counts', () => {
    const apply = useAgentStore.getState().applyEvent;
    apply('agent.state.changed', { agent_number: '2002', state: 'paused', pause_reason: 'Outro' });
    expect(useAgentStore.getState().state).toBe('unknown');

    apply('agent.state.changed', {
      agent_number: 2001,
      state: 'paused',
      pause_reason: 'Almoço',
      state_since: '2026-03-02T12:00:00Z',
      chats_active: 1,
      chats_capacity: 3,
    });
    expect(useAgentStore.getState()).toMatchObject({
      state: 'paused',
      activity: 'paused',
      pauseReason: 'Almoço',
      unified: true,
      chatsActive: 1,
      chatsCapacity: 3,
    });
    expect(useSessionStore.getState().agentStateStartedAt).not.toBeNull();

    apply('agent.login.snapshot', { logins: [{ agent_number: '2001', state: 'ringing' }] });
    expect(useAgentStore.getState()).toMatchObject({
      state: 'available',
      activity: 'ringing',
      pauseReason: '',
    });

    apply('agent.state.changed', { agent_number: '2001', state: 'logged_out' });
    expect(useAgentStore.getState()).toMatchObject({ state: 'logged_out', activity: null });
    expect(useSessionStore.getState().agentStateStartedAt).toBeNull();
  });

  it('applies the older per-event form, and ignores events naming another agent', () => {
    const apply = useAgentStore.getState().applyEvent;
    apply('agent.paused', { agent: '2001', reason: 'Café' });
    expect(useAgentStore.getState()).toMatchObject({ state: 'paused', pauseReason: 'Café' });
    apply('agent.unpaused', { agent_number: '9999' });
    expect(useAgentStore.getState().state).toBe('paused');
    apply('agent.unpaused', {});
    expect(useAgentStore.getState()).toMatchObject({ state: 'available', pauseReason: '' });
  });
});

describe('agent store actions', () => {
  it('refuses to enter the voice queues with the phone unregistered, without a request', async () => {
    usePhoneStore.setState({ registered: false });
    useAgentStore.setState({ queues: [{ queue_number: '8001' }] });
    const login = vi.spyOn(agentApi, 'login');
    expect(await useAgentStore.getState().login()).toBe(false);
    expect(login).not.toHaveBeenCalled();
    expect(useAgentStore.getState().error).toBe(
      'Ramal SIP não conectado. Aguarde a conexão antes de entrar na fila.',
    );
  });

  it('pauses with the code sent and the name shown; a refusal keeps the state and sets the error', async () => {
    useAgentStore.setState({ state: 'available' });
    const pause = vi.spyOn(agentApi, 'pause').mockResolvedValueOnce({ success: true });
    expect(await useAgentStore.getState().pause({ code: 'P1', name: 'Almoço' })).toBe(true);
    expect(pause).toHaveBeenCalledWith('P1');
    expect(useAgentStore.getState()).toMatchObject({
      state: 'paused',
      pauseReason: 'Almoço',
      actionLoading: false,
    });

    vi.spyOn(agentApi, 'unpause').mockResolvedValueOnce({ success: false, error: { message: 'Não agora' } });
    expect(await useAgentStore.getState().unpause()).toBe(false);
    expect(useAgentStore.getState()).toMatchObject({
      state: 'paused',
      error: 'Não agora',
      actionLoading: false,
    });
  });
});
