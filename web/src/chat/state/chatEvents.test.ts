import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatConversation, ChatMessage } from '../../session/records/chat';
import { chatListMark, useSessionStore } from '../../session/sessionStore';
import { useFlashStore } from '../../core/ui/flash';
import { isConversationWindowExpired } from '../model/locks';

const api = vi.hoisted(() => ({
  chatConversations: vi.fn(),
  chatMarkRead: vi.fn(),
}));
const toasts = vi.hoisted(() => ({ showToastWindow: vi.fn(), focusMainWindow: vi.fn() }));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));
vi.mock('../../phone/toast/toastWindows', () => ({ ...toasts, isAppWindowActive: () => true }));

const { applyDeleteForEveryone, applyPinnedIds, applyReactions, applyStarred, toTombstone } =
  await import('./listOps');
const { handleChatEvent, reconcileSentMessage, useStarsVersionStore } = await import('./chatEvents');
const { builtinHubHandlers } = await import('../../realtime/builtinHandlers');
const { mergeLatestPage } = await import('../model/ordering');

const at = (minutes: number) => new Date(Date.UTC(2026, 11, 15, 12, minutes)).toISOString();
const msg = (id: number, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  conversation_id: 1,
  content: `m${id}`,
  message_type: 'text',
  created_at: at(id % 60),
  ...extra,
});
const conv = (id: number, extra: Partial<ChatConversation> = {}): ChatConversation => ({
  id,
  type: 'direct',
  name: `c${id}`,
  unread_count: 0,
  last_activity: at(id),
  ...extra,
});
const state = () => useSessionStore.getState();
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  api.chatConversations.mockReset();
  api.chatMarkRead.mockReset().mockResolvedValue({ success: true });
  toasts.showToastWindow.mockReset().mockResolvedValue(undefined);
  toasts.focusMainWindow.mockReset();
  useFlashStore.setState({ items: [] });
  useSessionStore.setState({
    chatConversations: [
      conv(1, { last_message: { id: 10, content: 'm10', sender_name: 'Bia', created_at: at(10) } }),
      conv(2),
    ],
    chatMessages: { 1: [msg(10), msg(11, { reply_to: { id: 10, content: 'm10' } })] },
    activeConversationId: null,
    pendingChatNavigation: false,
    sipExtension: '1001',
    focusOnChat: false,
  });
});

describe('list operations hand back the same list when nothing changes', () => {
  const list = [msg(1, { pinned: true, starred: true }), msg(2)];
  it.each([
    ['pins already as given', () => applyPinnedIds(list, [1])],
    ['star already set', () => applyStarred(list, 1, true)],
    ['star of a message not in the list', () => applyStarred(list, 9, true)],
    ['reactions of a message not in the list', () => applyReactions(list, 9, [])],
    ['delete of a message not in the list', () => applyDeleteForEveryone(list, 9, at(1))],
  ])('%s', (_name, run) => {
    expect(run()).toBe(list);
  });

  it('changes only what it must', () => {
    const pinned = applyPinnedIds(list, [2]);
    expect(pinned.map((m) => Boolean(m.pinned))).toEqual([false, true]);
    expect(applyStarred(list, 2, true)[0]).toBe(list[0]);
  });

  it('a tombstone keeps who and when, drops the rest; deleting twice returns the same list', () => {
    const quoted = [
      msg(5, {
        attachments: [{ id: 1, file_name: 'a.pdf', mime_type: 'application/pdf', file_size: 3 }],
        pinned: true,
        reactions: [{ emoji: '👍', actor_kind: 'extension' }],
        status: 'read',
        sender_name: 'Ana',
      }),
      msg(6, { reply_to: { id: 5, content: 'segredo' } }),
    ];
    const once = applyDeleteForEveryone(quoted, 5, at(7));
    expect(once[0]).toMatchObject({
      id: 5,
      content: '',
      message_type: 'text',
      deleted: true,
      deleted_at: at(7),
      pinned: false,
      status: 'read',
      sender_name: 'Ana',
    });
    expect(once[0].attachments).toBeUndefined();
    expect(once[1].reply_to).toEqual({ id: 5, deleted: true });
    expect(applyDeleteForEveryone(once, 5, at(8))).toBe(once);
    expect(toTombstone(msg(3, { deleted_at: at(2) })).deleted_at).toBe(at(2));
  });
});

describe('the hub events', () => {
  it('"chat.message" of a closed conversation: counts, toasts and asks for the focus once', () => {
    useSessionStore.setState({ focusOnChat: true });
    handleChatEvent('chat.message', msg(12, { sender_name: 'Bia', conversation_name: '  Bia Lima ' }));
    const c = state().chatConversations[0];
    expect(c).toMatchObject({ id: 1, name: 'Bia Lima', unread_count: 1, last_message: { id: 12 } });
    expect(state().chatMessages[1].map((m) => m.id)).toEqual([10, 11, 12]);
    expect(state().pendingChatNavigation).toBe(true);
    expect(toasts.focusMainWindow).toHaveBeenCalledTimes(1);
    expect(toasts.showToastWindow).toHaveBeenCalledWith({
      title: 'Bia — Mensagem',
      body: 'm12',
      type: 'chat',
      key: 'chat:1',
    });
  });

  it('"chat.message" of the open conversation: order and preview change, no count, no toast', () => {
    useSessionStore.setState({
      activeConversationId: 1,
      chatConversations: [conv(2, { last_activity: at(50) }), conv(1)],
    });
    handleChatEvent('chat.message', msg(12, { created_at: at(55) }));
    expect(state().chatConversations.map((c) => [c.id, c.unread_count])).toEqual([
      [1, 0],
      [2, 0],
    ]);
    expect(toasts.showToastWindow).not.toHaveBeenCalled();
    expect(state().pendingChatNavigation).toBe(false);
  });

  it('a conversation off screen keeps only its newest 50 hub messages; the open one keeps them all', () => {
    useSessionStore.setState({ chatMessages: {} });
    for (let id = 100; id < 160; id += 1) {
      handleChatEvent('chat.message', msg(id));
      handleChatEvent('chat.message', msg(id, { conversation_id: 2 }));
      if (id === 100) useSessionStore.setState({ activeConversationId: 2 });
    }
    expect(state().chatMessages[1].map((m) => m.id)).toEqual(Array.from({ length: 50 }, (_, i) => 110 + i));
    expect(state().chatMessages[2]).toHaveLength(60);
  });

  it('after a break in the hub, a conversation off screen opens with no hole where the break was', () => {
    const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
    const pending = msg(-1, { conversation_id: 2 });
    useSessionStore.setState({
      activeConversationId: 1,
      chatMessages: {
        1: [msg(5)],
        2: [msg(9, { conversation_id: 2 }), msg(10, { conversation_id: 2 }), pending],
      },
    });
    // 11 to 13 were sent while the hub was away; 14 to 61 came after it was back.
    api.chatConversations.mockResolvedValue({ success: true, data: [] });
    builtinHubHandlers().chatConnected();
    for (const id of range(14, 61)) handleChatEvent('chat.message', msg(id, { conversation_id: 2 }));
    expect(state().chatMessages[1].map((m) => m.id)).toEqual([5]);
    // Opening it: the server's newest page of 50 starts inside the break.
    const page = range(12, 61).map((id) => msg(id, { conversation_id: 2 }));
    const shown = mergeLatestPage(state().chatMessages[2], page, false).map((m) => m.id);
    expect(shown).toEqual([...range(12, 61), -1]);
  });

  it('every connection, the first one too, loads the list again for what was sent while there was none', async () => {
    // The session's first load answered before the first connection: conversation 1 had nothing unread.
    const later = conv(1, {
      unread_count: 2,
      last_activity: at(30),
      last_message: { id: 30, content: 'Oi?', sender_name: 'Ana', created_at: at(30) },
    });
    api.chatConversations.mockResolvedValue({ success: true, data: [later, conv(2)] });
    builtinHubHandlers().chatConnected();
    await vi.waitFor(() => expect(state().chatConversations[0].unread_count).toBe(2));
    expect(state().chatConversations[0].last_message?.content).toBe('Oi?');
  });

  it("the user's own message from another device counts nothing and raises no toast", () => {
    handleChatEvent('chat.message', msg(12, { sender_ext_number: '1001' }));
    expect(state().chatConversations[0].unread_count).toBe(0);
    expect(toasts.showToastWindow).not.toHaveBeenCalled();
    expect(state().pendingChatNavigation).toBe(false);
  });

  it('a message for an unknown conversation reloads the list with at least one unread, and toasts', async () => {
    api.chatConversations.mockResolvedValue({ data: [conv(7, { unread_count: 0 }), conv(1)] });
    handleChatEvent('chat.message', msg(70, { conversation_id: 7, sender_name: 'Novo' }));
    await flush();
    expect(state().chatConversations.find((c) => c.id === 7)?.unread_count).toBe(1);
    expect(toasts.showToastWindow).toHaveBeenCalledTimes(1);
  });

  it('an event without its required fields changes nothing', () => {
    const before = state();
    for (const [name, data] of [
      ['chat.message', { id: 5 }],
      ['chat.status', { conversation_id: 1, message_id: 10 }],
      ['chat.pins', { conversation_id: 1 }],
      ['chat.reaction', { conversation_id: 1 }],
      ['chat.read', {}],
    ] as const) {
      handleChatEvent(name, data);
    }
    expect(state().chatMessages).toBe(before.chatMessages);
    expect(state().chatConversations).toBe(before.chatConversations);
  });

  it.each([
    ['chat.read', { conversation_id: 1 }, (m: ChatMessage[]) => m.map((x) => x.status), ['read', 'read']],
    [
      'chat.status',
      {
        conversation_id: 1,
        message_id: 10,
        status: 'failed',
        error: { title: 'x' },
        status_at: { failed: at(9) },
      },
      (m: ChatMessage[]) => [m[0].status, m[0].error?.title, m[0].status_at],
      ['failed', 'x', { sent: at(1), failed: at(9) }],
    ],
    [
      'chat.pins',
      { conversation_id: 1, message_ids: [11] },
      (m: ChatMessage[]) => m.map((x) => Boolean(x.pinned)),
      [false, true],
    ],
    [
      'chat.reaction',
      { conversation_id: 1, message_id: 10, reactions: [{ emoji: '👍', actor_kind: 'extension' }] },
      (m: ChatMessage[]) => m[0].reactions?.map((r) => r.emoji),
      ['👍'],
    ],
    [
      'chat.message_starred',
      { conversation_id: 1, message_id: 11, starred: true },
      (m: ChatMessage[]) => m.map((x) => Boolean(x.starred)),
      [false, true],
    ],
    [
      'chat.message_deleted',
      { conversation_id: 1, message_id: 10, scope: 'everyone', deleted_at: at(20) },
      (m: ChatMessage[]) => [m[0].deleted, m[0].content, m[1].reply_to?.deleted],
      [true, '', true],
    ],
    [
      'chat.message_deleted',
      { conversation_id: 1, message_id: 11, scope: 'me' },
      (m: ChatMessage[]) => m.map((x) => x.id),
      [10],
    ],
  ])('%s changes the cached messages', (name, data, read, expected) => {
    useSessionStore.setState({
      chatMessages: {
        1: [
          msg(10, { status: 'delivered', status_at: { sent: at(1) } }),
          msg(11, { status: 'sent', reply_to: { id: 10, content: 'm10' } }),
        ],
      },
    });
    api.chatConversations.mockResolvedValue({ data: state().chatConversations });
    handleChatEvent(name, data);
    expect(read(state().chatMessages[1])).toEqual(expected);
  });

  it('a deletion raises the starred version and reloads the list when it was the last message', async () => {
    api.chatConversations.mockResolvedValue({ data: [conv(1), conv(2)] });
    const version = useStarsVersionStore.getState().version;
    handleChatEvent('chat.message_deleted', { conversation_id: 1, message_id: 10, scope: 'me' });
    await flush();
    expect(api.chatConversations).toHaveBeenCalledTimes(1);
    expect(useStarsVersionStore.getState().version).toBe(version + 1);
    handleChatEvent('chat.message_deleted', { conversation_id: 1, message_id: 3, scope: 'me' });
    expect(api.chatConversations).toHaveBeenCalledTimes(1);
  });

  it('a reaction error flashes only for the extension that reacted', () => {
    handleChatEvent('chat.reaction', {
      conversation_id: 1,
      message_id: 10,
      error: { title: 'Recusada' },
      ext_number: '1002',
    });
    expect(useFlashStore.getState().items).toEqual([]);
    handleChatEvent('chat.reaction', {
      conversation_id: 1,
      message_id: 10,
      error: { message: 'Sem rede' },
      ext_number: '1001',
    });
    expect(useFlashStore.getState().items.map((i) => [i.text, i.tone])).toEqual([
      ['A reação não chegou ao cliente: Sem rede', 'error'],
    ]);
  });

  it('a deleted open conversation leaves nothing open; a closed one is marked closed', () => {
    useSessionStore.setState({ activeConversationId: 1 });
    handleChatEvent('chat.conversation_closed', { conversation_id: 2 });
    expect(state().chatConversations.find((c) => c.id === 2)?.is_closed).toBe(true);
    handleChatEvent('chat.conversation_deleted', { conversation_id: 1 });
    expect(state().activeConversationId).toBeNull();
    expect(state().chatConversations.map((c) => c.id)).toEqual([2]);
    expect(state().chatMessages[1]).toHaveLength(2);
  });

  it('"chat.new_conversation" of the open conversation reloads and marks it read', async () => {
    useSessionStore.setState({ activeConversationId: 7 });
    api.chatConversations.mockResolvedValue({ data: [conv(7, { unread_count: 0 })] });
    handleChatEvent('chat.new_conversation', { conversation_id: 7 });
    await flush();
    await flush();
    expect(api.chatMarkRead).toHaveBeenCalledWith(7);
    expect(state().chatConversations[0].unread_count).toBe(0);
  });
});

describe('own sends meet the hub copy in either order', () => {
  const pending = msg(-5, { sender_name: 'Eu', status: 'sent' });
  const stored = msg(12, { content: 'oi' });
  const setup = () => {
    useSessionStore.setState({ chatMessages: { 1: [msg(10)] } });
    state().addChatMessage(pending);
    state().updateConversationLastMessage(1, pending);
  };
  it.each([
    ['the answer first', () => reconcileSentMessage(1, -5, stored)],
    [
      'the hub first',
      () => {
        handleChatEvent('chat.message', { ...stored, sender_ext_number: '1001' });
        reconcileSentMessage(1, -5, stored);
      },
    ],
  ])('%s: one copy with the server id, and the list points at it', (_name, run) => {
    setup();
    run();
    expect(state().chatMessages[1].map((m) => m.id)).toEqual([10, 12]);
    expect(state().chatConversations.find((c) => c.id === 1)?.last_message?.id).toBe(12);
    expect(state().chatConversations.find((c) => c.id === 1)?.unread_count).toBe(0);
  });
});

describe('unread counts across list loads', () => {
  it('the server may lower a count, except one a message raised while the load was out', () => {
    useSessionStore.setState({
      chatConversations: [conv(1, { unread_count: 5 }), conv(2, { unread_count: 4 })],
    });
    const mark = chatListMark();
    state().bumpChatUnread(2);
    state().setChatConversations([conv(1, { unread_count: 2 }), conv(2, { unread_count: 1 })], mark);
    expect(state().chatConversations.map((c) => c.unread_count)).toEqual([2, 5]);
    state().setChatConversations(
      [conv(1, { unread_count: 7 }), conv(2, { unread_count: 1 })],
      chatListMark(),
    );
    expect(state().chatConversations.map((c) => c.unread_count)).toEqual([7, 1]);
  });

  it("an answer older than a customer's message keeps the message's facts; a later one may move them", () => {
    // Two days old: the WhatsApp window is closed until the customer writes.
    const stale = {
      channel_type: 'whatsapp',
      last_activity: at(1),
      last_message: { id: 10, content: 'template', sender_name: 'Eu', created_at: at(1) },
      metadata: { last_customer_message_at: '2026-12-13T12:00:00.000Z', external_phone: '+55' },
    };
    useSessionStore.setState({ chatConversations: [conv(2), conv(1, stale)] });
    const mark = chatListMark();
    const customer = msg(20, { sender_kind: 'customer', created_at: at(30), content: 'oi' });
    handleChatEvent('chat.message', customer);
    state().setChatConversations([conv(2), conv(1, { ...stale, unread_count: 1 })], mark);
    const [first] = state().chatConversations;
    expect(first.id).toBe(1);
    expect(first.last_activity).toBe(at(30));
    expect(first.last_message?.id).toBe(20);
    expect(first.metadata).toEqual({ last_customer_message_at: at(30), external_phone: '+55' });
    expect(first.unread_count).toBe(1);
    expect(isConversationWindowExpired(first, false, Date.parse(at(31)))).toBe(false);

    // An answer asked for after the message is the server's word, even about these facts.
    state().setChatConversations([conv(1, stale), conv(2)], chatListMark());
    expect(state().chatConversations[0].last_message?.id).toBe(10);
    // One asked for before it but answered with it, or newer, is taken as it is.
    const fresher = { ...stale, last_activity: at(40), last_message: { ...stale.last_message, id: 21 } };
    const before = chatListMark();
    handleChatEvent('chat.message', customer);
    state().setChatConversations([conv(1, fresher), conv(2)], before);
    expect(state().chatConversations[0].last_message?.id).toBe(21);
  });

  it('sign-out empties the chat slice', () => {
    useSessionStore.setState({ activeConversationId: 1 });
    state().logout('test');
    expect(state().chatConversations).toEqual([]);
    expect(state().chatMessages).toEqual({});
    expect(state().activeConversationId).toBeNull();
  });
});
