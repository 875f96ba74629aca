import type { ChatCaps } from './capabilities';
import { conversationChannel } from './channels';
import { conversationLock } from './locks';
import { parseTime } from './time';
import type { ChatChannel, ChatConversation, ChatLock, ChatMessage } from '../../session/records/chat';
import { serverText } from '../../core/format/serverText';

export type MessageAction =
  'react' | 'reply' | 'copy' | 'forward' | 'pin' | 'unpin' | 'star' | 'unstar' | 'delete';

/** Built by the conversation view once per render. */
export interface MessageActionContext {
  channel: ChatChannel;
  /** The lock of what is shown. */
  lock: ChatLock;
  /** While an earlier session is viewed: the lock the current session would have. Otherwise equal to `lock`. */
  liveLock?: ChatLock;
  caps: ChatCaps;
  now: number;
}

const REACTION_MAX_AGE_MS = 30 * 24 * 60 * 60 * 1000;

type ActionMessage = Pick<
  ChatMessage,
  | 'id'
  | 'message_type'
  | 'deleted'
  | 'content'
  | 'attachments'
  | 'transcript'
  | 'pinned'
  | 'starred'
  | 'sender_kind'
  | 'created_at'
>;

/**
 * A closed or out-of-window conversation can still be pinned by whoever sees it, but not while someone else
 * (bot, queue, HubSpot inbox, another agent) has the session; while an earlier session is viewed, the
 * current session's lock decides.
 */
export function canPinInConversation(
  context: Pick<MessageActionContext, 'caps' | 'lock' | 'liveLock'>,
): boolean {
  if (!context.caps.pins) return false;
  const effective =
    context.lock === 'history'
      ? context.liveLock === undefined
        ? 'history'
        : context.liveLock
      : context.lock;
  return effective === null || effective === 'closed' || effective === 'expired';
}

/** WhatsApp takes reactions only to the customer's messages of the last 30 days; WebChat and SMS none. */
export function canReactToMessage(
  message: Pick<ChatMessage, 'sender_kind' | 'created_at'>,
  context: Pick<MessageActionContext, 'channel' | 'now'>,
): boolean {
  if (context.channel === 'internal') return true;
  if (context.channel !== 'whatsapp' || message.sender_kind !== 'customer') return false;
  const at = parseTime(message.created_at);
  return at !== null && context.now - at <= REACTION_MAX_AGE_MS;
}

/** The text shown in the bubble: a media message whose caption is only its file name shows none. */
export function visibleMessageText(message: Pick<ChatMessage, 'content' | 'attachments'>): string {
  const content = message.content ?? '';
  if (content === '') return '';
  return (message.attachments ?? []).some((a) => a.file_name === content) ? '' : content;
}

export function isForwardable(message: Pick<ChatMessage, 'content' | 'attachments'>): boolean {
  return visibleMessageText(message).trim() !== '' || (message.attachments ?? []).length > 0;
}

export interface CopyableText {
  text: string;
  /** The text is a voice note's transcript. */
  transcript: boolean;
}

export function copyableText(
  message: Pick<ChatMessage, 'deleted' | 'content' | 'attachments' | 'transcript'>,
): CopyableText | null {
  if (message.deleted) return null;
  const visible = visibleMessageText(message);
  if (visible.trim() !== '') return { text: visible, transcript: false };
  if (message.transcript && message.transcript.trim() !== '')
    return { text: message.transcript, transcript: true };
  return null;
}

/** The actions a message offers, in menu order; an empty list means no menu. */
export function messageActions(message: ActionMessage, context: MessageActionContext): MessageAction[] {
  if (!(message.id > 0) || message.message_type === 'system') return [];
  const internal = context.channel === 'internal';
  if (message.deleted) return internal && context.caps.deleteScopes ? ['delete'] : [];
  const actions: MessageAction[] = [];
  const free = context.lock === null;
  if (context.caps.reactions && free && canReactToMessage(message, context)) actions.push('react');
  if (free) actions.push('reply');
  if (copyableText(message)) actions.push('copy');
  if (context.caps.forward && isForwardable(message)) actions.push('forward');
  if (canPinInConversation(context)) actions.push(message.pinned ? 'unpin' : 'pin');
  if (context.caps.stars) actions.push(message.starred ? 'unstar' : 'star');
  if (context.caps.deleteScopes && internal) actions.push('delete');
  return actions;
}

export interface ForwardTargetContext {
  /** The message comes from an internal conversation. */
  internalSource: boolean;
  myAgentNumber?: string | null;
  now: number;
  hasFile: boolean;
}

export const FORWARD_TEXT_ONLY = 'Este canal só recebe texto';

/**
 * "hide" for a conversation that cannot receive the message, a reason text for one that is listed but not
 * selectable, null when allowed. Messages travel only within their own kind, and a customer conversation
 * receives only while the user handles its session.
 */
export function forwardTargetState(
  conversation: Pick<ChatConversation, 'channel_type' | 'metadata' | 'session' | 'is_closed'>,
  context: ForwardTargetContext,
): 'hide' | string | null {
  const channel = conversationChannel(conversation);
  const internalTarget = channel === 'internal';
  if (internalTarget !== context.internalSource) return 'hide';
  if (internalTarget) return null;
  const session = conversation.session;
  const me = context.myAgentNumber ?? '';
  const agent = session?.agent_number ?? '';
  if (session?.status !== 'assigned' || (agent !== '' && agent !== me)) return 'hide';
  if (conversationLock(conversation, { myAgentNumber: me, now: context.now }) !== null) return 'hide';
  if (channel !== 'whatsapp' && context.hasFile) return FORWARD_TEXT_ONLY;
  return null;
}

export function forwardResultText(failed: boolean, serverMessage?: string | null): string {
  if (!failed) return 'Encaminhada';
  return serverText(serverMessage, 'chat_forward') || 'Não foi possível encaminhar';
}

export interface DeleteOptions {
  everyone: 'ok' | 'expired' | null;
  me: true;
}

/** Only the author deletes for everyone, and only within the allowed hours; anyone removes it for themselves. */
export function deleteOptions(
  message: Pick<ChatMessage, 'deleted' | 'created_at'>,
  context: { mine: boolean; now: number; hours: number },
): DeleteOptions {
  if (message.deleted || !context.mine) return { everyone: null, me: true };
  const at = parseTime(message.created_at);
  const inTime = at !== null && context.now - at <= context.hours * 60 * 60 * 1000;
  return { everyone: inTime ? 'ok' : 'expired', me: true };
}
