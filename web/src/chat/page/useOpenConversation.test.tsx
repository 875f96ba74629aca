import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatConversation, ChatMessage } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { useFlashStore } from '../../core/ui/flash';
import { HttpError } from '../../session/apiClient';

const httpError = (status: number, body: unknown = null) =>
  new HttpError({ message: `HTTP ${status}`, status, body, requestSent: true, method: 'GET', url: '/x' });

const api = vi.hoisted(() => ({
  chatMessages: vi.fn(),
  chatMarkRead: vi.fn(),
  chatConversationSessions: vi.fn(),
  chatSendMessage: vi.fn(),
  chatCapabilities: vi.fn(),
  chatConversations: vi.fn(),
}));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));
vi.mock('../../phone/toast/toastWindows', () => ({
  showToastWindow: vi.fn(),
  focusMainWindow: vi.fn(),
  isAppWindowActive: () => true,
}));

const { useOpenConversation, OLDER_PAGE_SIZE } = await import('./useOpenConversation');
const { MESSAGES_PAGE_SIZE } = await import('../model/ordering');
const { useChatCapabilitiesStore } = await import('./capabilitiesStore');

const msg = (id: number, conversationId = 1): ChatMessage => ({
  id,
  conversation_id: conversationId,
  content: `m${id}`,
  message_type: 'text',
  created_at: new Date(Date.UTC(2026, 0, 1) + id * 1000).toISOString(),
});
/** Ids from `to` down to `from`, newest first, as the server pages them. */
const range = (from: number, to: number, conversationId = 1) => {
  const out: ChatMessage[] = [];
  for (let id = to; id >= from; id -= 1) out.push(msg(id, conversationId));
  return out;
};
const conv = (id: number): ChatConversation => ({
  id,
  type: 'direct',
  name: `c${id}`,
  channel_type: 'internal',
});

/** The server: conversation 1 holds ids 1..1000, conversation 2 ids 5001..5010. */
function serve(delayFor?: (before: string | null | undefined) => Promise<void>) {
  api.chatMessages.mockImplementation(
    async (id: number, before: string | null | undefined, limit: number) => {
      if (delayFor) await delayFor(before);
      const all = id === 1 ? range(1, 1000) : range(5001, 5010, 2);
      const below = before ? all.filter((m) => m.id < Number(before)) : all;
      return { success: true, data: below.slice(0, limit) };
    },
  );
}

function open(id: number) {
  act(() => useSessionStore.getState().setActiveConversation(id));
}

beforeEach(() => {
  for (const fn of Object.values(api)) fn.mockReset();
  api.chatMarkRead.mockResolvedValue({ success: true });
  useFlashStore.setState({ items: [] });
  useSessionStore.setState({
    chatConversations: [conv(1), conv(2)],
    chatMessages: {},
    activeConversationId: null,
    sipExtension: '1001',
  });
});

function mount() {
  return renderHook(() => {
    const id = useSessionStore((s) => s.activeConversationId);
    const conversation = useSessionStore((s) => s.chatConversations.find((c) => c.id === id) ?? null);
    return useOpenConversation(conversation);
  });
}

describe('older pages', () => {
  it('an answer for the conversation left behind is dropped; the next one pages on its own', async () => {
    let release: () => void = () => undefined;
    serve((before) => (before ? new Promise((r) => (release = r)) : Promise.resolve()));
    const hook = mount();
    open(1);
    await waitFor(() => expect(hook.result.current.paging.hasMore).toBe(true));
    let outcome: Promise<string> = Promise.resolve('');
    act(() => {
      outcome = hook.result.current.loadOlder(1);
    });
    open(2);
    await waitFor(() => expect(useSessionStore.getState().chatMessages[2]).toHaveLength(10));
    release();
    expect(await outcome).toBe('failed');
    expect(useSessionStore.getState().chatMessages[1]).toHaveLength(MESSAGES_PAGE_SIZE);
    expect(hook.result.current.paging).toEqual({ convId: 2, hasMore: false, loading: false });
  });

  it('leaving a conversation cuts its cache back to the newest page', async () => {
    serve();
    const hook = mount();
    open(1);
    await waitFor(() => expect(hook.result.current.paging.hasMore).toBe(true));
    await act(async () => {
      expect(await hook.result.current.loadOlder(1)).toBe('more');
    });
    expect(useSessionStore.getState().chatMessages[1]).toHaveLength(MESSAGES_PAGE_SIZE + OLDER_PAGE_SIZE);
    open(2);
    const kept = useSessionStore.getState().chatMessages[1];
    expect(kept.map((m) => m.id)).toEqual(
      range(951, 1000)
        .reverse()
        .map((m) => m.id),
    );
  });
});

describe('jumps', () => {
  it.each([
    ['300 back: three older pages, then found', 700, 'found', 3, null],
    ['700 back: five pages, then too old', 200, 'old', 5, 'Mensagem antiga demais para abrir daqui'],
    [
      'newer than the oldest loaded but absent: gone, no request',
      990.5,
      'gone',
      0,
      'Esta mensagem não está mais disponível',
    ],
  ])('%s', async (_name, target, outcome, pages, flash) => {
    serve();
    const hook = mount();
    open(1);
    await waitFor(() => expect(hook.result.current.paging.hasMore).toBe(true));
    api.chatMessages.mockClear();
    let result: string | null = null;
    await act(async () => {
      result = await hook.result.current.jumpToMessage(target);
    });
    expect(result).toBe(outcome);
    expect(api.chatMessages).toHaveBeenCalledTimes(pages);
    expect(useFlashStore.getState().items.map((i) => i.text)).toEqual(flash ? [flash] : []);
    if (outcome === 'found') expect(hook.result.current.jump?.id).toBe(target);
  });

  it('a failed page ends the jump with the error flash', async () => {
    serve();
    const hook = mount();
    open(1);
    await waitFor(() => expect(hook.result.current.paging.hasMore).toBe(true));
    api.chatMessages.mockRejectedValue(new Error('offline'));
    await act(async () => {
      expect(await hook.result.current.jumpToMessage(10)).toBe('failed');
    });
    expect(useFlashStore.getState().items.map((i) => [i.text, i.tone])).toEqual([
      ['Não foi possível abrir a mensagem agora', 'error'],
    ]);
  });
});

describe('sending text', () => {
  it.each([
    [
      'an answer without the stored message',
      () => api.chatSendMessage.mockResolvedValue({ success: true }),
      false,
    ],
    [
      'a refusal outside the window',
      () =>
        api.chatSendMessage.mockRejectedValue(
          httpError(422, { success: false, error: { code: 'WINDOW_EXPIRED', message: 'fora' } }),
        ),
      true,
    ],
  ])('%s removes the pending copy and answers false', async (_n, arrange, expired) => {
    serve();
    arrange();
    const hook = mount();
    open(1);
    await waitFor(() => expect(useSessionStore.getState().chatMessages[1]).toHaveLength(50));
    let sent: boolean | null = null;
    await act(async () => {
      sent = await hook.result.current.sendText('olá');
    });
    expect(sent).toBe(false);
    expect(useSessionStore.getState().chatMessages[1].some((m) => m.id <= 0)).toBe(false);
    expect(hook.result.current.serverExpired).toBe(expired);
  });
});

describe('capabilities', () => {
  it('one request at a time; a 404 turns everything off; another failure keeps what was there', async () => {
    let answer: (value: unknown) => void = () => undefined;
    api.chatCapabilities.mockReturnValue(new Promise((r) => (answer = r)));
    const first = useChatCapabilitiesStore.getState().load();
    const second = useChatCapabilitiesStore.getState().load();
    expect(second).toBe(first);
    answer({ success: true, data: { reactions: true, pins: 'true', limits: { pins_per_conversation: 0 } } });
    await first;
    expect(useChatCapabilitiesStore.getState()).toMatchObject({
      caps: { reactions: true, pins: false },
      pinsPerConversation: 3,
    });
    api.chatCapabilities.mockRejectedValue(httpError(500));
    await useChatCapabilitiesStore.getState().load();
    expect(useChatCapabilitiesStore.getState().caps.reactions).toBe(true);
    api.chatCapabilities.mockRejectedValue(httpError(404));
    await useChatCapabilitiesStore.getState().load();
    expect(useChatCapabilitiesStore.getState().caps.reactions).toBe(false);
    expect(api.chatCapabilities).toHaveBeenCalledTimes(3);
  });
});
