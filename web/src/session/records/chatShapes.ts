/**
 * The shapes of the messaging records the server sends, the same whatever path they come by: a message in
 * a conversation's REST answer and the same message pushed by the hub give the same record, with every text
 * cut to its kind's length, before any store or screen holds it.
 */
import {
  bool,
  dict,
  fileName,
  label,
  list,
  num,
  optional,
  record,
  text,
  withDefault,
} from '../../core/guard/shape';
import { readList, readRecord } from './restRecords';
import type { ChatConversation, ChatMessage, ChatOffer, QueueWaitingEntry } from './chat';

const id = label('code');
const code = optional(text('code'));
const name = optional(text('name'));

export const reactionShape = record({
  emoji: text('code'),
  actor_kind: code,
  ext_number: optional(label('code')),
  name,
  reacted_at: code,
});

export const messageErrorShape = record({
  code,
  title: name,
  message: optional(text('preview')),
  details: optional(text('preview')),
});

/** A `ChatMessage`. */
export const chatMessageShape = record({
  id,
  conversation_id: id,
  session_id: optional(label('code')),
  sender_kind: code,
  sender_name: name,
  sender_ext_number: optional(label('code')),
  sender_ext_id: optional(label('code')),
  is_bot: optional(bool),
  sent_by: name,
  source: code,
  template: optional(record({ name })),
  content: withDefault(text('body'), ''),
  message_type: code,
  transcript: optional(text('body')),
  attachments: optional(
    list(
      record({
        id: optional(label('code')),
        file_name: optional(fileName('name')),
        mime_type: code,
        file_size: optional(num),
      }),
    ),
  ),
  reactions: optional(list(reactionShape)),
  reply_to_id: optional(label('code')),
  reply_to: optional(
    record({
      id: optional(label('code')),
      sender_kind: code,
      sender_name: name,
      sender_ext_number: optional(label('code')),
      content: optional(text('preview')),
      message_type: code,
      mime_type: code,
      deleted: optional(bool),
    }),
  ),
  pinned: optional(bool),
  starred: optional(bool),
  forwarded: optional(bool),
  forwarded_many: optional(bool),
  deleted: optional(bool),
  deleted_at: code,
  status: code,
  error: optional(messageErrorShape),
  status_at: optional(dict(code)),
  created_at: code,
  conversation_name: name,
});

/** A `ChatConversation` of the list. */
export const chatConversationShape = record({
  id,
  type: code,
  name,
  channel_type: code,
  participant_ext_number: optional(label('code')),
  unread_count: optional(num),
  last_message: optional(
    record({
      id: optional(label('code')),
      content: optional(text('body')),
      sender_name: name,
      created_at: code,
      message_type: code,
    }),
  ),
  last_activity: code,
  is_closed: optional(bool),
  metadata: optional(
    record({
      last_customer_message_at: code,
      external_phone: optional(label('code')),
      external_name: name,
      channel_id: optional(label('code')),
    }),
  ),
  session: optional(
    record({
      id: optional(label('code')),
      status: code,
      agent_number: optional(label('code')),
      queue_id: optional(label('code')),
      queue_name: name,
    }),
  ),
});

/** A `ChatOffer`: a queue session offered to this agent. */
export const chatOfferShape = record({
  session_id: id,
  conversation_id: optional(label('code')),
  customer_name: name,
  queue_name: name,
  channel_type: code,
  preview: optional(text('preview')),
  ring_all: optional(bool),
  offer_expires_at: code,
  offer_timeout_seconds: optional(num),
});

/** A `QueueWaitingEntry`: a session waiting in a queue. */
const queueWaitingShape = record({
  session_id: id,
  conversation_id: optional(label('code')),
  customer_name: name,
  channel_type: code,
  queue_name: name,
  position: optional(num),
  queued_at: code,
  wait_seconds: optional(num),
  preview: optional(text('preview')),
});

export const readChatMessages = (data: unknown): ChatMessage[] | null =>
  readList<ChatMessage>(chatMessageShape, data, 'chat_messages');

export const readChatMessage = (data: unknown): ChatMessage | null =>
  readRecord<ChatMessage>(chatMessageShape, data, 'chat_message');

/** Search hits and starred entries hold messages too: they are drawn in the same bubbles and rows. */
export const readChatMessageEntries = <T extends { message: ChatMessage }>(data: unknown): T[] | null =>
  readList<T>(record({ message: chatMessageShape }), data, 'chat_message_entries');

export const readChatOffers = (data: unknown): ChatOffer[] | null =>
  readList<ChatOffer>(chatOfferShape, data, 'chat_offers');

export const readQueueWaiting = (data: unknown): QueueWaitingEntry[] | null =>
  readList<QueueWaitingEntry>(queueWaitingShape, data, 'chat_queue_waiting');

export const readChatConversations = (data: unknown): ChatConversation[] | null =>
  readList<ChatConversation>(chatConversationShape, data, 'chat_conversations');

export const readChatConversation = (data: unknown): ChatConversation | null =>
  readRecord<ChatConversation>(chatConversationShape, data, 'chat_conversation');
