import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../../../session/records/chat';
import { useSessionStore } from '../../../session/sessionStore';
import { useStarsVersionStore } from '../../state/chatEvents';

const api = vi.hoisted(() => ({ chatStarred: vi.fn(), chatUnstarMessage: vi.fn() }));
vi.mock('../../../auth/portalApi', () => ({ portalApi: api }));
const hub = vi.hoisted(() => {
  const handlers = new Map<string, Set<(e: { data?: unknown }) => void>>();
  return {
    handlers,
    value: {
      connected: true,
      on: (name: string, fn: (e: { data?: unknown }) => void) => {
        if (!handlers.has(name)) handlers.set(name, new Set());
        handlers.get(name)!.add(fn);
      },
      off: (name: string, fn: (e: { data?: unknown }) => void) => handlers.get(name)?.delete(fn),
    },
    emit: (name: string, data: unknown) => handlers.get(name)?.forEach((fn) => fn({ data })),
  };
});
vi.mock('../../../realtime/CoordinationProvider', () => ({ useCoordination: () => hub.value }));
const flash = vi.hoisted(() => vi.fn());
vi.mock('../../../core/ui/flash', () => ({ showFlash: flash }));

const { useStarredMessages } = await import('./useStarredMessages');

const msg = (id: number): ChatMessage =>
  ({
    id,
    conversation_id: 7,
    content: `m${id}`,
    created_at: '2026-01-01T00:00:00Z',
    starred: true,
  }) as ChatMessage;
const page = (...ids: number[]) => ({ data: ids.map((id) => ({ message: msg(id) })) });
const ids = (r: { current: { items: { message: ChatMessage }[] } }) =>
  r.current.items.map((e) => e.message.id);
const range = (from: number, n: number) => Array.from({ length: n }, (_, i) => from - i);

function deferred() {
  let resolve: (v: unknown) => void = () => undefined;
  let reject: (e: unknown) => void = () => undefined;
  const promise = new Promise((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

beforeEach(() => {
  api.chatStarred.mockReset();
  api.chatUnstarMessage.mockReset();
  flash.mockReset();
  hub.handlers.clear();
});

describe('useStarredMessages', () => {
  it('asks nothing and listens to nothing while stars are off', () => {
    const hook = renderHook(() => useStarredMessages(7, false));
    expect(hook.result.current).toMatchObject({ items: [], loading: false, hasMore: false });
    expect(api.chatStarred).not.toHaveBeenCalled();
    expect(hub.handlers.size).toBe(0);
  });

  it('keeps only the latest answer when a reload overtakes a further page', async () => {
    api.chatStarred.mockResolvedValueOnce(page(...range(100, 50)));
    const hook = renderHook(() => useStarredMessages(7, true));
    await waitFor(() => expect(hook.result.current.hasMore).toBe(true));
    expect(api.chatStarred).toHaveBeenLastCalledWith(7, null, 50);

    const more = deferred();
    const reload = deferred();
    api.chatStarred.mockReturnValueOnce(more.promise).mockReturnValueOnce(reload.promise);
    act(() => hook.result.current.loadMore());
    expect(api.chatStarred).toHaveBeenLastCalledWith(7, '51', 50);
    act(() => hub.emit('chat.message_starred', { conversation_id: 7, message_id: 200 }));
    await act(async () => reload.resolve(page(200, 100)));
    await act(async () => more.resolve(page(50, 49)));
    expect(ids(hook.result)).toEqual([200, 100]);
    expect(hook.result.current.hasMore).toBe(false);

    act(() => hub.emit('chat.message_starred', { conversation_id: 8 }));
    expect(api.chatStarred).toHaveBeenCalledTimes(3);
  });

  it('adds a further page without repeats and ends when a page is short', async () => {
    api.chatStarred.mockResolvedValueOnce(page(...range(100, 50)));
    const hook = renderHook(() => useStarredMessages(7, true));
    await waitFor(() => expect(hook.result.current.items).toHaveLength(50));
    api.chatStarred.mockResolvedValueOnce(page(51, 50, 49));
    await act(async () => hook.result.current.loadMore());
    expect(ids(hook.result).slice(-3)).toEqual([51, 50, 49]);
    expect(hook.result.current.items).toHaveLength(52);
    expect(hook.result.current.hasMore).toBe(false);
  });

  it('drops a message the hub reports deleted, without a request', async () => {
    api.chatStarred.mockResolvedValueOnce(page(3, 2, 1));
    const hook = renderHook(() => useStarredMessages(7, true));
    await waitFor(() => expect(hook.result.current.items).toHaveLength(3));
    act(() => hub.emit('chat.message_deleted', { conversation_id: 7, message_id: '2' }));
    act(() => hub.emit('chat.message_deleted', { conversation_id: 7 }));
    expect(ids(hook.result)).toEqual([3, 1]);
    expect(api.chatStarred).toHaveBeenCalledTimes(1);
  });

  it('an unstar the server refuses puts the entry and the bubble star back, with the flash', async () => {
    useSessionStore.setState({ chatMessages: { 7: [msg(3), msg(2)] } });
    api.chatStarred.mockResolvedValueOnce(page(3, 2));
    const hook = renderHook(() => useStarredMessages(7, true));
    await waitFor(() => expect(hook.result.current.items).toHaveLength(2));
    const refused = deferred();
    api.chatUnstarMessage.mockReturnValueOnce(refused.promise);
    act(() => hook.result.current.unstar(2));
    expect(ids(hook.result)).toEqual([3]);
    expect(useSessionStore.getState().chatMessages[7].find((m) => m.id === 2)?.starred).toBe(false);
    await act(async () => refused.reject({ body: { error: { code: 'MESSAGE_NOT_FOUND' } } }));
    expect(ids(hook.result)).toEqual([3, 2]);
    expect(useSessionStore.getState().chatMessages[7].find((m) => m.id === 2)?.starred).toBe(true);
    expect(flash).toHaveBeenCalledWith('Esta mensagem não está mais disponível', 'error');

    const version = useStarsVersionStore.getState().version;
    api.chatUnstarMessage.mockResolvedValueOnce({ data: null });
    api.chatStarred.mockResolvedValueOnce(page(3));
    await act(async () => hook.result.current.unstar(2));
    expect(useStarsVersionStore.getState().version).toBe(version + 1);
    await waitFor(() => expect(ids(hook.result)).toEqual([3]));
  });
});
