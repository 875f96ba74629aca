/** The members of a conversation that code outside messaging reads or keeps in step. */
export interface ChatConversation {
  id: string;
  unread_count?: number;
  channel_type?: string;
  last_message?: ChatLastMessage;
  last_activity?: string;
  metadata?: Record<string, unknown>;
  [member: string]: unknown;
}

export interface ChatLastMessage {
  id: string;
  content: string;
  sender_name: string;
  created_at: string;
  message_type?: string;
}

export interface ChatMessage {
  id: string;
  conversation_id: string;
  content: string;
  created_at: string;
  sender_name?: string;
  message_type?: string;
  sender_kind?: string;
  sender_ext_id?: string | null;
  is_bot?: boolean;
  [member: string]: unknown;
}
