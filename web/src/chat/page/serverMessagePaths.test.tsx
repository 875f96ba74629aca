// A message reaches the store by two paths, the conversation's REST answer and the hub's push: whatever the
// server puts in it, both give the same record, cut and dropped alike.
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CUT_MARK, TEXT_LIMITS } from '../../core/guard/shape';
import type { ChatConversation, ChatMessage } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { CoordinationClient } from '../../realtime/coordinationClient';
import { builtinHubHandlers } from '../../realtime/builtinHandlers';
import { eventFrame, FakeHubSocket, recordingLogger } from '../../realtime/testSockets';

const api = vi.hoisted(() => ({
  chatMessages: vi.fn(),
  chatMarkRead: vi.fn(),
  chatConversationSessions: vi.fn(),
  chatConversations: vi.fn(),
}));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));
vi.mock('../../phone/toast/toastWindows', () => ({
  showToastWindow: vi.fn(),
  focusMainWindow: vi.fn(),
  isAppWindowActive: () => true,
}));
const log = vi.hoisted(() => ({ warn: vi.fn() }));
vi.mock('../../core/log/appLog', async (actual) => {
  const real = await actual<typeof import('../../core/log/appLog')>();
  return { ...real, appLog: { ...real.appLog, warn: log.warn } };
});

await import('../state/chatEvents');
const { readChatMessageEntries, readChatMessages } = await import('../../session/records/chatShapes');
const { useOpenConversation } = await import('./useOpenConversation');

const noop = () => undefined;
const conv: ChatConversation = { id: 1, type: 'direct', name: 'Ana', channel_type: 'internal' };
const base = {
  id: 51,
  conversation_id: 1,
  sender_name: 'Ana',
  sender_ext_number: '1002',
  content: 'Olá',
  message_type: 'text',
  status: 'delivered',
  created_at: '2026-03-10T12:00:00Z',
};
const HUGE = 'x'.repeat(4_000_000);
const cut = (kind: keyof typeof TEXT_LIMITS) => `${'x'.repeat(TEXT_LIMITS[kind])}${CUT_MARK}`;
const longPdf = `${'r'.repeat(296)}.pdf`;

function reset() {
  useSessionStore.setState({
    chatConversations: [conv],
    chatMessages: {},
    activeConversationId: null,
    sipExtension: '1001',
  });
}

async function throughRest(message: Record<string, unknown>): Promise<ChatMessage> {
  reset();
  api.chatMessages.mockResolvedValue({ success: true, data: [message] });
  const hook = renderHook(() => {
    const id = useSessionStore((s) => s.activeConversationId);
    return useOpenConversation(id === 1 ? conv : null);
  });
  act(() => useSessionStore.getState().setActiveConversation(1));
  await waitFor(() => expect(useSessionStore.getState().chatMessages[1]).toHaveLength(1));
  hook.unmount();
  return useSessionStore.getState().chatMessages[1][0];
}

function throughHub(message: Record<string, unknown>): ChatMessage | undefined {
  reset();
  useSessionStore.setState({ activeConversationId: 1 });
  const client = new CoordinationClient({
    getHubUrl: () => 'wss://pbx.example.com/ws',
    getAccessToken: () => 'tok',
    refreshAccessToken: () => Promise.resolve(false),
    onSessionKicked: noop,
    setPresenceMap: noop,
    setPresence: noop,
    log: recordingLogger(),
    createSocket: (url, protocols) => new FakeHubSocket(url, protocols),
    handlers: builtinHubHandlers,
  });
  client.connect();
  FakeHubSocket.last().accept();
  FakeHubSocket.last().deliverFrames(eventFrame('chat.message', message));
  client.close();
  return useSessionStore.getState().chatMessages[1]?.[0];
}

// Each case a minute after the one before: a kind of record's odd shape is logged once a minute.
let minute = 0;

beforeEach(() => {
  minute += 1;
  vi.spyOn(Date, 'now').mockReturnValue(Date.UTC(2026, 2, 10, 12) + minute * 60_000);
  for (const fn of Object.values(api)) fn.mockReset();
  api.chatMarkRead.mockResolvedValue({ success: true });
  api.chatConversationSessions.mockResolvedValue({ success: true, data: [] });
  log.warn.mockReset();
  FakeHubSocket.reset();
});

afterEach(() => {
  reset();
  vi.restoreAllMocks();
});

type Case = [what: string, sent: Record<string, unknown>, stored: Record<string, unknown>];

const OVERLONG: Case[] = [
  ['a 4,000,000-character body', { content: HUGE }, { content: cut('body') }],
  ['a long sender', { sender_name: HUGE }, { sender_name: cut('name') }],
  ['a long transcript', { transcript: HUGE }, { transcript: cut('body') }],
  [
    'a long quoted text',
    { reply_to_id: 9, reply_to: { id: 9, content: HUGE } },
    { reply_to_id: 9, reply_to: { id: 9, content: cut('preview') } },
  ],
  [
    'a 300-character file name, whose extension stays',
    { message_type: 'document', attachments: [{ id: 3, file_name: longPdf, mime_type: 'application/pdf' }] },
    {
      message_type: 'document',
      attachments: [
        {
          id: 3,
          file_name: `${'r'.repeat(TEXT_LIMITS.name - '.pdf'.length - CUT_MARK.length)}${CUT_MARK}.pdf`,
          mime_type: 'application/pdf',
        },
      ],
    },
  ],
];

const WRONG_OPTIONAL: Case[] = [
  ['a number inside status_at', { status_at: { sent: 'x', read: 17 } }, { status_at: { sent: 'x' } }],
  ['a sender_name sent as an object', { sender_name: { first: 'Ana' } }, { sender_name: undefined }],
  ['a template sent as a text', { template: 'boas-vindas' }, { template: undefined }],
  ['attachments sent as one record', { attachments: { id: 3 } }, { attachments: undefined }],
  ['a reaction without its emoji', { reactions: [{ actor_kind: 'customer' }] }, { reactions: undefined }],
  ['a quoted message sent as its id', { reply_to: 9 }, { reply_to: undefined }],
  ['a content sent as a number', { content: 42 }, { content: '' }],
];

describe('a message from the REST answer and from the hub', () => {
  it.each(OVERLONG)('%s: both paths store the same record, cut with the mark', async (_, sent, stored) => {
    const rest = await throughRest({ ...base, ...sent });
    const hub = throughHub({ ...base, ...sent });
    expect(rest).toEqual({ ...base, ...stored });
    expect(hub).toEqual(rest);
  });

  it.each(WRONG_OPTIONAL)(
    '%s: the message is applied with its fallback, by both paths',
    async (_, sent, stored) => {
      const rest = await throughRest({ ...base, ...sent });
      expect(rest).toEqual({ ...base, ...stored });
      expect(log.warn).toHaveBeenCalledWith('rest_record_member_dropped', expect.objectContaining({}));
      expect(throughHub({ ...base, ...sent })).toEqual(rest);
    },
  );

  it('logs the odd members of a kind of record once a minute, however many records have them', async () => {
    const odd = (id: number) => ({ ...base, id, sender_name: { first: 'Ana' } });
    await throughRest(odd(60));
    await throughRest(odd(61));
    expect(log.warn.mock.calls.filter(([event]) => event === 'rest_record_member_dropped')).toEqual([
      ['rest_record_member_dropped', { what: 'chat_messages', fields: ['sender_name'] }],
    ]);
  });

  it('leaves out only the message that lacks what it needs, and logs its field', async () => {
    reset();
    api.chatMessages.mockResolvedValue({
      success: true,
      data: [
        { ...base, id: 52 },
        { ...base, id: { bad: 1 } },
      ],
    });
    renderHook(() => useOpenConversation(conv));
    act(() => useSessionStore.getState().setActiveConversation(1));
    await waitFor(() => expect(useSessionStore.getState().chatMessages[1]?.map((m) => m.id)).toEqual([52]));
    expect(log.warn).toHaveBeenCalledWith('rest_record_invalid', { what: 'chat_messages', field: 'id' });
  });
});

describe('messages in the other REST answers that hold them', () => {
  it.each<[string, () => unknown]>([
    ['a search hit', () => readChatMessages([{ ...base, content: HUGE }])?.[0]],
    [
      'a starred entry',
      () =>
        readChatMessageEntries<{ message: ChatMessage }>([{ message: { ...base, content: HUGE } }])?.[0]
          .message,
    ],
  ])('%s is cut as the thread cuts it', (_, read) => {
    expect(read()).toEqual({ ...base, content: cut('body') });
  });
});
