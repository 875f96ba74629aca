import { readChatMessageEntries } from '../../../session/records/chatShapes';
import { useCallback, useEffect, useRef, useState } from 'react';
import { portalApi } from '../../../auth/portalApi';
import { showFlash } from '../../../core/ui/flash';
import { whenIdle } from '../../../core/whenIdle';
import { useCoordination } from '../../../realtime/CoordinationProvider';
import type { ChatMessage } from '../../../session/records/chat';
import { useSessionStore } from '../../../session/sessionStore';
import { apiErrorInfo, chatActionErrorText } from '../../model/errors';
import { useStarsVersionStore } from '../../state/chatEvents';
import { applyStarred } from '../../state/listOps';
import { useOnReconnect } from '../../view/useOnReconnect';

export interface StarredEntry {
  message: ChatMessage;
}

export const STARRED_PAGE_SIZE = 50;

export interface StarredMessages {
  items: StarredEntry[];
  loading: boolean;
  hasMore: boolean;
  loadMore(): void;
  unstar(messageId: number): void;
}

function entriesOf(data: unknown): StarredEntry[] {
  return readChatMessageEntries<StarredEntry>(data) ?? [];
}

/** The conversation's starred messages; of overlapping requests only the latest one's answer counts. */
export function useStarredMessages(conversationId: number, enabled: boolean): StarredMessages {
  const [items, setItems] = useState<StarredEntry[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [hasMore, setHasMore] = useState(false);
  const counter = useRef(0);
  const itemsRef = useRef(items);
  itemsRef.current = items;
  const version = useStarsVersionStore((s) => s.version);
  const { on, off } = useCoordination();

  const load = useCallback(() => {
    if (!enabled) return;
    counter.current += 1;
    const mine = counter.current;
    portalApi
      .chatStarred(conversationId, null, STARRED_PAGE_SIZE)
      .then(
        (answer) => {
          if (counter.current !== mine) return;
          const list = entriesOf(answer?.data);
          setItems(list);
          setHasMore(list.length >= STARRED_PAGE_SIZE);
        },
        () => undefined,
      )
      .finally(() => {
        if (counter.current === mine) setLoaded(true);
      });
  }, [conversationId, enabled]);

  // The open's own request waits for the thread to be drawn.
  useEffect(() => whenIdle(load), [load, version]);
  useOnReconnect(load);

  useEffect(() => {
    if (!enabled) return undefined;
    const sameConversation = (data: unknown) =>
      Number((data as { conversation_id?: unknown } | null)?.conversation_id) === conversationId;
    const onStarred = ({ data }: { data?: unknown }) => {
      if (sameConversation(data)) load();
    };
    const onDeleted = ({ data }: { data?: unknown }) => {
      if (!sameConversation(data)) return;
      const id = Number((data as { message_id?: unknown }).message_id) || 0;
      if (id !== 0) setItems((list) => list.filter((e) => e.message.id !== id));
    };
    on('chat.message_starred', onStarred);
    on('chat.message_deleted', onDeleted);
    return () => {
      off('chat.message_starred', onStarred);
      off('chat.message_deleted', onDeleted);
    };
  }, [enabled, conversationId, on, off, load]);

  const loadMore = useCallback(() => {
    const held = itemsRef.current;
    if (!enabled || held.length === 0) return;
    counter.current += 1;
    const mine = counter.current;
    const before = String(held[held.length - 1].message.id);
    portalApi.chatStarred(conversationId, before, STARRED_PAGE_SIZE).then(
      (answer) => {
        if (counter.current !== mine) return;
        const page = entriesOf(answer?.data);
        setItems((list) => {
          const ids = new Set(list.map((e) => e.message.id));
          return [...list, ...page.filter((e) => !ids.has(e.message.id))];
        });
        setHasMore(page.length >= STARRED_PAGE_SIZE);
      },
      () => {
        if (counter.current === mine) showFlash('Não foi possível carregar mais favoritas', 'error');
      },
    );
  }, [conversationId, enabled]);

  const unstar = useCallback(
    (messageId: number) => {
      const rollback = itemsRef.current;
      const update = useSessionStore.getState().updateChatMessages;
      setItems(rollback.filter((e) => e.message.id !== messageId));
      update(conversationId, (list) => applyStarred(list, messageId, false));
      portalApi.chatUnstarMessage(messageId).then(
        () => useStarsVersionStore.getState().changed(),
        (error: unknown) => {
          setItems(rollback);
          update(conversationId, (list) => applyStarred(list, messageId, true));
          showFlash(chatActionErrorText('unstar', apiErrorInfo(error).code), 'error');
        },
      );
    },
    [conversationId],
  );

  if (!enabled) return { items: [], loading: false, hasMore: false, loadMore, unstar };
  return { items, loading: !loaded, hasMore, loadMore, unstar };
}
