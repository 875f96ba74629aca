// What the hub's "chat." events do to the chat slice, before any page hears of them; the one entry point
// for deletions; the reconciliation of the user's own sends; the starred-lists version.
import { create } from 'zustand';
import { portalApi } from '../../auth/portalApi';
import { showFlash } from '../../core/ui/flash';
import { setBuiltinHubHandlers } from '../../realtime/builtinHandlers';
import type { ChatConversation, ChatMessage, ChatReaction } from '../../session/records/chat';
import { readChatConversations } from '../../session/records/chatShapes';
import { loadConversations } from '../page/loadConversations';
import { chatListMark, useSessionStore } from '../../session/sessionStore';
import { focusMainWindow, showToastWindow } from '../../phone/toast/toastWindows';
import { isOwnMessage } from '../model/channels';
import { mediaPreviewText } from '../model/previews';
import { MESSAGES_PAGE_SIZE, pendingOnly, trimToLatest } from '../model/ordering';
import { applyDeleteForEveryone, applyPinnedIds, applyReactions, applyStarred } from './listOps';
import { serverText } from '../../core/format/serverText';
import { isRecord } from '../../core/guard/shape';

interface StarsVersionState {
  version: number;
  changed(): void;
}

/** Raised after every deletion and every star change; starred lists reload on it. */
export const useStarsVersionStore = create<StarsVersionState>()((set, get) => ({
  version: 0,
  changed: () => set({ version: get().version + 1 }),
}));

type Data = Record<string, unknown>;

function idOf(value: unknown): number | null {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value)))
    return Number(value);
  return null;
}

const ignore = () => undefined;

/**
 * GET the conversation list and put it in the store, the server's unread counts winning except where a
 * message arrived meanwhile. `adjust` may touch the answer first. Resolves with the list, or null.
 */
export function reloadConversationList(
  adjust?: (list: ChatConversation[]) => ChatConversation[],
): Promise<ChatConversation[] | null> {
  const mark = chatListMark();
  return portalApi.chatConversations().then((answer) => {
    const data = readChatConversations(answer?.data);
    if (!data) return null;
    const list = adjust ? adjust(data) : data;
    useSessionStore.getState().setChatConversations(list, mark);
    return list;
  });
}

/** A conversation the user has just been told about counts at least one unread message. */
function atLeastOneUnread(id: number) {
  return (list: ChatConversation[]) =>
    list.map((c) => (c.id === id && !(c.unread_count && c.unread_count > 0) ? { ...c, unread_count: 1 } : c));
}

/** The one entry point for a deletion, from the hub or from the delete dialog. */
export function applyMessageDeleted(
  conversationId: number,
  messageId: number,
  scope: string | null | undefined,
  deletedAt?: string | null,
): void {
  const store = useSessionStore.getState();
  if (scope === 'everyone') {
    store.updateChatMessages(conversationId, (list) => applyDeleteForEveryone(list, messageId, deletedAt));
  } else {
    store.removeChatMessage(messageId, conversationId);
  }
  const last = store.chatConversations.find((c) => c.id === conversationId)?.last_message;
  if (last && (last.id === messageId || last.id <= 0 || last.id < messageId)) {
    reloadConversationList().catch(ignore);
  }
  useStarsVersionStore.getState().changed();
}

/**
 * The server's copy of a message the user sent with a pending copy: it replaces the pending copy, or the
 * pending copy just goes when the hub delivered the server copy first. The list's last message follows.
 */
export function reconcileSentMessage(conversationId: number, pendingId: number, stored: ChatMessage): void {
  const state = useSessionStore.getState();
  const list = state.chatMessages[conversationId] ?? [];
  const already = list.some((m) => m.id === stored.id);
  const nextList = already
    ? list.filter((m) => m.id !== pendingId)
    : list.some((m) => m.id === pendingId)
      ? list.map((m) => (m.id === pendingId ? stored : m))
      : [...list, stored];
  useSessionStore.setState({
    chatMessages: { ...state.chatMessages, [conversationId]: nextList },
    chatConversations: state.chatConversations.map((c) =>
      c.id === conversationId && c.last_message && c.last_message.id === pendingId
        ? { ...c, last_message: { ...c.last_message, id: stored.id } }
        : c,
    ),
  });
}

function toastTitle(message: ChatMessage, conversation: ChatConversation | undefined): string {
  return `${message.sender_name || conversation?.name || 'Chat'} — Mensagem`;
}

function onChatMessage(data: Data): void {
  const conversationId = idOf(data.conversation_id);
  const id = idOf(data.id);
  if (conversationId === null || id === null) return;
  const message = { ...(data as unknown as ChatMessage), id, conversation_id: conversationId };
  const before = useSessionStore.getState();
  const known = before.chatConversations.find((c) => c.id === conversationId);
  const open = before.activeConversationId === conversationId;
  // What the user wrote elsewhere is theirs already: no unread count, no toast.
  const own = isOwnMessage(message, before.sipExtension);
  before.addChatMessage(message);
  // Off screen a conversation keeps its newest page, as when the chat page leaves it: over a shift its hub
  // messages would otherwise pile up for good. Opening it loads that page again.
  if (!open) before.updateChatMessages(conversationId, (list) => trimToLatest(list, MESSAGES_PAGE_SIZE));
  before.updateConversationLastMessage(conversationId, message);
  if (!known) {
    reloadConversationList(own ? undefined : atLeastOneUnread(conversationId)).catch(ignore);
  } else {
    const name = typeof data.conversation_name === 'string' ? data.conversation_name.trim() : '';
    if (name && name !== known.name) {
      const s = useSessionStore.getState();
      s.setChatConversations(s.chatConversations.map((c) => (c.id === conversationId ? { ...c, name } : c)));
    }
    if (known.is_closed) reloadConversationList().catch(ignore);
    if (!open && !own) useSessionStore.getState().bumpChatUnread(conversationId);
  }
  if (open || own) return;
  if (before.focusOnChat) focusMainWindow();
  useSessionStore.setState({ pendingChatNavigation: true });
  const body =
    mediaPreviewText(message.message_type, message.content ?? '', message.attachments?.[0]?.mime_type) ||
    'Mensagem';
  // One toast per conversation: a newer message replaces what it shows.
  void showToastWindow({
    title: toastTitle(message, known),
    body,
    type: 'chat',
    key: `chat:${conversationId}`,
  });
}

function onChatRead(conversationId: number): void {
  const store = useSessionStore.getState();
  store.markChatRead(conversationId);
  store.updateChatMessages(conversationId, (list) => {
    let changed = false;
    const next = list.map((m) => {
      if (m.status !== 'sent' && m.status !== 'delivered') return m;
      changed = true;
      return { ...m, status: 'read' };
    });
    return changed ? next : list;
  });
}

function onChatStatus(data: Data, conversationId: number): void {
  const messageId = idOf(data.message_id);
  const status = typeof data.status === 'string' ? data.status : null;
  if (messageId === null || !status) return;
  const error = isRecord(data.error) ? data.error : null;
  const statusAt = isRecord(data.status_at) ? data.status_at : null;
  useSessionStore.getState().updateChatMessages(conversationId, (list) => {
    const index = list.findIndex((m) => m.id === messageId);
    if (index < 0) return list;
    const old = list[index];
    const next = list.slice();
    next[index] = {
      ...old,
      status,
      ...(error ? { error } : {}),
      status_at: { ...(old.status_at ?? {}), ...((statusAt ?? {}) as ChatMessage['status_at']) },
    };
    return next;
  });
}

function reactionErrorText(error: Data): string {
  const said = serverText(error.title, 'chat_reaction') || serverText(error.message, 'chat_reaction');
  return `A reação não chegou ao cliente: ${said || 'o WhatsApp não entregou'}`;
}

/** The hub's built-in chat handler. An event without its required fields changes nothing. */
export function handleChatEvent(event: string, raw: unknown): void {
  if (!isRecord(raw)) return;
  const data = raw;
  if (event === 'chat.message') {
    onChatMessage(data);
    return;
  }
  if (event === 'chat.conversation_updated') {
    reloadConversationList().catch(ignore);
    return;
  }
  const conversationId = idOf(data.conversation_id);
  if (conversationId === null) return;
  const store = useSessionStore.getState();
  switch (event) {
    case 'chat.new_conversation':
      reloadConversationList(atLeastOneUnread(conversationId))
        .then((list) => {
          if (!list || useSessionStore.getState().activeConversationId !== conversationId) return;
          return portalApi.chatMarkRead(conversationId).then(() => {
            useSessionStore.getState().markChatRead(conversationId);
          });
        })
        .catch(ignore);
      break;
    case 'chat.read':
      onChatRead(conversationId);
      break;
    case 'chat.status':
      onChatStatus(data, conversationId);
      break;
    case 'chat.message_deleted': {
      const messageId = idOf(data.message_id);
      if (messageId === null) return;
      applyMessageDeleted(
        conversationId,
        messageId,
        typeof data.scope === 'string' ? data.scope : null,
        typeof data.deleted_at === 'string' ? data.deleted_at : null,
      );
      break;
    }
    case 'chat.pins': {
      if (!Array.isArray(data.message_ids)) return;
      const ids = data.message_ids.map(idOf).filter((id): id is number => id !== null);
      store.updateChatMessages(conversationId, (list) => applyPinnedIds(list, ids));
      break;
    }
    case 'chat.reaction': {
      const messageId = idOf(data.message_id);
      if (messageId === null) return;
      const reactions = Array.isArray(data.reactions) ? (data.reactions as ChatReaction[]) : [];
      store.updateChatMessages(conversationId, (list) => applyReactions(list, messageId, reactions));
      const error = isRecord(data.error) ? data.error : null;
      if (error && data.ext_number != null && String(data.ext_number) === store.sipExtension) {
        showFlash(reactionErrorText(error), 'error');
      }
      break;
    }
    case 'chat.message_starred': {
      const messageId = idOf(data.message_id);
      if (messageId === null) return;
      store.updateChatMessages(conversationId, (list) =>
        applyStarred(list, messageId, data.starred === true),
      );
      break;
    }
    case 'chat.conversation_deleted':
      useSessionStore.setState({
        chatConversations: store.chatConversations.filter((c) => c.id !== conversationId),
        ...(store.activeConversationId === conversationId ? { activeConversationId: null } : {}),
      });
      break;
    case 'chat.conversation_closed':
      if (store.chatConversations.some((c) => c.id === conversationId)) {
        useSessionStore.setState({
          chatConversations: store.chatConversations.map((c) =>
            c.id === conversationId ? { ...c, is_closed: true } : c,
          ),
        });
      }
      break;
    default:
      break;
  }
}

/**
 * The hub connected, after a break or for the first time: messages sent while there was no connection were
 * pushed to nobody. A conversation not on screen kept the messages pushed before the break and gets those
 * pushed after it, with the ones in between missing; opening it would keep that hole, since its newest page
 * reaches into what is kept. Off screen only the pending copies stay, and opening loads the newest page
 * anew; the list is loaded again for its last messages and unread counts (the session's first load of it
 * may have been answered before the first connection); the open conversation reloads its newest page on
 * its own.
 */
function catchUpChat(): void {
  const { chatMessages, activeConversationId } = useSessionStore.getState();
  const next: Record<number, ChatMessage[]> = {};
  for (const [key, list] of Object.entries(chatMessages))
    next[Number(key)] = Number(key) === activeConversationId ? list : pendingOnly(list);
  useSessionStore.setState({ chatMessages: next });
  void loadConversations();
}

setBuiltinHubHandlers({ chatEvent: handleChatEvent, chatConnected: catchUpChat });
