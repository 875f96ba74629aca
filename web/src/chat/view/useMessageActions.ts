/**
 * What the user does to one message from its menu or its bubble: react (at once on screen, put back when
 * the server refuses), star, pin (asking first to replace the oldest pin when the conversation has as many
 * as it may) and unpin. A refusal is told in the server's words where it has some.
 */
import { useCallback, useState } from 'react';
import { portalApi } from '../../auth/portalApi';
import { showFlash } from '../../core/ui/flash';
import type { ChatMessage } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { apiErrorInfo, chatActionErrorText } from '../model/errors';
import { myReaction, replaceMyReaction } from '../model/reactions';
import { useStarsVersionStore } from '../state/chatEvents';
import { applyReactions, applyStarred } from '../state/listOps';
import type { ChatPins } from './usePinnedMessages';

export interface MessageActionInputs {
  conversationId: number;
  sipExtension: string;
  whatsapp: boolean;
  pinCount: number;
  pinsLimit: number;
  applyPins: (pins: ChatPins) => void;
}

export function useMessageActions({
  conversationId,
  sipExtension,
  whatsapp,
  pinCount,
  pinsLimit,
  applyPins,
}: MessageActionInputs) {
  const [pinCandidate, setPinCandidate] = useState<number | null>(null);
  const [pinning, setPinning] = useState(false);
  const update = useSessionStore((s) => s.updateChatMessages);
  const react = useCallback(
    async (message: ChatMessage, emoji: string) => {
      const mine = myReaction(message.reactions, sipExtension, whatsapp);
      const next = mine === emoji ? null : emoji;
      const kept = message.reactions ?? [];
      const optimistic = replaceMyReaction(kept, sipExtension, next, whatsapp, (e) => ({
        emoji: e,
        actor_kind: whatsapp ? 'business' : 'extension',
        ext_number: sipExtension,
        name: 'Você',
        reacted_at: new Date().toISOString(),
      }));
      update(conversationId, (list) => applyReactions(list, message.id, optimistic));
      try {
        const answer = next
          ? await portalApi.chatSetReaction(message.id, next)
          : await portalApi.chatRemoveReaction(message.id);
        const reactions = (answer?.data as { reactions?: ChatMessage['reactions'] } | undefined)?.reactions;
        if (Array.isArray(reactions))
          update(conversationId, (list) => applyReactions(list, message.id, reactions));
      } catch (error) {
        update(conversationId, (list) => applyReactions(list, message.id, kept));
        const info = apiErrorInfo(error);
        showFlash(chatActionErrorText(next ? 'react' : 'unreact', info.code, info.message), 'error');
      }
    },
    [conversationId, sipExtension, whatsapp, update],
  );

  const star = useCallback(
    async (message: ChatMessage, starred: boolean) => {
      update(conversationId, (list) => applyStarred(list, message.id, starred));
      try {
        if (starred) await portalApi.chatStarMessage(message.id);
        else await portalApi.chatUnstarMessage(message.id);
        useStarsVersionStore.getState().changed();
      } catch (error) {
        update(conversationId, (list) => applyStarred(list, message.id, !starred));
        showFlash(chatActionErrorText(starred ? 'star' : 'unstar', apiErrorInfo(error).code), 'error');
      }
    },
    [conversationId, update],
  );

  const pin = useCallback(
    async (id: number, replace: boolean) => {
      if (!replace && pinCount >= pinsLimit) {
        setPinCandidate(id);
        return;
      }
      setPinning(true);
      try {
        const answer = await portalApi.chatPinMessage(id, replace);
        if (answer?.data) applyPins(answer.data as ChatPins);
        setPinCandidate(null);
      } catch (error) {
        const code = apiErrorInfo(error).code;
        if (code === 'PIN_LIMIT_REACHED' && !replace) setPinCandidate(id);
        else {
          setPinCandidate(null);
          showFlash(chatActionErrorText('pin', code), 'error');
        }
      } finally {
        setPinning(false);
      }
    },
    [pinCount, pinsLimit, applyPins],
  );
  const unpin = useCallback(
    async (id: number) => {
      try {
        const answer = await portalApi.chatUnpinMessage(id);
        if (answer?.data) applyPins(answer.data as ChatPins);
      } catch (error) {
        showFlash(chatActionErrorText('unpin', apiErrorInfo(error).code), 'error');
      }
    },
    [applyPins],
  );

  return { react, star, pin, unpin, pinCandidate, setPinCandidate, pinning };
}
