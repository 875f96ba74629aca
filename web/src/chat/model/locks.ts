import { isExternalConversation, normalizeChannel } from './channels';
import { serverNowMs } from '../../session/serverClock';
import { parseTime } from './time';
import type { ChatConversation, ChatLock, ChatSession, ChatSessionSummary } from '../../session/records/chat';

/** The WhatsApp customer-service window. */
export const CUSTOMER_WINDOW_MS = 24 * 60 * 60 * 1000;

/**
 * True without a last customer message, or when it lies more than the window before now (exactly 24 hours
 * after it the window is still open). A time that cannot be parsed counts as open.
 */
export function isWindowExpired(lastCustomerMessageAt: string | null | undefined, now: number): boolean {
  if (!lastCustomerMessageAt) return true;
  const at = parseTime(lastCustomerMessageAt);
  if (at === null) return false;
  return now - at > CUSTOMER_WINDOW_MS;
}

export function isWindowExpiredNow(lastCustomerMessageAt: string | null | undefined): boolean {
  return isWindowExpired(lastCustomerMessageAt, serverNowMs());
}

/**
 * Only WhatsApp has a window. The server's refusal of a send for an expired window wins over this
 * client's clock.
 */
export function isConversationWindowExpired(
  conversation: Pick<ChatConversation, 'channel_type' | 'metadata'>,
  serverExpired: boolean,
  now: number,
): boolean {
  if (normalizeChannel(conversation.channel_type) !== 'whatsapp') return false;
  return serverExpired || isWindowExpired(conversation.metadata?.last_customer_message_at, now);
}

export interface ConversationLockContext {
  /** The session being shown; wins over the conversation's own summary. */
  session?: Pick<ChatSession, 'status' | 'agent_number'> | null;
  myAgentNumber?: string | null;
  viewingHistory?: boolean;
  serverExpired?: boolean;
  now: number;
}

type SessionLike = Pick<ChatSessionSummary, 'status' | 'agent_number'> | null | undefined;

function statusAndAgent(
  conversation: Pick<ChatConversation, 'session'>,
  session: SessionLike,
): { status: string; agent: string } {
  // Field by field: a session record that lacks the agent must not clear the agent the summary names, or
  // a conversation another agent holds would read as free.
  const summary = conversation.session;
  return {
    status: session?.status || summary?.status || '',
    agent: session?.agent_number || summary?.agent_number || '',
  };
}

type LockConversation = Pick<ChatConversation, 'channel_type' | 'metadata' | 'session' | 'is_closed'>;

export function conversationLock(conversation: LockConversation, context: ConversationLockContext): ChatLock {
  const { status, agent } = statusAndAgent(conversation, context.session);
  const external = isExternalConversation(conversation);
  const me = context.myAgentNumber ?? '';
  if (context.viewingHistory) return 'history';
  if (conversation.is_closed) return 'closed';
  if (external && status === 'bot') return 'bot';
  if (external && (status === 'waiting' || status === 'offered')) return 'queue';
  if (external && status === 'hubspot') return 'hubspot';
  if (external && status === 'assigned' && agent !== '' && me !== '' && agent !== me) {
    return 'assigned_elsewhere';
  }
  if (isConversationWindowExpired(conversation, !!context.serverExpired, context.now)) return 'expired';
  return null;
}

/** Whether the user may transfer the session or close it with a reason. */
export function canManageSession(
  conversation: LockConversation,
  session: SessionLike,
  myAgentNumber: string | null | undefined,
): boolean {
  if (!isExternalConversation(conversation) || conversation.is_closed) return false;
  const { status, agent } = statusAndAgent(conversation, session);
  const me = myAgentNumber ?? '';
  return status === 'assigned' && !(agent !== '' && me !== '' && agent !== me);
}
