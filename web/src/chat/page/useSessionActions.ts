// What an agent does with the customer session in front of them: transfer, close (with or without a
// reason), reopen, tags and internal notes. The chat page owns these and hands them down.
import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { portalApi } from '../../auth/portalApi';
import { showFlash } from '../../core/ui/flash';
import { isAppWindowActive, showToastWindow } from '../../phone/toast/toastWindows';
import type { ChatConversation, ChatSession, ChatTag } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { isExternalConversation } from '../model/channels';
import { canManageSession } from '../model/locks';
import { loadConversations } from './loadConversations';
import type { TransferBody, TransferTargets } from './sessionForms';
import { refusalText } from '../../core/format/serverText';

export interface SessionNote {
  id: number;
  note: string;
  author_name?: string | null;
  created_at: string;
}

export interface SessionActionsInput {
  open: ChatConversation | null;
  currentSessionId: number | null;
  setSessions: Dispatch<SetStateAction<ChatSession[]>>;
  setViewedSessionId(id: number | null): void;
}

/**
 * A toast window when the user is elsewhere; the toast never opens while the window is active, so the same
 * text is flashed there too, or the failure would show as nothing but a form left open.
 */
export function reportSessionFailure(title: string, body: string): void {
  void showToastWindow({ title, body, type: 'chat' });
  if (isAppWindowActive()) showFlash(body, 'error');
}

function setClosedFlag(id: number, closed: boolean): void {
  const store = useSessionStore.getState();
  useSessionStore.setState({
    chatConversations: store.chatConversations.map((c) => (c.id === id ? { ...c, is_closed: closed } : c)),
  });
}

/** The plain close, shared by the view, the details panel and the list: closed only when the server says so. */
export async function closeConversationPlain(id: number): Promise<boolean> {
  try {
    const answer = await portalApi.chatCloseConversation(id);
    if (answer?.success !== true) {
      console.error('Failed to close conversation:', answer?.error);
      return false;
    }
    setClosedFlag(id, true);
    return true;
  } catch (error) {
    console.error('Failed to close conversation:', error);
    return false;
  }
}

/**
 * The list's "Encerrar": a session the user may manage asks for a reason first; anything else (in the bot,
 * the queue, with another agent) is closed plainly. Only the open conversation's session record is known.
 */
export function listCloseRoute(
  conversations: readonly ChatConversation[],
  id: number,
  open: { id: number; session: ChatSession | null } | null,
  myAgentNumber: string | null | undefined,
): 'ask-reason' | 'plain' {
  const found = conversations.find((c) => c.id === id);
  if (!found) return 'plain';
  const session = open && open.id === id ? open.session : null;
  return canManageSession(found, session, myAgentNumber) ? 'ask-reason' : 'plain';
}

export function useSessionActions({
  open,
  currentSessionId,
  setSessions,
  setViewedSessionId,
}: SessionActionsInput) {
  const [closing, setClosing] = useState(false);
  const [reopening, setReopening] = useState(false);
  const [notes, setNotes] = useState<SessionNote[]>([]);
  const [loadingNotes, setLoadingNotes] = useState(false);
  const openId = open?.id ?? null;
  const external = open ? isExternalConversation(open) : false;
  const current = useRef({ openId, sessionId: currentSessionId });
  current.current = { openId, sessionId: currentSessionId };

  const onLoadTransferTargets = useCallback(async (): Promise<TransferTargets | null> => {
    try {
      const answer = await portalApi.chatQueueTargets(openId);
      return (answer?.data as TransferTargets | undefined) ?? null;
    } catch (error) {
      console.error('Failed to load transfer targets:', error);
      return null;
    }
  }, [openId]);

  const onTransfer = useCallback(async (body: TransferBody): Promise<boolean> => {
    const { openId: id, sessionId } = current.current;
    if (id == null || sessionId == null) return false;
    const fallback = 'Não foi possível transferir';
    try {
      const answer = await portalApi.chatSessionTransfer(sessionId, body);
      if (answer?.success !== true) {
        reportSessionFailure('Transferência', refusalText(answer, 'chat_transfer') || fallback);
        return false;
      }
      await loadConversations(true);
      // The session left the agent: it goes from the list at once, even if the reload still names it.
      const store = useSessionStore.getState();
      useSessionStore.setState({
        chatConversations: store.chatConversations.filter((c) => c.id !== id),
        ...(store.activeConversationId === id ? { activeConversationId: null } : {}),
      });
      return true;
    } catch (error) {
      reportSessionFailure('Transferência', refusalText(error, 'chat_transfer') || fallback);
      return false;
    }
  }, []);

  const onCloseSession = useCallback(async (reason: string, note: string): Promise<boolean> => {
    const { openId: id, sessionId } = current.current;
    if (id == null || sessionId == null) return false;
    const fallback = 'Não foi possível encerrar';
    setClosing(true);
    try {
      const answer = await portalApi.chatSessionClose(sessionId, reason, note);
      if (answer?.success !== true) {
        reportSessionFailure('Encerrar', refusalText(answer, 'chat_close') || fallback);
        return false;
      }
      setClosedFlag(id, true);
      return true;
    } catch (error) {
      reportSessionFailure('Encerrar', refusalText(error, 'chat_close') || fallback);
      return false;
    } finally {
      setClosing(false);
    }
  }, []);

  const onCloseConversation = useCallback(async (id: number): Promise<void> => {
    setClosing(true);
    try {
      await closeConversationPlain(id);
    } finally {
      setClosing(false);
    }
  }, []);

  const onReopenConversation = useCallback(async (): Promise<void> => {
    const id = current.current.openId;
    if (id == null) return;
    setReopening(true);
    try {
      const answer = await portalApi.chatReopenConversation(id);
      const fresh = answer?.data as ChatSession | undefined;
      if (fresh && typeof fresh.id === 'number' && current.current.openId === id) {
        setSessions((list) => (list.some((s) => s.id === fresh.id) ? list : [fresh, ...list]));
        setViewedSessionId(null);
      }
      setClosedFlag(id, false);
    } catch (error) {
      console.error('Failed to reopen conversation:', error);
    } finally {
      setReopening(false);
    }
  }, [setSessions, setViewedSessionId]);

  const onSetTags = useCallback(
    async (tagIds: number[]): Promise<void> => {
      const sessionId = current.current.sessionId;
      if (current.current.openId == null || sessionId == null) return;
      try {
        const answer = await portalApi.chatSetSessionTags(sessionId, tagIds);
        // An answer without a list says nothing of the tags now: the shown ones stay.
        if (!Array.isArray(answer?.data)) return;
        const tags = answer.data as ChatTag[];
        setSessions((list) => list.map((s) => (s.id === sessionId ? { ...s, tags } : s)));
      } catch (error) {
        console.error('Failed to set tags:', error);
      }
    },
    [setSessions],
  );

  // Notes follow the current session; an answer for a session that is no longer current is dropped.
  useEffect(() => {
    setNotes([]);
    if (!external || currentSessionId == null) {
      setLoadingNotes(false);
      return undefined;
    }
    let alive = true;
    setLoadingNotes(true);
    portalApi
      .chatSessionNotes(currentSessionId)
      .then((answer) => {
        if (alive && Array.isArray(answer?.data)) setNotes(answer.data as SessionNote[]);
      })
      .catch(() => undefined)
      .finally(() => {
        if (alive) setLoadingNotes(false);
      });
    return () => {
      alive = false;
    };
  }, [external, currentSessionId]);

  const onAddNote = useCallback(async (text: string): Promise<boolean> => {
    const sessionId = current.current.sessionId;
    if (current.current.openId == null || sessionId == null) return false;
    try {
      const answer = await portalApi.chatAddSessionNote(sessionId, text);
      const note = answer?.data as SessionNote | undefined;
      if (note && current.current.sessionId === sessionId) setNotes((list) => [...list, note]);
      return true;
    } catch (error) {
      console.error('Failed to add note:', error);
      return false;
    }
  }, []);

  return {
    closing,
    reopening,
    notes,
    loadingNotes,
    onLoadTransferTargets,
    onTransfer,
    onCloseSession,
    onCloseConversation,
    onReopenConversation,
    onSetTags,
    onAddNote,
  };
}
