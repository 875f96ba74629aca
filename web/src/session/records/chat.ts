// The records the contact-centre server sends for messaging, in the shape the client keeps them.
// Times are ISO 8601 texts; ids are the server's integers.

/** A conversation's channel once normalised: anything the server sends besides the three customer channels is internal. */
export type ChatChannel = 'internal' | 'whatsapp' | 'webchat' | 'sms';

/** Internal conversations live on "/chat", customer conversations on "/social". */
export type ChatScope = 'internal' | 'external';

/** The kinds the conversation list filters by. */
export type ConversationKind = 'direct' | 'group' | 'whatsapp' | 'webchat' | 'sms';

export type ChatSessionStatus = 'bot' | 'waiting' | 'offered' | 'assigned' | 'hubspot' | 'closed';

/** Why a conversation cannot be answered now; null when it can. */
export type ChatLock =
  'history' | 'closed' | 'bot' | 'queue' | 'hubspot' | 'assigned_elsewhere' | 'expired' | null;

export interface ChatLastMessage {
  id: number;
  content: string;
  sender_name: string;
  created_at: string;
  message_type?: string;
}

export interface ChatConversationMetadata {
  /** The customer's newest message; the WhatsApp window runs from it. */
  last_customer_message_at?: string | null;
  external_phone?: string;
  external_name?: string;
  /** The channel account the conversation runs on. */
  channel_id?: number;
}

/** The current session of a customer conversation, in short form. */
export interface ChatSessionSummary {
  id: number;
  status: string;
  agent_number?: string | null;
  queue_id?: number | null;
  queue_name?: string | null;
}

export interface ChatConversation {
  id: number;
  /** "direct" or "group". */
  type: string;
  name: string;
  channel_type?: string | null;
  participant_ext_number?: string;
  unread_count?: number;
  last_message?: ChatLastMessage | null;
  last_activity?: string;
  is_closed?: boolean;
  metadata?: ChatConversationMetadata | null;
  session?: ChatSessionSummary | null;
}

export interface ChatAttachment {
  id: number;
  file_name: string;
  mime_type: string;
  /** Bytes. */
  file_size: number;
}

export interface ChatReaction {
  emoji: string;
  /** "customer", "business" or "extension". */
  actor_kind: string;
  ext_number?: string | null;
  name?: string | null;
  reacted_at?: string;
}

/** A quoted message in short form. */
export interface ReplyPreview {
  id: number;
  sender_kind?: string | null;
  sender_name?: string;
  sender_ext_number?: string | null;
  content?: string;
  message_type?: string;
  mime_type?: string | null;
  /** The quoted message was deleted for everyone. */
  deleted?: boolean;
}

export interface ChatMessageError {
  code?: string;
  title?: string;
  message?: string;
  details?: string;
}

export type ChatMessageStatus = 'sending' | 'sent' | 'delivered' | 'read' | 'failed';

export interface ChatMessage {
  /** Above 0 from the server and growing with time; 0 or below while only this client has it (being sent). */
  id: number;
  conversation_id: number;
  session_id?: number | null;
  /** "customer", "agent" or "bot". */
  sender_kind?: string | null;
  sender_name?: string;
  sender_ext_number?: string | null;
  sender_ext_id?: number | null;
  is_bot?: boolean;
  sent_by?: string;
  source?: string;
  template?: { name: string } | null;
  /** The text; for media the caption or the file name; empty once deleted. */
  content: string;
  /** "text", "image", "audio", "video", "document", "sticker", "template" or "system". */
  message_type: string;
  transcript?: string | null;
  attachments?: ChatAttachment[];
  reactions?: ChatReaction[];
  reply_to_id?: number | null;
  reply_to?: ReplyPreview | null;
  pinned?: boolean;
  starred?: boolean;
  forwarded?: boolean;
  forwarded_many?: boolean;
  deleted?: boolean;
  deleted_at?: string | null;
  status?: ChatMessageStatus | string;
  error?: ChatMessageError | null;
  status_at?: Partial<Record<'sent' | 'delivered' | 'read' | 'failed', string>>;
  created_at: string;
  /** Only on the pushed "chat.message": the conversation's current name. */
  conversation_name?: string;
}

export interface ChatTag {
  id: number;
  name: string;
  color?: string;
}

export interface ChatSession {
  id: number;
  conversation_id: number;
  status: ChatSessionStatus | string;
  agent_number?: string | null;
  assigned_extension_id?: number | null;
  queue_id?: number | null;
  queue_name?: string | null;
  /** "hubspot" once the session went to that inbox. */
  inbox?: string | null;
  campaign_name?: string | null;
  created_at: string;
  closed_at?: string | null;
  queued_at?: string | null;
  assigned_at?: string | null;
  first_human_reply_at?: string | null;
  transfer_count?: number;
  closed_by?: string | null;
  close_reason?: string | null;
  bot_end_reason?: string | null;
  tags?: ChatTag[];
  msgs_customer?: number;
  msgs_bot?: number;
  msgs_agent?: number;
}

/** A queue session offered to this agent; `session_id` identifies it. */
export interface ChatOffer {
  session_id: number;
  conversation_id: number;
  customer_name: string;
  queue_name: string;
  channel_type?: string | null;
  preview?: string;
  /** Offered to every agent at once; the first to accept takes it. */
  ring_all?: boolean;
  offer_expires_at?: string | null;
  /** The offer's full length; 30 when absent or 0. */
  offer_timeout_seconds?: number | null;
}

export interface QueueWaitingEntry {
  session_id: number;
  conversation_id: number;
  customer_name: string;
  channel_type?: string | null;
  queue_name: string;
  position: number;
  queued_at?: string | null;
  /** Waiting time when the server answered. */
  wait_seconds?: number;
  preview?: string;
}
