import { describe, expect, it } from 'vitest';
import type { ChatCaps } from './capabilities';
import { NO_CHAT_CAPS } from './capabilities';
import {
  canPinInConversation,
  copyableText,
  deleteOptions,
  forwardResultText,
  forwardTargetState,
  isForwardable,
  messageActions,
  visibleMessageText,
  type MessageActionContext,
} from './messageRules';
import type { ChatConversation, ChatLock, ChatMessage } from '../../session/records/chat';

const NOW = Date.parse('2026-03-10T12:00:00.000Z');
const DAY = 24 * 60 * 60 * 1000;
const ALL: ChatCaps = { reactions: true, pins: true, stars: true, forward: true, deleteScopes: true };

const msg = (extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id: 50,
  conversation_id: 1,
  content: 'olá',
  message_type: 'text',
  created_at: new Date(NOW - 60_000).toISOString(),
  ...extra,
});

const ctx = (extra: Partial<MessageActionContext> = {}): MessageActionContext => ({
  channel: 'internal',
  lock: null,
  caps: ALL,
  now: NOW,
  ...extra,
});

const photo = { id: 3, file_name: 'IMG_1.jpg', mime_type: 'image/jpeg', file_size: 1000 };

describe('messageActions', () => {
  it('offers everything, in menu order, on an unlocked internal message with every capability', () => {
    expect(messageActions(msg(), ctx())).toEqual([
      'react',
      'reply',
      'copy',
      'forward',
      'pin',
      'star',
      'delete',
    ]);
    expect(messageActions(msg({ pinned: true, starred: true }), ctx())).toEqual([
      'react',
      'reply',
      'copy',
      'forward',
      'unpin',
      'unstar',
      'delete',
    ]);
  });

  it.each([
    ['a pending message', msg({ id: -1773144000000 }), ctx(), []],
    ['an id of 0', msg({ id: 0 }), ctx(), []],
    ['a system message', msg({ message_type: 'system' }), ctx(), []],
    ['a deleted internal message', msg({ deleted: true, content: '' }), ctx(), ['delete']],
    [
      'a deleted message without delete scopes',
      msg({ deleted: true }),
      ctx({ caps: { ...ALL, deleteScopes: false } }),
      [],
    ],
    ['a deleted customer-conversation message', msg({ deleted: true }), ctx({ channel: 'whatsapp' }), []],
    ['no capabilities', msg(), ctx({ caps: NO_CHAT_CAPS }), ['reply', 'copy']],
  ])('%s', (_, message, context, actions) => {
    expect(messageActions(message, context)).toEqual(actions);
  });

  it('under a queue lock offers neither react, reply nor pin; a closed conversation keeps pin', () => {
    const customer = msg({ sender_kind: 'customer' });
    expect(messageActions(customer, ctx({ channel: 'whatsapp', lock: 'queue' }))).toEqual([
      'copy',
      'forward',
      'star',
    ]);
    expect(messageActions(customer, ctx({ channel: 'whatsapp', lock: 'closed' }))).toEqual([
      'copy',
      'forward',
      'pin',
      'star',
    ]);
  });

  it('reacts on WhatsApp only to customer messages of the last 30 days, never on WebChat or SMS', () => {
    const reacts = (message: ChatMessage, channel: MessageActionContext['channel']) =>
      messageActions(message, ctx({ channel })).includes('react');
    const at = (ms: number) => new Date(NOW - ms).toISOString();
    expect(reacts(msg({ sender_kind: 'customer', created_at: at(30 * DAY) }), 'whatsapp')).toBe(true);
    expect(reacts(msg({ sender_kind: 'customer', created_at: at(31 * DAY) }), 'whatsapp')).toBe(false);
    expect(reacts(msg({ sender_kind: 'customer', created_at: 'bad' }), 'whatsapp')).toBe(false);
    expect(reacts(msg({ sender_kind: 'agent' }), 'whatsapp')).toBe(false);
    expect(reacts(msg({ sender_kind: 'customer' }), 'webchat')).toBe(false);
    expect(reacts(msg({ sender_kind: 'customer' }), 'sms')).toBe(false);
    expect(reacts(msg({ created_at: at(400 * DAY) }), 'internal')).toBe(true);
  });
});

describe('canPinInConversation', () => {
  it.each<[ChatLock, ChatLock | undefined, boolean]>([
    [null, undefined, true],
    ['closed', undefined, true],
    ['expired', undefined, true],
    ['bot', undefined, false],
    ['queue', undefined, false],
    ['hubspot', undefined, false],
    ['assigned_elsewhere', undefined, false],
    ['history', undefined, false],
    ['history', null, true],
    ['history', 'closed', true],
    ['history', 'assigned_elsewhere', false],
  ])('lock %s with live lock %s: %s', (lock, liveLock, allowed) => {
    expect(canPinInConversation({ caps: ALL, lock, liveLock })).toBe(allowed);
  });

  it('needs the pins capability', () => {
    expect(canPinInConversation({ caps: { ...ALL, pins: false }, lock: null })).toBe(false);
  });
});

describe('texts of a message', () => {
  it('hides a caption that is only the file name, yet the file still forwards', () => {
    const image = msg({ message_type: 'image', content: 'IMG_1.jpg', attachments: [photo] });
    expect(visibleMessageText(image)).toBe('');
    expect(isForwardable(image)).toBe(true);
    expect(copyableText(image)).toBeNull();
    expect(isForwardable(msg({ content: '   ' }))).toBe(false);
  });

  it('copies the text, else a voice note transcript, never a deleted message', () => {
    expect(copyableText(msg({ content: 'oi' }))).toEqual({ text: 'oi', transcript: false });
    expect(copyableText(msg({ content: '', message_type: 'audio', transcript: 'me liga' }))).toEqual({
      text: 'me liga',
      transcript: true,
    });
    expect(copyableText(msg({ deleted: true, transcript: 'x' }))).toBeNull();
    expect(messageActions(msg({ content: '', transcript: 'me liga' }), ctx())).toContain('copy');
  });
});

describe('forwardTargetState', () => {
  const conv = (extra: Partial<ChatConversation>): ChatConversation => ({
    id: 9,
    type: 'direct',
    name: 'Alvo',
    metadata: { last_customer_message_at: new Date(NOW - 60_000).toISOString() },
    session: { id: 4, status: 'assigned', agent_number: '901' },
    ...extra,
  });
  const external = { internalSource: false, myAgentNumber: '901', now: NOW, hasFile: false };

  it('keeps messages within their own kind', () => {
    expect(
      forwardTargetState(conv({ channel_type: 'whatsapp' }), { ...external, internalSource: true }),
    ).toBe('hide');
    expect(forwardTargetState(conv({ channel_type: 'internal' }), external)).toBe('hide');
    expect(
      forwardTargetState(conv({ channel_type: 'internal', session: null }), {
        ...external,
        internalSource: true,
      }),
    ).toBeNull();
  });

  it.each([
    ['assigned to me', conv({ channel_type: 'whatsapp' }), null],
    [
      'assigned without an agent',
      conv({ channel_type: 'webchat', session: { id: 4, status: 'assigned' } }),
      null,
    ],
    [
      'another agent',
      conv({ channel_type: 'sms', session: { id: 4, status: 'assigned', agent_number: '900' } }),
      'hide',
    ],
    ['in the queue', conv({ channel_type: 'whatsapp', session: { id: 4, status: 'waiting' } }), 'hide'],
    ['without a session', conv({ channel_type: 'sms', session: null }), 'hide'],
    ['closed', conv({ channel_type: 'sms', is_closed: true }), 'hide'],
    ['out of its window', conv({ channel_type: 'whatsapp', metadata: {} }), 'hide'],
  ])('a customer conversation %s', (_, target, state) => {
    expect(forwardTargetState(target, external)).toBe(state);
  });

  it('lists a text-only channel with its reason when a file is forwarded', () => {
    const withFile = { ...external, hasFile: true };
    expect(forwardTargetState(conv({ channel_type: 'sms' }), withFile)).toBe('Este canal só recebe texto');
    expect(forwardTargetState(conv({ channel_type: 'whatsapp' }), withFile)).toBeNull();
  });

  it('reports each target', () => {
    expect(forwardResultText(false, 'x')).toBe('Encaminhada');
    expect(forwardResultText(true, 'Conversa encerrada')).toBe('Conversa encerrada');
    expect(forwardResultText(true, '')).toBe('Não foi possível encaminhar');
  });
});

describe('deleteOptions', () => {
  const at = (ms: number) => new Date(NOW - ms).toISOString();
  it.each([
    ['own, exactly 48 h old', msg({ created_at: at(48 * 3600_000) }), true, 'ok'],
    ['own, 48 h and 1 s old', msg({ created_at: at(48 * 3600_000 + 1000) }), true, 'expired'],
    ['own, unparseable time', msg({ created_at: 'x' }), true, 'expired'],
    ["someone else's", msg(), false, null],
    ['own, already deleted', msg({ deleted: true }), true, null],
  ])('%s', (_, message, mine, everyone) => {
    expect(deleteOptions(message, { mine, now: NOW, hours: 48 })).toEqual({ everyone, me: true });
  });
});
