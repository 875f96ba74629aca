import type { ChatConversation } from './types';

export type ChatScope = 'internal' | 'external';

const EXTERNAL_CHANNELS = new Set(['whatsapp', 'webchat', 'sms']);

/** Customer channels belong to "Social"; every other conversation is internal. */
export function conversationInScope(
  conversation: Pick<ChatConversation, 'channel_type'>,
  scope: ChatScope,
): boolean {
  const external = EXTERNAL_CHANNELS.has(String(conversation.channel_type ?? ''));
  return scope === 'external' ? external : !external;
}
