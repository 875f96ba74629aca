import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { builtinHubHandlers } from '../../realtime/builtinHandlers';
import { showToastWindow } from '../toast/toastWindows';
import './hubEvents';
import { lookupQueueLabel, queueLabelCache } from './queueLabelCache';

vi.mock('../toast/toastWindows', () => ({ showToastWindow: vi.fn(async () => undefined) }));

const toast = vi.mocked(showToastWindow);

beforeEach(() => {
  queueLabelCache.clear();
  toast.mockClear();
  useSessionStore.setState({ voicemailUnread: 5 });
});

describe('phone hub events', () => {
  it.each([
    [{ caller_id_num: '+55 11 98765-4321', queue_label: 'Suporte', queue: 'q1' }, 'Suporte'],
    [{ caller_id_num: '11987654321', queue_label: '', queue: 'q-vendas' }, 'q-vendas'],
    [{ caller_id_num: '11987654321' }, undefined],
    [{ queue_label: 'Suporte' }, undefined],
    [null, undefined],
  ])('"agent.ringing" %j remembers %j for the caller', (data, label) => {
    builtinHubHandlers().agentRinging(data);
    expect(lookupQueueLabel('11987654321')).toBe(label);
  });

  it.each([
    [1, 'Você tem 1 mensagem nova'],
    [3, 'Você tem 3 mensagens novas'],
  ])('"voicemail.update" with %i sets the counter and raises "%s"', (count, body) => {
    builtinHubHandlers().voicemailUpdate({ new_messages: count });
    expect(useSessionStore.getState().voicemailUnread).toBe(count);
    expect(toast).toHaveBeenCalledWith({ title: 'Correio de Voz', body, type: 'voicemail' });
  });

  it.each([
    [{ new_messages: 0 }, 0],
    [{}, 5],
    [{ new_messages: '2' }, 5],
  ])('"voicemail.update" %j leaves the counter at %i without a toast', (data, unread) => {
    builtinHubHandlers().voicemailUpdate(data);
    expect(useSessionStore.getState().voicemailUnread).toBe(unread);
    expect(toast).not.toHaveBeenCalled();
  });
});
