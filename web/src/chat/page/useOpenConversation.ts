// The open conversation's loop: its newest page, older pages on demand, jumps to a message, read marks,
// sessions of a customer conversation, and sending text and files.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { portalApi } from '../../auth/portalApi';
import { showFlash } from '../../core/ui/flash';
import { whenIdle } from '../../core/whenIdle';
import type { ChatConversation, ChatMessage, ChatSession, ReplyPreview } from '../../session/records/chat';
import { readChatMessage, readChatMessages } from '../../session/records/chatShapes';
import { useSessionStore } from '../../session/sessionStore';
import { isExternalConversation, isOwnMessage } from '../model/channels';
import { apiErrorInfo } from '../model/errors';
import {
  MESSAGES_PAGE_SIZE,
  mergeLatestPage,
  mergeOlderPage,
  oldestServerId,
  trimToLatest,
} from '../model/ordering';
import { isThreadStart, messagesOfSession, sessionOfMessage } from '../model/sessions';
import { reconcileSentMessage } from '../state/chatEvents';

export const OLDER_PAGE_SIZE = 100;
export const MAX_JUMP_PAGES = 5;

export type OlderOutcome = 'more' | 'end' | 'failed';
export type JumpOutcome = 'found' | 'old' | 'gone' | 'failed' | 'moved';

export interface OlderPagingState {
  convId: number;
  hasMore: boolean;
  loading: boolean;
}

export interface JumpRequest {
  id: number;
  nonce: number;
}

export interface ThreadStart {
  kind: 'conversation' | 'session';
  previousSessionId: number | null;
}

export const JUMP_FLASH: Record<'old' | 'gone' | 'failed', [string, 'info' | 'error']> = {
  failed: ['Não foi possível abrir a mensagem agora', 'error'],
  gone: ['Esta mensagem não está mais disponível', 'info'],
  old: ['Mensagem antiga demais para abrir daqui', 'info'],
};

const EMPTY: ChatMessage[] = [];
const NO_PAGING: OlderPagingState = { convId: 0, hasMore: false, loading: false };
// One empty list, so that setting it again changes nothing and renders nothing.
const NO_SESSIONS: ChatSession[] = [];

function pageOf(answer: { data?: unknown } | undefined): ChatMessage[] | null {
  return readChatMessages(answer?.data);
}

function cacheOf(id: number): ChatMessage[] {
  return useSessionStore.getState().chatMessages[id] ?? EMPTY;
}

export function useOpenConversation(conversation: ChatConversation | null) {
  const activeId = useSessionStore((s) => s.activeConversationId);
  const cached = useSessionStore((s) => (activeId != null ? s.chatMessages[activeId] : undefined)) ?? EMPTY;
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const openId = conversation?.id ?? null;
  const external = conversation ? isExternalConversation(conversation) : false;

  // Which conversation was opened last, and whether its thread waits for its newest page: decided while the
  // page renders for the open itself (an effect's decision would render the whole page again before it paints).
  const [loading, setLoading] = useState<[number | null, boolean]>([null, false]);
  if (loading[0] !== activeId) setLoading([activeId, activeId != null && cacheOf(activeId).length === 0]);
  // The conversation whose newest page could not be had (no answer, or one that cannot be read), and a
  // count that asks for it again.
  const [failedId, setFailedId] = useState<number | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [uploading, setUploading] = useState(false);
  const [serverExpired, setServerExpired] = useState<Record<number, true>>({});
  const [sessions, setSessions] = useState<ChatSession[]>(NO_SESSIONS);
  const [viewedSessionId, setViewedSessionId] = useState<number | null>(null);
  const [jump, setJump] = useState<JumpRequest | null>(null);
  const pagingRef = useRef<OlderPagingState>(NO_PAGING);
  const [paging, setPagingState] = useState<OlderPagingState>(NO_PAGING);
  const olderRef = useRef<Promise<OlderOutcome> | null>(null);
  const beforePrependRef = useRef<(() => void) | null>(null);
  const lastSessionRef = useRef<number | null>(null);
  const activeRef = useRef<number | null>(activeId);
  activeRef.current = activeId;

  const setPaging = useCallback((next: OlderPagingState) => {
    pagingRef.current = next;
    setPagingState(next);
  }, []);

  const storeLatest = useCallback((id: number, page: ChatMessage[]) => {
    const ascending = page.slice().reverse();
    const complete = ascending.length < MESSAGES_PAGE_SIZE;
    useSessionStore.getState().setChatMessages(id, mergeLatestPage(cacheOf(id), ascending, complete));
    return complete;
  }, []);

  // The newest page asked for by the click that opens its conversation, before the page renders the open:
  // the server is then at work on it meanwhile, and has it before the requests the open's own parts make.
  // Only for a thread with nothing to show yet: one that shows its kept page at once would otherwise take
  // the answer in before that is painted.
  const earlyRef = useRef<{ id: number; request: ReturnType<typeof portalApi.chatMessages> } | null>(null);
  const openEarly = useCallback((id: number) => {
    if (id === activeRef.current || cacheOf(id).length > 0) return;
    const request = portalApi.chatMessages(id, null, MESSAGES_PAGE_SIZE);
    // Its failure is reported by the open that takes it.
    request.catch(() => undefined);
    earlyRef.current = { id, request };
  }, []);

  // Opening: the newest page and the read mark; leaving: the cache cut back to the newest page.
  useEffect(() => {
    if (activeId == null) return undefined;
    const id = activeId;
    olderRef.current = null;
    let alive = true;
    const early = earlyRef.current;
    earlyRef.current = null;
    // In the same task as the page it waited for, so that both are drawn in one render.
    const loaded = () => setLoading((l) => (l[0] === id && l[1] ? [id, false] : l));
    const failed = (failedNow: boolean) => {
      if (alive && activeRef.current === id) setFailedId((f) => (failedNow ? id : f === id ? null : f));
    };
    (early?.id === id ? early.request : portalApi.chatMessages(id, null, MESSAGES_PAGE_SIZE))
      .then((answer) => {
        const page = pageOf(answer);
        if (page) {
          const complete = storeLatest(id, page);
          if (alive && activeRef.current === id)
            setPaging({ convId: id, hasMore: !complete, loading: false });
        } else {
          console.error('Failed to load messages: an answer that cannot be read');
        }
        failed(!page);
        loaded();
      })
      .catch((error: unknown) => {
        console.error('Failed to load messages:', error);
        failed(true);
        loaded();
      });
    return () => {
      alive = false;
      const store = useSessionStore.getState();
      const list = store.chatMessages[id];
      if (list) {
        const trimmed = trimToLatest(list, MESSAGES_PAGE_SIZE);
        if (trimmed !== list) store.setChatMessages(id, trimmed);
      }
    };
  }, [activeId, setPaging, storeLatest, attempt]);

  // "Tentar novamente" after a failed newest page: the open runs again, showing that it loads.
  const retryMessages = useCallback(() => {
    const id = activeRef.current;
    if (id == null) return;
    setFailedId(null);
    setLoading([id, cacheOf(id).length === 0]);
    setAttempt((n) => n + 1);
  }, []);

  const reloadLatest = useCallback(
    (id: number) =>
      portalApi
        .chatMessages(id, null, MESSAGES_PAGE_SIZE)
        .then((answer) => {
          const page = pageOf(answer);
          if (!page || activeRef.current !== id) return;
          setFailedId((f) => (f === id ? null : f));
          storeLatest(id, page);
          const p = pagingRef.current;
          if (p.convId === id && page.length >= MESSAGES_PAGE_SIZE && !p.hasMore)
            setPaging({ ...p, hasMore: true });
        })
        .catch((error: unknown) => console.error('Failed to reload messages:', error)),
    [setPaging, storeLatest],
  );

  // Sessions of a customer conversation follow every change of the message count, of the closed flag and of
  // the session the list names: a colleague's pick changes nothing else the page sees.
  const cachedCount = cached.length;
  const closed = Boolean(conversation?.is_closed);
  const summary = conversation?.session;
  const summaryKey = summary ? `${summary.id}:${summary.status}:${summary.agent_number ?? ''}` : '';
  useEffect(() => {
    if (openId == null || !external) {
      setSessions(NO_SESSIONS);
      return;
    }
    const id = openId;
    portalApi
      .chatConversationSessions(id)
      .then((answer) => {
        if (Array.isArray(answer?.data) && activeRef.current === id)
          setSessions(answer.data as ChatSession[]);
      })
      .catch((error: unknown) => console.error('Failed to load sessions:', error));
  }, [openId, external, cachedCount, closed, summaryKey]);

  useEffect(() => {
    setViewedSessionId(null);
    setJump(null);
    lastSessionRef.current = null;
  }, [openId]);

  const currentSessionId = useMemo(() => {
    if (!conversation) return null;
    const first = sessions[0];
    if (first && first.conversation_id === conversation.id) return first.id;
    return conversation.session?.id ?? null;
  }, [conversation, sessions]);
  const currentSession = sessions.find((s) => s.id === currentSessionId) ?? null;
  const viewedSession = sessions.find((s) => s.id === viewedSessionId) ?? null;

  // A new session (the customer came back, it was taken or reopened) brings its first messages in at once.
  useEffect(() => {
    if (openId == null || !external || currentSessionId == null) return;
    if (lastSessionRef.current !== null && lastSessionRef.current !== currentSessionId)
      void reloadLatest(openId);
    lastSessionRef.current = currentSessionId;
  }, [openId, external, currentSessionId, reloadLatest]);

  const loadOlder = useCallback(
    (id: number): Promise<OlderOutcome> => {
      if (olderRef.current) return olderRef.current;
      const p = pagingRef.current;
      const oldest = oldestServerId(cacheOf(id));
      if (p.convId !== id || !p.hasMore || oldest === null) return Promise.resolve('end');
      setPaging({ ...p, loading: true });
      const request: Promise<OlderOutcome> = portalApi
        .chatMessages(id, String(oldest), OLDER_PAGE_SIZE)
        .then((answer): OlderOutcome => {
          if (activeRef.current !== id) return 'failed';
          const page = pageOf(answer) ?? [];
          const cache = cacheOf(id);
          const merged = mergeOlderPage(cache, page.slice().reverse());
          if (merged !== cache) {
            beforePrependRef.current?.();
            useSessionStore.getState().setChatMessages(id, merged);
          }
          const hasMore = page.length >= OLDER_PAGE_SIZE;
          setPaging({ convId: id, hasMore, loading: false });
          return hasMore ? 'more' : 'end';
        })
        .catch((error: unknown): OlderOutcome => {
          console.error('Failed to load older messages:', error);
          if (pagingRef.current.convId === id) setPaging({ ...pagingRef.current, loading: false });
          return 'failed';
        })
        .finally(() => {
          if (olderRef.current === request) olderRef.current = null;
        });
      olderRef.current = request;
      return request;
    },
    [setPaging],
  );

  // Another conversation: a late older page for the previous one must change nothing.
  useEffect(() => {
    olderRef.current = null;
  }, [activeId]);

  const sessionsRef = useRef(sessions);
  sessionsRef.current = sessions;
  const currentSessionRef = useRef(currentSessionId);
  currentSessionRef.current = currentSessionId;

  const jumpToMessage = useCallback(
    async (messageId: number): Promise<JumpOutcome | null> => {
      const id = activeRef.current;
      if (id == null) return null;
      let outcome: JumpOutcome = 'old';
      const find = () => cacheOf(id).find((m) => m.id === messageId);
      let found = find();
      for (let i = 0; i < MAX_JUMP_PAGES && !found; i += 1) {
        const oldest = oldestServerId(cacheOf(id));
        if (oldest !== null && messageId > oldest) {
          outcome = 'gone';
          break;
        }
        const result = await loadOlder(id);
        found = find();
        if (found) break;
        if (result === 'end') {
          outcome = 'gone';
          break;
        }
        if (result === 'failed') {
          outcome = 'failed';
          break;
        }
      }
      if (activeRef.current !== id) return 'moved';
      if (!found) {
        const [text, tone] = JUMP_FLASH[outcome as 'old' | 'gone' | 'failed'];
        showFlash(text, tone);
        return outcome;
      }
      if (sessionsRef.current.length > 0) {
        const session = sessionOfMessage(found, sessionsRef.current);
        setViewedSessionId(session != null && session !== currentSessionRef.current ? session : null);
      }
      setJump({ id: messageId, nonce: Date.now() });
      return 'found';
    },
    [loadOlder],
  );

  const shownMessages = useMemo(() => {
    if (!conversation || !external) return cached;
    const session = viewedSession ?? currentSession;
    if (!session) return cached;
    return messagesOfSession(cached, session, session.id === currentSessionId);
  }, [cached, conversation, external, viewedSession, currentSession, currentSessionId]);

  const threadStart = useMemo((): ThreadStart | null => {
    if (openId == null || paging.convId !== openId) return null;
    const session = external ? (viewedSession ?? currentSession) : null;
    if (!isThreadStart(cached, session, paging.hasMore)) return null;
    if (!session) return { kind: 'conversation', previousSessionId: null };
    const index = sessions.findIndex((s) => s.id === session.id);
    const previous = index >= 0 ? sessions[index + 1] : undefined;
    return { kind: 'session', previousSessionId: previous?.id ?? null };
  }, [openId, paging, external, viewedSession, currentSession, cached, sessions]);

  // Read marks: the last message, when it is not the user's own, is marked read while the window is visible.
  const last = cached.length ? cached[cached.length - 1] : null;
  const readTarget = last && !isOwnMessage(last, sipExtension) ? last.id : null;
  useEffect(() => {
    if (activeId == null || readTarget == null) return undefined;
    const id = activeId;
    const mark = () => {
      if (document.visibilityState !== 'visible') return;
      portalApi.chatMarkRead(id).then(
        () => useSessionStore.getState().markChatRead(id),
        () => undefined,
      );
    };
    // Once the thread that shows it is drawn.
    const cancel = whenIdle(mark);
    document.addEventListener('visibilitychange', mark);
    return () => {
      cancel();
      document.removeEventListener('visibilitychange', mark);
    };
  }, [activeId, readTarget]);

  const sendText = useCallback(async (content: string, quoted?: ReplyPreview | null): Promise<boolean> => {
    const id = activeRef.current;
    if (id == null) return false;
    const now = Date.now();
    const pending: ChatMessage = {
      id: -now,
      conversation_id: id,
      sender_ext_number: useSessionStore.getState().sipExtension,
      sender_name: 'Eu',
      content,
      message_type: 'text',
      status: 'sent',
      created_at: new Date(now).toISOString(),
      ...(quoted ? { reply_to_id: quoted.id, reply_to: quoted } : {}),
    };
    const store = useSessionStore.getState();
    store.addChatMessage(pending);
    store.updateConversationLastMessage(id, pending);
    const removePending = () =>
      useSessionStore.getState().updateChatMessages(id, (list) => list.filter((m) => m.id !== pending.id));
    try {
      const answer = await portalApi.chatSendMessage(id, {
        content,
        ...(quoted ? { reply_to_id: quoted.id } : {}),
      });
      const stored = readChatMessage(answer?.data);
      // An answer without the stored message is no proof that it was stored: it is treated as a failure.
      if (!stored || typeof stored.id !== 'number') {
        console.error('Failed to send message:', answer);
        removePending();
        return false;
      }
      reconcileSentMessage(id, pending.id, stored);
      return true;
    } catch (error) {
      console.error('Failed to send message:', error);
      if (apiErrorInfo(error).code === 'WINDOW_EXPIRED') setServerExpired((m) => ({ ...m, [id]: true }));
      removePending();
      return false;
    }
  }, []);

  const uploadFile = useCallback(
    async (
      file: File,
      options: { voice?: boolean; replyTo?: ReplyPreview | null } = {},
    ): Promise<boolean> => {
      const id = activeRef.current;
      if (id == null) return false;
      setUploading(true);
      try {
        const answer = await portalApi.chatUpload(
          id,
          file,
          options.voice === true,
          options.replyTo?.id ?? null,
        );
        const stored = readChatMessage(answer?.data);
        if (!stored) return false;
        const store = useSessionStore.getState();
        store.addChatMessage(stored);
        store.updateConversationLastMessage(id, stored);
        return true;
      } catch (error) {
        console.error('Failed to upload file:', error);
        return false;
      } finally {
        setUploading(false);
      }
    },
    [],
  );

  return {
    cached,
    shownMessages,
    loadingMessages: loading[1],
    messagesFailed: openId != null && failedId === openId,
    retryMessages,
    uploading,
    serverExpired: openId != null && Boolean(serverExpired[openId]),
    sessions,
    setSessions,
    currentSessionId,
    currentSession,
    viewedSession,
    setViewedSessionId,
    paging: openId != null && paging.convId === openId ? paging : NO_PAGING,
    loadOlder,
    beforePrependRef,
    jump,
    clearJump: () => setJump(null),
    openEarly,
    jumpToMessage,
    threadStart,
    reloadLatest,
    sendText,
    uploadFile,
  };
}
