// Pure operations on a conversation's cached messages. Each hands back the list it was given when nothing
// changes, so that `updateChatMessages` leaves the store (and every memoised bubble) untouched.
import type { ChatMessage, ChatReaction } from '../../session/records/chat';

export function applyPinnedIds(messages: ChatMessage[], pinnedIds: readonly number[]): ChatMessage[] {
  const pinned = new Set(pinnedIds);
  let changed = false;
  const next = messages.map((m) => {
    const want = pinned.has(m.id);
    if (Boolean(m.pinned) === want) return m;
    changed = true;
    return { ...m, pinned: want };
  });
  return changed ? next : messages;
}

export function applyStarred(messages: ChatMessage[], messageId: number, starred: boolean): ChatMessage[] {
  const index = messages.findIndex((m) => m.id === messageId);
  if (index < 0 || Boolean(messages[index].starred) === starred) return messages;
  const next = messages.slice();
  next[index] = { ...messages[index], starred };
  return next;
}

export function applyReactions(
  messages: ChatMessage[],
  messageId: number,
  reactions: ChatReaction[],
): ChatMessage[] {
  const index = messages.findIndex((m) => m.id === messageId);
  if (index < 0) return messages;
  const next = messages.slice();
  next[index] = { ...messages[index], reactions };
  return next;
}

/** The message as it looks once deleted for everyone: who, when and its delivery state stay, nothing else. */
export function toTombstone(message: ChatMessage, deletedAt?: string | null): ChatMessage {
  const {
    transcript: _transcript,
    attachments: _attachments,
    reactions: _reactions,
    reply_to: _replyTo,
    reply_to_id: _replyToId,
    ...rest
  } = message;
  return {
    ...rest,
    content: '',
    message_type: 'text',
    pinned: false,
    starred: false,
    forwarded: false,
    forwarded_many: false,
    deleted: true,
    deleted_at: deletedAt || message.deleted_at || null,
  };
}

export function applyDeleteForEveryone(
  messages: ChatMessage[],
  messageId: number,
  deletedAt?: string | null,
): ChatMessage[] {
  let changed = false;
  const next = messages.map((m) => {
    if (m.id === messageId) {
      if (m.deleted) return m;
      changed = true;
      return toTombstone(m, deletedAt);
    }
    if (m.reply_to && m.reply_to.id === messageId && !m.reply_to.deleted) {
      changed = true;
      const { content: _content, ...quote } = m.reply_to;
      return { ...m, reply_to: { ...quote, deleted: true } };
    }
    return m;
  });
  return changed ? next : messages;
}
