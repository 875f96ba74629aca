import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { installHostStub } from '../test/hostStub';
import { portalApi } from './portalApi';
import { useSessionStore } from '../session/sessionStore';

const BASE = 'http://pbx.test';

interface Seen {
  method: string;
  path: string;
  query: Record<string, string>;
  body: unknown;
  type: string | null;
}

let seen: Seen[] = [];
const server = setupServer(
  http.all(`${BASE}/api/*`, async ({ request }) => {
    const url = new URL(request.url);
    const type = request.headers.get('content-type');
    let body: unknown = undefined;
    if (type?.startsWith('multipart/form-data')) {
      body = Object.fromEntries(
        [...(await request.formData()).entries()].map(([k, v]) => [k, typeof v === 'string' ? v : 'file']),
      );
    } else {
      const text = await request.text();
      body = text ? JSON.parse(text) : undefined;
    }
    seen.push({
      method: request.method,
      path: url.pathname.slice(4),
      query: Object.fromEntries(url.searchParams),
      body,
      type,
    });
    return HttpResponse.json({ success: true, data: null });
  }),
);

beforeAll(() => {
  installHostStub();
  server.listen({ onUnhandledRequest: 'error' });
  useSessionStore.getState().setApiBaseUrl(BASE);
  useSessionStore.getState().setTokens('token-1', 'refresh-1');
});
beforeEach(() => {
  seen = [];
});
afterAll(() => server.close());

type Case = [string, () => Promise<unknown>, string, string, Record<string, string>?, unknown?];

const C = '/v1/portal/chat';
const cases: Case[] = [
  ['contacts', () => portalApi.contacts(), 'GET', '/v1/portal/contacts'],
  ['controlToken', () => portalApi.controlToken(), 'GET', '/v1/portal/control/token'],
  ['chatConversations', () => portalApi.chatConversations(), 'GET', `${C}/conversations`],
  ['chatConversation', () => portalApi.chatConversation('c1'), 'GET', `${C}/conversations/c1`],
  [
    'chatCreateConversation',
    () => portalApi.chatCreateConversation({ type: 'direct', participants: [5] }),
    'POST',
    `${C}/conversations`,
    {},
    { type: 'direct', participants: [5] },
  ],
  ['chatDeleteConversation', () => portalApi.chatDeleteConversation('c1'), 'DELETE', `${C}/conversations/c1`],
  [
    'chatReopenConversation',
    () => portalApi.chatReopenConversation('c1'),
    'POST',
    `${C}/conversations/c1/reopen`,
  ],
  [
    'chatCloseConversation',
    () => portalApi.chatCloseConversation('c1'),
    'POST',
    `${C}/conversations/c1/close`,
  ],
  ['chatMarkRead', () => portalApi.chatMarkRead('c1'), 'PUT', `${C}/conversations/c1/read`],
  [
    'chatListParticipants',
    () => portalApi.chatListParticipants('c1'),
    'GET',
    `${C}/conversations/c1/participants`,
  ],
  [
    'chatAddParticipants',
    () => portalApi.chatAddParticipants('c1', [3, 4]),
    'POST',
    `${C}/conversations/c1/participants`,
    {},
    { extension_ids: [3, 4] },
  ],
  [
    'chatRemoveParticipant',
    () => portalApi.chatRemoveParticipant('c1', 'p2'),
    'DELETE',
    `${C}/conversations/c1/participants/p2`,
  ],
  [
    'chatConversationSessions',
    () => portalApi.chatConversationSessions('c1'),
    'GET',
    `${C}/conversations/c1/sessions`,
  ],
  ['chatPins', () => portalApi.chatPins('c1'), 'GET', `${C}/conversations/c1/pins`],
  ['chatCapabilities', () => portalApi.chatCapabilities(), 'GET', `${C}/capabilities`],
  ['chatChannels', () => portalApi.chatChannels(), 'GET', `${C}/channels`],
  ['chatTemplates', () => portalApi.chatTemplates(12), 'GET', `${C}/templates`, { channel_id: '12' }],
  ['chatOutbound', () => portalApi.chatOutbound({ to: '55' }), 'POST', `${C}/outbound`, {}, { to: '55' }],
  ['chatSearch', () => portalApi.chatSearch('oi'), 'GET', `${C}/search`, { q: 'oi', limit: '100' }],
  [
    'chatSearch with options',
    () => portalApi.chatSearch('oi', 20, { before: 'm9', scope: 'external' }),
    'GET',
    `${C}/search`,
    { q: 'oi', limit: '20', before: 'm9', scope: 'external' },
  ],
  ['chatTags', () => portalApi.chatTags(), 'GET', `${C}/tags`],
  [
    'chatMessages',
    () => portalApi.chatMessages('c1'),
    'GET',
    `${C}/conversations/c1/messages`,
    { limit: '50', tombstones: '1' },
  ],
  [
    'chatMessages before',
    () => portalApi.chatMessages('c1', 'm5', 20),
    'GET',
    `${C}/conversations/c1/messages`,
    { limit: '20', tombstones: '1', before: 'm5' },
  ],
  [
    'chatSendMessage',
    () => portalApi.chatSendMessage('c1', { content: 'oi' }),
    'POST',
    `${C}/conversations/c1/messages`,
    {},
    { content: 'oi' },
  ],
  [
    'chatSetReaction',
    () => portalApi.chatSetReaction('m1', '👍'),
    'PUT',
    `${C}/messages/m1/reaction`,
    {},
    { emoji: '👍' },
  ],
  ['chatRemoveReaction', () => portalApi.chatRemoveReaction('m1'), 'DELETE', `${C}/messages/m1/reaction`],
  [
    'chatForwardMessage',
    () => portalApi.chatForwardMessage('m1', ['c2', 'c3']),
    'POST',
    `${C}/messages/forward`,
    {},
    { message_ids: ['m1'], conversation_ids: ['c2', 'c3'] },
  ],
  [
    'chatDeleteMessage',
    () => portalApi.chatDeleteMessage('m1', 'all'),
    'DELETE',
    `${C}/messages/m1`,
    { scope: 'all' },
  ],
  ['chatPinMessage', () => portalApi.chatPinMessage(9), 'PUT', `${C}/messages/9/pin`, {}],
  [
    'chatPinMessage replacing',
    () => portalApi.chatPinMessage(9, true),
    'PUT',
    `${C}/messages/9/pin`,
    { replace: 'oldest' },
  ],
  ['chatUnpinMessage', () => portalApi.chatUnpinMessage(9), 'DELETE', `${C}/messages/9/pin`],
  ['chatStarMessage', () => portalApi.chatStarMessage('m1'), 'PUT', `${C}/messages/m1/star`],
  ['chatUnstarMessage', () => portalApi.chatUnstarMessage('m1'), 'DELETE', `${C}/messages/m1/star`],
  [
    'chatStarred',
    () => portalApi.chatStarred('c1'),
    'GET',
    `${C}/starred`,
    { conversation_id: 'c1', limit: '50' },
  ],
  ['chatQueueList', () => portalApi.chatQueueList(), 'GET', `${C}/queue/list`],
  ['chatQueueWaiting', () => portalApi.chatQueueWaiting(), 'GET', `${C}/queue/waiting`],
  ['chatQueueOffers', () => portalApi.chatQueueOffers(), 'GET', `${C}/queue/offers`],
  ['chatQueueTargets', () => portalApi.chatQueueTargets(), 'GET', `${C}/queue/targets`, {}],
  [
    'chatQueueTargets for one',
    () => portalApi.chatQueueTargets('c1'),
    'GET',
    `${C}/queue/targets`,
    { conversation_id: 'c1' },
  ],
  ['chatSessionAccept', () => portalApi.chatSessionAccept('s1'), 'POST', `${C}/sessions/s1/accept`],
  [
    'chatSessionDecline',
    () => portalApi.chatSessionDecline('s1'),
    'POST',
    `${C}/sessions/s1/decline`,
    {},
    { reason: '' },
  ],
  ['chatSessionPick', () => portalApi.chatSessionPick('s1'), 'POST', `${C}/sessions/s1/pick`],
  [
    'chatSessionTransfer',
    () => portalApi.chatSessionTransfer('s1', { queue_id: 2 }),
    'POST',
    `${C}/sessions/s1/transfer`,
    {},
    { queue_id: 2 },
  ],
  [
    'chatSessionClose',
    () => portalApi.chatSessionClose('s1', 'done'),
    'POST',
    `${C}/sessions/s1/close`,
    {},
    { reason: 'done', note: '' },
  ],
  [
    'chatSetSessionTags',
    () => portalApi.chatSetSessionTags('s1', [1, 2]),
    'PUT',
    `${C}/sessions/s1/tags`,
    {},
    { tag_ids: [1, 2] },
  ],
  ['chatSessionNotes', () => portalApi.chatSessionNotes('s1'), 'GET', `${C}/sessions/s1/notes`],
  [
    'chatAddSessionNote',
    () => portalApi.chatAddSessionNote('s1', 'call back'),
    'POST',
    `${C}/sessions/s1/notes`,
    {},
    { note: 'call back' },
  ],
  ['voicemailMessages', () => portalApi.voicemailMessages(), 'GET', '/v1/portal/voicemail/messages'],
  ['voicemailSummary', () => portalApi.voicemailSummary(), 'GET', '/v1/portal/voicemail/summary'],
  ['voicemailMarkRead', () => portalApi.voicemailMarkRead(3), 'PUT', '/v1/portal/voicemail/messages/3/read'],
  ['voicemailDelete', () => portalApi.voicemailDelete(3), 'DELETE', '/v1/portal/voicemail/messages/3'],
  [
    'callHistory',
    () => portalApi.callHistory(),
    'GET',
    '/v1/portal/call-history',
    { limit: '100', include_elsewhere: '0' },
  ],
  [
    'callHistory filtered',
    () => portalApi.callHistory({ limit: '20', include_elsewhere: '1', before_id: '77', kind: 'missed' }),
    'GET',
    '/v1/portal/call-history',
    { limit: '20', include_elsewhere: '1', before_id: '77', kind: 'missed' },
  ],
  [
    'callHistoryMarkSeen',
    () => portalApi.callHistoryMarkSeen('2025-01-01T00:00:00Z'),
    'POST',
    '/v1/portal/call-history/seen',
    {},
    { until: '2025-01-01T00:00:00Z' },
  ],
  [
    'callHistoryMarkSeen without a time',
    () => portalApi.callHistoryMarkSeen(),
    'POST',
    '/v1/portal/call-history/seen',
    {},
    {},
  ],
  ['callHistoryDelete', () => portalApi.callHistoryDelete('k1'), 'DELETE', '/v1/portal/call-history/k1'],
  ['callHistoryClear', () => portalApi.callHistoryClear(), 'DELETE', '/v1/portal/call-history'],
];

describe('portalApi', () => {
  it.each(cases)('%s', async (_name, call, method, path, query, body) => {
    await expect(call()).resolves.toEqual({ success: true, data: null });
    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatchObject({ method, path });
    if (query) expect(seen[0].query).toEqual(query);
    if (body !== undefined) expect(seen[0].body).toEqual(body);
  });

  it('uploads as multipart form data with the voice and reply parts only when asked', async () => {
    const file = new File(['abc'], 'a.txt', { type: 'text/plain' });
    await portalApi.chatUpload('c1', file);
    await portalApi.chatUpload('c1', file, true, 'm4');
    expect(seen.map((s) => [s.method, s.path, s.body])).toEqual([
      ['POST', `${C}/conversations/c1/upload`, { file: 'file' }],
      ['POST', `${C}/conversations/c1/upload`, { file: 'file', voice: '1', reply_to_id: 'm4' }],
    ]);
    expect(seen[0].type).toMatch(/^multipart\/form-data; boundary=/);
  });

  it('keeps an id inside its own path segment', async () => {
    await portalApi.chatConversation('../../auth/logout');
    expect(seen[0].path).toBe(`${C}/conversations/..%2F..%2Fauth%2Flogout`);
  });
});
