/** The signed-in user's portal calls; pages and stores never build these paths themselves. */
import { apiClient, type RestEnvelope } from '../session/apiClient';

type Envelope = Promise<RestEnvelope>;
type Id = string | number;

const chat = '/v1/portal/chat';
const conversation = (id: Id) => `${chat}/conversations/${encodeURIComponent(String(id))}`;
const message = (id: Id) => `${chat}/messages/${encodeURIComponent(String(id))}`;
const session = (id: Id) => `${chat}/sessions/${encodeURIComponent(String(id))}`;
const seg = (id: Id) => encodeURIComponent(String(id));

export interface ChatSearchOptions {
  before?: string;
  scope?: string;
}

export interface CallHistoryOptions {
  limit?: string;
  include_elsewhere?: '1' | '0';
  before?: string;
  before_id?: string;
  since?: string;
  kind?: string;
  q?: string;
  number?: string;
}

/** Only the given members, as texts. */
function query(values: Record<string, string | number | undefined | null>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(values)) {
    if (value !== undefined && value !== null && value !== '') out[key] = String(value);
  }
  return out;
}

export const portalApi = {
  // Basics
  contacts: (): Envelope => apiClient.get('/v1/portal/contacts'),
  controlToken: (): Envelope => apiClient.get('/v1/portal/control/token'),

  // Conversations
  chatConversations: (): Envelope => apiClient.get(`${chat}/conversations`),
  chatConversation: (id: Id): Envelope => apiClient.get(conversation(id)),
  chatCreateConversation: (body: unknown): Envelope => apiClient.post(`${chat}/conversations`, body),
  chatDeleteConversation: (id: Id): Envelope => apiClient.delete(conversation(id)),
  chatReopenConversation: (id: Id): Envelope => apiClient.post(`${conversation(id)}/reopen`),
  chatCloseConversation: (id: Id): Envelope => apiClient.post(`${conversation(id)}/close`),
  chatMarkRead: (id: Id): Envelope => apiClient.put(`${conversation(id)}/read`),
  chatListParticipants: (id: Id): Envelope => apiClient.get(`${conversation(id)}/participants`),
  chatAddParticipants: (id: Id, extensionIds: Id[]): Envelope =>
    apiClient.post(`${conversation(id)}/participants`, { extension_ids: extensionIds }),
  chatRemoveParticipant: (id: Id, participant: Id): Envelope =>
    apiClient.delete(`${conversation(id)}/participants/${seg(participant)}`),
  chatConversationSessions: (id: Id): Envelope => apiClient.get(`${conversation(id)}/sessions`),
  chatPins: (id: Id): Envelope => apiClient.get(`${conversation(id)}/pins`),
  chatCapabilities: (): Envelope => apiClient.get(`${chat}/capabilities`),
  chatChannels: (): Envelope => apiClient.get(`${chat}/channels`),
  chatTemplates: (channelId: Id): Envelope =>
    apiClient.get(`${chat}/templates`, { params: { channel_id: String(channelId) } }),
  chatOutbound: (body: unknown): Envelope => apiClient.post(`${chat}/outbound`, body),
  chatSearch: (q: string, limit = 100, options: ChatSearchOptions = {}): Envelope =>
    apiClient.get(`${chat}/search`, {
      params: { q, limit: String(limit), ...query({ before: options.before, scope: options.scope }) },
    }),
  chatTags: (): Envelope => apiClient.get(`${chat}/tags`),

  // Messages
  chatMessages: (id: Id, before?: string | null, limit = 50): Envelope =>
    apiClient.get(`${conversation(id)}/messages`, {
      params: { limit: String(limit), tombstones: '1', ...query({ before }) },
    }),
  chatSendMessage: (id: Id, body: unknown): Envelope => apiClient.post(`${conversation(id)}/messages`, body),
  chatUpload: (id: Id, file: Blob, voiceNote = false, replyToId?: Id | null): Envelope => {
    const form = new FormData();
    form.append('file', file);
    if (voiceNote) form.append('voice', '1');
    if (replyToId !== undefined && replyToId !== null && replyToId !== '')
      form.append('reply_to_id', String(replyToId));
    return apiClient.post(`${conversation(id)}/upload`, form, {
      headers: { 'Content-Type': 'multipart/form-data' },
    });
  },
  chatSetReaction: (id: Id, emoji: string): Envelope => apiClient.put(`${message(id)}/reaction`, { emoji }),
  chatRemoveReaction: (id: Id): Envelope => apiClient.delete(`${message(id)}/reaction`),
  chatForwardMessage: (id: Id, conversationIds: Id[]): Envelope =>
    apiClient.post(`${chat}/messages/forward`, { message_ids: [id], conversation_ids: conversationIds }),
  chatDeleteMessage: (id: Id, scope: string): Envelope =>
    apiClient.delete(message(id), { params: { scope } }),
  chatPinMessage: (id: Id, replace = false): Envelope =>
    apiClient.put(`${message(id)}/pin`, undefined, replace ? { params: { replace: 'oldest' } } : undefined),
  chatUnpinMessage: (id: Id): Envelope => apiClient.delete(`${message(id)}/pin`),
  chatStarMessage: (id: Id): Envelope => apiClient.put(`${message(id)}/star`),
  chatUnstarMessage: (id: Id): Envelope => apiClient.delete(`${message(id)}/star`),
  chatStarred: (conversationId: Id, before?: string | null, limit = 50): Envelope =>
    apiClient.get(`${chat}/starred`, {
      params: { conversation_id: String(conversationId), limit: String(limit), ...query({ before }) },
    }),

  // Queue sessions
  chatQueueList: (): Envelope => apiClient.get(`${chat}/queue/list`),
  chatQueueWaiting: (): Envelope => apiClient.get(`${chat}/queue/waiting`),
  chatQueueOffers: (): Envelope => apiClient.get(`${chat}/queue/offers`),
  chatQueueTargets: (conversationId?: Id | null): Envelope =>
    apiClient.get(
      conversationId === undefined || conversationId === null || conversationId === ''
        ? `${chat}/queue/targets`
        : `${chat}/queue/targets?conversation_id=${seg(conversationId)}`,
    ),
  chatSessionAccept: (id: Id): Envelope => apiClient.post(`${session(id)}/accept`),
  chatSessionDecline: (id: Id, reason?: string | null): Envelope =>
    apiClient.post(`${session(id)}/decline`, { reason: reason ?? '' }),
  chatSessionPick: (id: Id): Envelope => apiClient.post(`${session(id)}/pick`),
  chatSessionTransfer: (id: Id, body: unknown): Envelope => apiClient.post(`${session(id)}/transfer`, body),
  chatSessionClose: (id: Id, reason: string, note?: string | null): Envelope =>
    apiClient.post(`${session(id)}/close`, { reason, note: note ?? '' }),
  chatSetSessionTags: (id: Id, tagIds: Id[]): Envelope =>
    apiClient.put(`${session(id)}/tags`, { tag_ids: tagIds }),
  chatSessionNotes: (id: Id): Envelope => apiClient.get(`${session(id)}/notes`),
  chatAddSessionNote: (id: Id, note: string): Envelope => apiClient.post(`${session(id)}/notes`, { note }),

  // Voicemail
  voicemailMessages: (): Envelope => apiClient.get('/v1/portal/voicemail/messages'),
  voicemailSummary: (): Envelope => apiClient.get('/v1/portal/voicemail/summary'),
  voicemailMarkRead: (id: Id): Envelope => apiClient.put(`/v1/portal/voicemail/messages/${seg(id)}/read`),
  voicemailDelete: (id: Id): Envelope => apiClient.delete(`/v1/portal/voicemail/messages/${seg(id)}`),

  // Call history
  callHistory: (options: CallHistoryOptions = {}): Envelope =>
    apiClient.get('/v1/portal/call-history', {
      params: {
        limit: options.limit ?? '100',
        include_elsewhere: options.include_elsewhere ?? '0',
        ...query({
          before: options.before,
          before_id: options.before_id,
          since: options.since,
          kind: options.kind,
          q: options.q,
          number: options.number,
        }),
      },
    }),
  callHistoryMarkSeen: (until?: string | null): Envelope =>
    apiClient.post('/v1/portal/call-history/seen', until ? { until } : {}),
  callHistoryDelete: (id: Id): Envelope => apiClient.delete(`/v1/portal/call-history/${seg(id)}`),
  callHistoryClear: (): Envelope => apiClient.delete('/v1/portal/call-history'),
};
