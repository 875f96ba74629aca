import type {
  ChatChannel,
  ChatConversation,
  ChatMessage,
  ChatScope,
  ConversationKind,
} from '../../session/records/chat';

export const CHAT_CHANNEL_LABELS: Record<ChatChannel, string> = {
  internal: 'Interno',
  whatsapp: 'WhatsApp',
  webchat: 'WebChat',
  sms: 'SMS',
};

export const CHAT_SCOPE_ROUTES: Record<ChatScope, string> = {
  internal: '/chat',
  external: '/social',
};

export interface ChatKindTab {
  kind: ConversationKind;
  label: string;
}

/** The conversation list's filter chips, per scope. */
export const CHAT_KIND_TABS: Record<ChatScope, readonly ChatKindTab[]> = {
  internal: [
    { kind: 'direct', label: 'Diretas' },
    { kind: 'group', label: 'Grupos' },
  ],
  external: [
    { kind: 'whatsapp', label: 'WhatsApp' },
    { kind: 'webchat', label: 'WebChat' },
    { kind: 'sms', label: 'SMS' },
  ],
};

export function normalizeChannel(channelType: string | null | undefined): ChatChannel {
  return channelType === 'whatsapp' || channelType === 'webchat' || channelType === 'sms'
    ? channelType
    : 'internal';
}

export function conversationChannel(conversation: Pick<ChatConversation, 'channel_type'>): ChatChannel {
  return normalizeChannel(conversation.channel_type);
}

export function isExternalConversation(conversation: Pick<ChatConversation, 'channel_type'>): boolean {
  return conversationChannel(conversation) !== 'internal';
}

export function isDirectInternal(conversation: Pick<ChatConversation, 'channel_type' | 'type'>): boolean {
  return conversation.type === 'direct' && conversationChannel(conversation) === 'internal';
}

export function conversationInScope(
  conversation: Pick<ChatConversation, 'channel_type'>,
  scope: ChatScope | string,
): boolean {
  return scope === 'external' ? isExternalConversation(conversation) : !isExternalConversation(conversation);
}

export function conversationKind(
  conversation: Pick<ChatConversation, 'channel_type' | 'type'>,
): ConversationKind {
  const channel = conversationChannel(conversation);
  if (channel !== 'internal') return channel;
  return conversation.type === 'group' ? 'group' : 'direct';
}

/** The list's filters: "unread" keeps only conversations with unread messages; an empty kind list keeps every kind. */
export function matchesListFilter(
  conversation: Pick<ChatConversation, 'channel_type' | 'type' | 'unread_count'>,
  statusFilter: string,
  kinds: readonly ConversationKind[],
): boolean {
  if (statusFilter === 'unread' && !((conversation.unread_count ?? 0) > 0)) return false;
  return kinds.length === 0 || kinds.includes(conversationKind(conversation));
}

export function isOwnMessage(
  message: Pick<ChatMessage, 'sender_ext_number'>,
  mySipExtension: string | null | undefined,
): boolean {
  return !!mySipExtension && message.sender_ext_number === mySipExtension;
}
