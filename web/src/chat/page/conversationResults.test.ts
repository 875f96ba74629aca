import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatConversation } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';

const api = vi.hoisted(() => ({ chatConversations: vi.fn() }));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));

const { takeOutboundResult } = await import('./conversationResults');

const wa = (id: number): ChatConversation => ({
  id,
  type: 'direct',
  name: `c${id}`,
  channel_type: 'whatsapp',
});

beforeEach(() => {
  api.chatConversations.mockReset();
  useSessionStore.setState({ chatConversations: [wa(1)], chatMessages: {} });
});

describe('outbound results', () => {
  it.each([
    ['the reload lacks it: put at the head', () => Promise.resolve({ success: true, data: [wa(1)] }), [7, 1]],
    [
      'the reload has it: left as listed',
      () => Promise.resolve({ success: true, data: [wa(1), wa(7)] }),
      [1, 7],
    ],
    ['the reload failed: put before the stored list', () => Promise.reject(new Error('offline')), [7, 1]],
  ])('%s', async (_name, answer, ids) => {
    api.chatConversations.mockImplementation(answer);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await takeOutboundResult({ conversation: wa(7) })).toBe(7);
    expect(useSessionStore.getState().chatConversations.map((c) => c.id)).toEqual(ids);
    error.mockRestore();
  });

  it('without a conversation the message names the one to open', async () => {
    api.chatConversations.mockResolvedValue({ success: true, data: [wa(1)] });
    const message = { id: 50, conversation_id: 1, content: 'oi', message_type: 'template', created_at: '' };
    expect(await takeOutboundResult({ message })).toBe(1);
    expect(await takeOutboundResult({})).toBeNull();
  });
});
