// What the page does with the answers of the outbound panel: the list reloaded and the conversation
// opened, even before the server lists it.
import type { ChatConversation, ChatMessage } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { loadConversations } from './loadConversations';

export interface OutboundResult {
  conversation?: ChatConversation | null;
  message?: ChatMessage | null;
}

/** After an outbound template: the conversation to open, or null. */
export async function takeOutboundResult(result: OutboundResult | null | undefined): Promise<number | null> {
  const loaded = await loadConversations(true);
  const conversation = result?.conversation;
  if (conversation && typeof conversation.id === 'number') {
    const list = loaded ?? useSessionStore.getState().chatConversations;
    if (!list.some((c) => c.id === conversation.id))
      useSessionStore.getState().setChatConversations([conversation, ...list]);
  }
  const id = conversation?.id ?? result?.message?.conversation_id;
  return typeof id === 'number' ? id : null;
}

/** The number already has a conversation in service: that one opens once the list is fresh. */
export async function takeOutboundBusy(conversationId: number): Promise<number> {
  await loadConversations(true);
  return conversationId;
}
