import { useCallback, useEffect, useRef, useState } from 'react';
import { portalApi } from '../../auth/portalApi';
import { useCoordination } from '../../realtime/CoordinationProvider';
import type { ChatMessage } from '../../session/records/chat';
import { whenIdle } from '../../core/whenIdle';
import { useSessionStore } from '../../session/sessionStore';
import { applyPinnedIds } from '../state/listOps';
import { useOnReconnect } from './useOnReconnect';

export interface PinEntry {
  message: ChatMessage;
}

export interface ChatPins {
  conversation_id: number;
  pins?: PinEntry[];
}

const NONE: PinEntry[] = [];

export function usePinnedMessages(conversationId: number, enabled: boolean) {
  const [state, setState] = useState<{ conversationId: number; pins: PinEntry[] }>({
    conversationId: 0,
    pins: NONE,
  });
  const generation = useRef(0);
  const { on, off } = useCoordination();

  const apply = useCallback((answer: ChatPins) => {
    generation.current += 1;
    const pins = answer.pins ?? [];
    setState({ conversationId: answer.conversation_id, pins });
    const ids = pins.map((p) => p.message.id);
    useSessionStore
      .getState()
      .updateChatMessages(answer.conversation_id, (list) => applyPinnedIds(list, ids));
  }, []);

  const reload = useCallback(() => {
    if (!enabled) return;
    generation.current += 1;
    const mine = generation.current;
    portalApi.chatPins(conversationId).then(
      (answer) => {
        const data = answer?.data as ChatPins | undefined;
        if (generation.current !== mine || !data) return;
        setState({ conversationId, pins: data.pins ?? [] });
      },
      () => undefined,
    );
  }, [conversationId, enabled]);

  // The open's own request waits for the thread to be drawn; a hub event's reload does not.
  useEffect(() => whenIdle(reload), [reload]);
  useOnReconnect(reload);

  useEffect(() => {
    if (!enabled) return undefined;
    const onPins = ({ data }: { data?: unknown }) => {
      if (Number((data as { conversation_id?: unknown })?.conversation_id) === conversationId) reload();
    };
    const onDeleted = ({ data }: { data?: unknown }) => {
      const d = data as { conversation_id?: unknown; message_id?: unknown } | null;
      if (Number(d?.conversation_id) !== conversationId) return;
      const id = Number(d?.message_id) || 0;
      if (id !== 0) setState((s) => ({ ...s, pins: s.pins.filter((p) => p.message.id !== id) }));
      reload();
    };
    on('chat.pins', onPins);
    on('chat.message_deleted', onDeleted);
    return () => {
      off('chat.pins', onPins);
      off('chat.message_deleted', onDeleted);
    };
  }, [enabled, conversationId, on, off, reload]);

  const pins = enabled && state.conversationId === conversationId ? state.pins : NONE;
  return { pins, apply, reload };
}
