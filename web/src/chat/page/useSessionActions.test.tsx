import { act, renderHook, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatConversation, ChatSession } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { useFlashStore } from '../../core/ui/flash';
import { HttpError } from '../../session/apiClient';

const api = vi.hoisted(() => ({
  chatCloseConversation: vi.fn(),
  chatSessionTransfer: vi.fn(),
  chatSessionClose: vi.fn(),
  chatSetSessionTags: vi.fn(),
  chatSessionNotes: vi.fn(),
  chatAddSessionNote: vi.fn(),
  chatReopenConversation: vi.fn(),
  chatQueueTargets: vi.fn(),
  chatConversations: vi.fn(),
}));
const toast = vi.hoisted(() => vi.fn());
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));
vi.mock('../../phone/toast/toastWindows', () => ({
  showToastWindow: toast,
  focusMainWindow: vi.fn(),
  isAppWindowActive: () => true,
}));

const { listCloseRoute, useSessionActions } = await import('./useSessionActions');

const refused = (status: number, message: string) =>
  new HttpError({
    message: `HTTP ${status}`,
    status,
    body: { success: false, data: null, error: { code: 'X', message } },
    requestSent: true,
    method: 'POST',
    url: '/x',
  });

const wa = (id: number, extra: Partial<ChatConversation> = {}): ChatConversation => ({
  id,
  type: 'direct',
  name: `c${id}`,
  channel_type: 'whatsapp',
  ...extra,
});
const session = (id: number, extra: Partial<ChatSession> = {}): ChatSession => ({
  id,
  conversation_id: 1,
  status: 'assigned',
  agent_number: '2001',
  created_at: '2026-01-01T10:00:00Z',
  ...extra,
});

function setup(initial: ChatSession[] = [session(10, { tags: [{ id: 1, name: 'Dúvida' }] })]) {
  return renderHook(
    ({ sessionId }: { sessionId: number | null }) => {
      const [sessions, setSessions] = useState<ChatSession[]>(initial);
      const [viewed, setViewed] = useState<number | null>(null);
      const open = useSessionStore((s) => s.chatConversations.find((c) => c.id === 1) ?? null);
      const actions = useSessionActions({
        open,
        currentSessionId: sessionId,
        setSessions,
        setViewedSessionId: setViewed,
      });
      return { actions, sessions, viewed };
    },
    { initialProps: { sessionId: 10 as number | null } },
  );
}

const closedFlag = () => useSessionStore.getState().chatConversations.find((c) => c.id === 1)?.is_closed;

beforeEach(() => {
  for (const fn of Object.values(api)) fn.mockReset();
  toast.mockReset();
  api.chatSessionNotes.mockResolvedValue({ success: true, data: [] });
  useFlashStore.setState({ items: [] });
  useSessionStore.setState({ chatConversations: [wa(1), wa(2)], activeConversationId: 1 });
});

describe('plain close', () => {
  it.each([
    [
      'a refusal in the envelope',
      () => api.chatCloseConversation.mockResolvedValue({ success: false }),
      false,
    ],
    ['a failed request', () => api.chatCloseConversation.mockRejectedValue(refused(403, 'não')), false],
    [
      'a confirmed close',
      () => api.chatCloseConversation.mockResolvedValue({ success: true, data: {} }),
      true,
    ],
  ])('%s', async (_name, arrange, closed) => {
    arrange();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { result } = setup();
    await act(() => result.current.actions.onCloseConversation(1));
    expect(Boolean(closedFlag())).toBe(closed);
    expect(result.current.actions.closing).toBe(false);
    if (!closed) expect(error.mock.calls[0][0]).toBe('Failed to close conversation:');
    error.mockRestore();
  });
});

describe('transfer and close with a reason', () => {
  it('a refused transfer gives false with the toast and the same text flashed in the error tone', async () => {
    api.chatSessionTransfer.mockRejectedValue(refused(409, 'Fila cheia'));
    const { result } = setup();
    let ok: boolean | undefined;
    await act(async () => {
      ok = await result.current.actions.onTransfer({ target_queue_id: 2 });
    });
    expect(ok).toBe(false);
    expect(toast).toHaveBeenCalledWith({ title: 'Transferência', body: 'Fila cheia', type: 'chat' });
    expect(useFlashStore.getState().items.map((f) => [f.text, f.tone])).toEqual([['Fila cheia', 'error']]);
    expect(useSessionStore.getState().activeConversationId).toBe(1);
  });

  it('an accepted transfer drops the conversation even when the reload still lists it', async () => {
    api.chatSessionTransfer.mockResolvedValue({ success: true, data: {} });
    api.chatConversations.mockResolvedValue({ success: true, data: [wa(1), wa(2)] });
    const { result } = setup();
    await act(() => result.current.actions.onTransfer({ target_agent_number: '2003' }));
    expect(api.chatSessionTransfer).toHaveBeenCalledWith(10, { target_agent_number: '2003' });
    expect(useSessionStore.getState().chatConversations.map((c) => c.id)).toEqual([2]);
    expect(useSessionStore.getState().activeConversationId).toBeNull();
  });

  it('a close with a reason refused in the envelope keeps the conversation open', async () => {
    api.chatSessionClose.mockResolvedValue({ success: false, error: { message: 'Já encerrado' } });
    const { result } = setup();
    let ok: boolean | undefined;
    await act(async () => {
      ok = await result.current.actions.onCloseSession('spam', '');
    });
    expect(ok).toBe(false);
    expect(closedFlag()).toBeFalsy();
    expect(toast).toHaveBeenCalledWith({ title: 'Encerrar', body: 'Já encerrado', type: 'chat' });
  });
});

describe('tags, notes and reopen', () => {
  it('an answer without a tag list keeps the shown tags; one with a list replaces them', async () => {
    const { result } = setup();
    api.chatSetSessionTags.mockResolvedValueOnce({ success: true });
    await act(() => result.current.actions.onSetTags([1, 2]));
    expect(result.current.sessions[0].tags).toEqual([{ id: 1, name: 'Dúvida' }]);
    api.chatSetSessionTags.mockResolvedValueOnce({ success: true, data: [{ id: 2, name: 'Venda' }] });
    await act(() => result.current.actions.onSetTags([2]));
    expect(result.current.sessions[0].tags).toEqual([{ id: 2, name: 'Venda' }]);
  });

  it('notes of a session that is no longer current are dropped', async () => {
    let answerOld: (v: unknown) => void = () => undefined;
    api.chatSessionNotes.mockImplementation((id: number) =>
      id === 10
        ? new Promise((resolve) => (answerOld = resolve))
        : Promise.resolve({ data: [{ id: 2, note: 'nova', created_at: '2026-01-01T10:00:00Z' }] }),
    );
    const { result, rerender } = setup();
    rerender({ sessionId: 11 });
    await waitFor(() => expect(result.current.actions.notes.map((n) => n.note)).toEqual(['nova']));
    await act(async () =>
      answerOld({ data: [{ id: 1, note: 'velha', created_at: '2026-01-01T09:00:00Z' }] }),
    );
    expect(result.current.actions.notes.map((n) => n.note)).toEqual(['nova']);
  });

  it('reopening puts the new session first exactly once and opens the conversation', async () => {
    useSessionStore.setState({ chatConversations: [wa(1, { is_closed: true })] });
    const fresh = session(20);
    api.chatReopenConversation.mockResolvedValue({ success: true, data: fresh });
    const { result } = setup([fresh, session(10, { status: 'closed' })]);
    await act(() => result.current.actions.onReopenConversation());
    expect(result.current.sessions.map((s) => s.id)).toEqual([20, 10]);
    expect(closedFlag()).toBe(false);
  });
});

describe('"Encerrar" in the list', () => {
  const list = [
    wa(1, { session: { id: 10, status: 'assigned', agent_number: '2001' } }),
    wa(2, { session: { id: 20, status: 'waiting' } }),
    wa(3, { session: { id: 30, status: 'assigned', agent_number: '2003' } }),
  ];
  it.each([
    ['assigned to the user', 1, null, 'ask-reason'],
    ['waiting in the queue', 2, null, 'plain'],
    ['with another agent', 3, null, 'plain'],
    ['unknown', 9, null, 'plain'],
    ['open, its loaded session wins over the summary', 1, session(11, { status: 'closed' }), 'plain'],
  ] as const)('%s', (_name, id, openSession, route) => {
    const open = openSession ? { id: 1, session: openSession } : null;
    expect(listCloseRoute(list, id, open, '2001')).toBe(route);
  });
});
