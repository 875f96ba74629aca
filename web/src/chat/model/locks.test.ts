import { describe, expect, it } from 'vitest';
import {
  canManageSession,
  conversationLock,
  CUSTOMER_WINDOW_MS,
  isConversationWindowExpired,
  isWindowExpired,
} from './locks';
import type { ChatConversation } from '../../session/records/chat';

const NOW = Date.parse('2026-03-10T12:00:00Z');
const iso = (ms: number) => new Date(ms).toISOString();

const conv = (extra: Partial<ChatConversation> = {}): ChatConversation => ({
  id: 7,
  type: 'direct',
  name: 'Cliente',
  channel_type: 'whatsapp',
  metadata: { last_customer_message_at: iso(NOW - 60_000) },
  ...extra,
});

describe('the customer window', () => {
  it.each([
    ['exactly 24 hours ago', iso(NOW - CUSTOMER_WINDOW_MS), false],
    ['24 hours and 1 ms ago', iso(NOW - CUSTOMER_WINDOW_MS - 1), true],
    ['absent', undefined, true],
    ['empty', '', true],
    ['unparseable', 'ontem', false],
  ])('a last customer message %s: expired %s', (_, at, expired) => {
    expect(isWindowExpired(at, NOW)).toBe(expired);
  });

  it('applies to WhatsApp only, and the server verdict wins over the clock', () => {
    const stale = { metadata: { last_customer_message_at: iso(NOW - 2 * CUSTOMER_WINDOW_MS) } };
    expect(isConversationWindowExpired(conv(stale), false, NOW)).toBe(true);
    expect(isConversationWindowExpired(conv({ ...stale, channel_type: 'webchat' }), true, NOW)).toBe(false);
    expect(isConversationWindowExpired(conv({ metadata: null, channel_type: 'sms' }), false, NOW)).toBe(
      false,
    );
    expect(isConversationWindowExpired(conv(), true, NOW)).toBe(true);
  });
});

describe('conversationLock', () => {
  const stale = { last_customer_message_at: iso(NOW - 2 * CUSTOMER_WINDOW_MS) };
  it.each([
    ['history wins over everything', conv({ is_closed: true }), { viewingHistory: true }, 'history'],
    ['closed wins over the bot', conv({ is_closed: true, session: { id: 1, status: 'bot' } }), {}, 'closed'],
    ['bot', conv({ session: { id: 1, status: 'bot' } }), {}, 'bot'],
    ['waiting', conv({ session: { id: 1, status: 'waiting' } }), {}, 'queue'],
    ['offered', conv({ session: { id: 1, status: 'offered' } }), {}, 'queue'],
    ['hubspot', conv({ session: { id: 1, status: 'hubspot' } }), {}, 'hubspot'],
    [
      'another agent wins over an expired window',
      conv({ metadata: stale, session: { id: 1, status: 'assigned', agent_number: '900' } }),
      { myAgentNumber: '901' },
      'assigned_elsewhere',
    ],
    [
      'the own agent',
      conv({ session: { id: 1, status: 'assigned', agent_number: '901' } }),
      { myAgentNumber: '901' },
      null,
    ],
    [
      'a user without an agent number',
      conv({ session: { id: 1, status: 'assigned', agent_number: '900' } }),
      {},
      null,
    ],
    ['no session data, inside the window', conv(), {}, null],
    ['no session data, outside the window', conv({ metadata: stale }), {}, 'expired'],
    ['server-expired', conv(), { serverExpired: true }, 'expired'],
    [
      'internal ignores session states',
      conv({ channel_type: null, session: { id: 1, status: 'bot' } }),
      {},
      null,
    ],
    ['WebChat has no window', conv({ channel_type: 'webchat', metadata: null }), {}, null],
  ] as const)('%s', (_, conversation, context, lock) => {
    expect(conversationLock(conversation, { now: NOW, ...context })).toBe(lock);
  });

  it('takes status and agent from the shown session, each else from the conversation summary', () => {
    const c = conv({ session: { id: 2, status: 'assigned', agent_number: '900' } });
    const lock = (session: { status: string; agent_number?: string | null }) =>
      conversationLock(c, { now: NOW, myAgentNumber: '901', session });
    expect(lock({ status: 'bot' })).toBe('bot');
    expect(lock({ status: 'assigned', agent_number: '901' })).toBeNull();
    // A session record without the agent leaves the summary's agent in force.
    expect(lock({ status: 'assigned', agent_number: null })).toBe('assigned_elsewhere');
    expect(lock({ status: 'assigned' })).toBe('assigned_elsewhere');
  });
});

describe('canManageSession', () => {
  it.each([
    ['internal', conv({ channel_type: 'internal', session: { id: 1, status: 'assigned' } }), '901', false],
    ['closed', conv({ is_closed: true, session: { id: 1, status: 'assigned' } }), '901', false],
    ['queued', conv({ session: { id: 1, status: 'waiting' } }), '901', false],
    ['mine', conv({ session: { id: 1, status: 'assigned', agent_number: '901' } }), '901', true],
    ['no agent on it', conv({ session: { id: 1, status: 'assigned' } }), '901', true],
    [
      'no agent number of mine',
      conv({ session: { id: 1, status: 'assigned', agent_number: '900' } }),
      '',
      true,
    ],
    ["another agent's", conv({ session: { id: 1, status: 'assigned', agent_number: '900' } }), '901', false],
  ])('%s: %s', (_, conversation, me, allowed) => {
    expect(canManageSession(conversation, null, me)).toBe(allowed);
  });

  it('prefers the given session, field by field', () => {
    const c = conv({ session: { id: 1, status: 'waiting' } });
    expect(canManageSession(c, { status: 'assigned', agent_number: '901' }, '901')).toBe(true);
    const held = conv({ session: { id: 1, status: 'assigned', agent_number: '900' } });
    expect(canManageSession(held, { status: 'assigned', agent_number: null }, '901')).toBe(false);
    expect(canManageSession(held, { status: 'assigned', agent_number: '901' }, '901')).toBe(true);
  });
});
