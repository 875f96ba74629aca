import { describe, expect, it } from 'vitest';
import {
  conversationInScope,
  conversationKind,
  isDirectInternal,
  isOwnMessage,
  matchesListFilter,
  normalizeChannel,
} from './channels';
import type { ChatConversation } from '../../session/records/chat';

const conv = (extra: Partial<ChatConversation> = {}): ChatConversation => ({
  id: 1,
  type: 'direct',
  name: 'Ana',
  ...extra,
});

describe('channels and scopes', () => {
  it.each([
    [undefined, 'internal'],
    [null, 'internal'],
    ['', 'internal'],
    ['internal', 'internal'],
    ['telegram', 'internal'],
    ['WhatsApp', 'internal'],
    ['whatsapp', 'whatsapp'],
    ['webchat', 'webchat'],
    ['sms', 'sms'],
  ])('normalizeChannel(%s) is %s', (raw, channel) => {
    expect(normalizeChannel(raw)).toBe(channel);
  });

  it('lists an unknown channel on "/chat" only, a customer channel on "/social" only', () => {
    const unknown = conv({ channel_type: 'telegram' });
    const sms = conv({ channel_type: 'sms' });
    expect([conversationInScope(unknown, 'internal'), conversationInScope(unknown, 'external')]).toEqual([
      true,
      false,
    ]);
    expect([conversationInScope(sms, 'internal'), conversationInScope(sms, 'external')]).toEqual([
      false,
      true,
    ]);
  });

  it('gives the list kind by channel, and by type for internal chat', () => {
    expect(conversationKind(conv({ type: 'group' }))).toBe('group');
    expect(conversationKind(conv({ type: 'direct', channel_type: 'internal' }))).toBe('direct');
    expect(conversationKind(conv({ type: 'group', channel_type: 'whatsapp' }))).toBe('whatsapp');
    expect(isDirectInternal(conv({ channel_type: 'webchat' }))).toBe(false);
    expect(isDirectInternal(conv())).toBe(true);
  });

  it('filters by unread first, then by kind unless no kind is chosen', () => {
    const read = conv({ unread_count: 0 });
    const unreadWa = conv({ unread_count: 2, channel_type: 'whatsapp' });
    expect(matchesListFilter(read, 'all', [])).toBe(true);
    expect(matchesListFilter(read, 'unread', [])).toBe(false);
    expect(matchesListFilter(conv(), 'unread', [])).toBe(false);
    expect(matchesListFilter(unreadWa, 'unread', ['whatsapp', 'sms'])).toBe(true);
    expect(matchesListFilter(unreadWa, 'all', ['direct'])).toBe(false);
  });

  it('tells own messages by the sender extension, never for an empty extension', () => {
    expect(isOwnMessage({ sender_ext_number: '201' }, '201')).toBe(true);
    expect(isOwnMessage({ sender_ext_number: '202' }, '201')).toBe(false);
    expect(isOwnMessage({ sender_ext_number: '' }, '')).toBe(false);
    expect(isOwnMessage({}, '')).toBe(false);
  });
});
