import { portalApi } from '../../auth/portalApi';
import type { ChatConversation } from '../../session/records/chat';
import { readChatConversations } from '../../session/records/chatShapes';
import { chatListMark, useSessionStore } from '../../session/sessionStore';

let conversationsInFlight: Promise<ChatConversation[] | null> | null = null;

/** GET the conversation list; one request at a time unless forced (a forced one replaces the shared one). */
export function loadConversations(force = false): Promise<ChatConversation[] | null> {
  if (!force && conversationsInFlight) return conversationsInFlight;
  const mark = chatListMark();
  const request: Promise<ChatConversation[] | null> = portalApi
    .chatConversations()
    .then((answer) => {
      const list = readChatConversations(answer?.data);
      if (!list) return null;
      useSessionStore.getState().setChatConversations(list, mark);
      return list;
    })
    .catch((error: unknown) => {
      console.error('Failed to load conversations:', error);
      return null;
    })
    .finally(() => {
      if (conversationsInFlight === request) conversationsInFlight = null;
    });
  conversationsInFlight = request;
  return request;
}
