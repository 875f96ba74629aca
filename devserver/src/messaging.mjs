// Messaging of the stand-in: conversations, messages, queue sessions and offers, kept in memory and
// changed only by the calls below. Every change pushes its hub events to the users it concerns.
import { HttpError } from './http.mjs';
import { messageRecord } from './messagingSeed.mjs';

const HOUR = 3_600_000;
const WINDOW_MS = 24 * HOUR;
const REACTION_MAX_AGE_MS = 30 * 24 * HOUR;
export const CLOSE_REASONS = ['resolved', 'no_response', 'spam', 'duplicate', 'other'];
const EXTERNAL = new Set(['whatsapp', 'webchat', 'sms']);

const iso = (ms) => new Date(ms).toISOString();

export function isExternal(conv) {
  return EXTERNAL.has(conv.channel_type);
}

function fold(text) {
  return String(text ?? '')
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .toLowerCase();
}

function refuse(status, code, message, data) {
  const err = new HttpError(status, code, message);
  if (data !== undefined) err.data = data;
  return err;
}

/** The logic over `state.messaging` (the seeded data, replaced on every reset). */
export class Messaging {
  constructor(state, hub) {
    this.state = state;
    this.hub = hub;
  }

  get data() {
    return this.state.messaging;
  }

  now() {
    return Date.now();
  }

  // ---- who is who ----

  contactOf(user) {
    const ext = user?.sip?.extension;
    return ext ? (this.state.contacts.find((c) => c.extension_number === ext) ?? null) : null;
  }

  contactById(id) {
    return this.state.contacts.find((c) => c.id === Number(id)) ?? null;
  }

  userOfContact(contact) {
    if (!contact) return null;
    return this.state.users.find((u) => u.sip?.extension === contact.extension_number && u.status === 'active') ?? null;
  }

  userOfAgent(agentNumber) {
    return this.state.users.find((u) => u.agentNumber === String(agentNumber) && u.status === 'active') ?? null;
  }

  chatUsers() {
    return this.state.users.filter((u) => u.status === 'active' && u.features.includes('chat'));
  }

  isSupervisor(user) {
    return user.role === 'supervisor';
  }

  queuesOf(user) {
    return user.agentNumber ? (this.data.agentQueues[user.agentNumber] ?? []) : [];
  }

  queue(id) {
    return this.data.queues.find((q) => q.id === Number(id)) ?? null;
  }

  // ---- conversations and their sessions ----

  conversation(id) {
    return this.data.conversations.get(Number(id)) ?? null;
  }

  sessionsOf(conv) {
    return [...this.data.sessions.values()].filter((s) => s.conversation_id === conv.id).sort((a, b) => b.id - a.id);
  }

  currentSession(conv) {
    return this.sessionsOf(conv)[0] ?? null;
  }

  /** Whether the user sees the conversation at all. */
  canSee(user, conv) {
    if (!user.features.includes('chat')) return false;
    if (conv.hiddenFor.has(user.id)) return false;
    if (!isExternal(conv)) {
      const me = this.contactOf(user);
      return Boolean(me && conv.members.includes(me.id));
    }
    if (this.isSupervisor(user)) return true;
    if (!user.agentNumber) return false;
    const s = this.currentSession(conv);
    if (!s) return this.queuesOf(user).includes(conv.queue_id);
    if (s.agent_number === user.agentNumber && s.status !== 'closed') return true;
    if (s.offer?.agents.has(user.agentNumber)) return true;
    // A session this agent passed on leaves the agent's list until it comes back to them.
    if (conv.transferredOut.has(user.agentNumber)) return false;
    if (s.status === 'closed') return !s.agent_number || s.agent_number === user.agentNumber;
    return this.queuesOf(user).includes(s.queue_id ?? conv.queue_id);
  }

  viewersOf(conv) {
    return this.chatUsers().filter((u) => this.canSee(u, conv));
  }

  requireConversation(user, id) {
    const conv = this.conversation(id);
    if (!conv || !this.canSee(user, conv)) throw refuse(404, 'NOT_FOUND', 'Conversation not found');
    return conv;
  }

  windowExpired(conv) {
    if (conv.channel_type !== 'whatsapp') return false;
    const last = conv.metadata?.last_customer_message_at;
    if (!last) return true;
    return this.now() - Date.parse(last) > WINDOW_MS;
  }

  sessionSummary(s) {
    if (!s) return null;
    return { id: s.id, status: s.status, agent_number: s.agent_number, queue_id: s.queue_id, queue_name: this.queue(s.queue_id)?.name ?? null };
  }

  lastMessageFor(user, conv) {
    const list = this.data.messagesByConversation.get(conv.id) ?? [];
    for (let i = list.length - 1; i >= 0; i -= 1) {
      const m = list[i];
      if (m.deleted || m.hiddenFor.has(user.id)) continue;
      return { id: m.id, content: m.content, sender_name: m.sender_name, created_at: m.created_at, message_type: m.message_type };
    }
    return null;
  }

  conversationView(user, conv) {
    const me = this.contactOf(user);
    const view = {
      id: conv.id,
      type: conv.type,
      name: conv.name,
      channel_type: conv.channel_type,
      unread_count: conv.unread.get(user.id) ?? 0,
      last_message: this.lastMessageFor(user, conv),
      last_activity: null,
      is_closed: conv.is_closed,
      metadata: conv.metadata ? { ...conv.metadata } : null,
      created_at: conv.created_at,
    };
    view.last_activity = view.last_message?.created_at ?? conv.created_at;
    if (!isExternal(conv) && conv.type === 'direct') {
      const other = this.contactById(conv.members.find((id) => id !== me?.id));
      view.name = other?.display_name ?? 'Conversa';
      view.participant_ext_number = other?.extension_number ?? '';
    }
    if (conv.type === 'group') view.participant_count = conv.members.length;
    if (isExternal(conv)) view.session = this.sessionSummary(this.currentSession(conv));
    return view;
  }

  listConversations(user) {
    return [...this.data.conversations.values()]
      .filter((c) => this.canSee(user, c))
      .map((c) => this.conversationView(user, c))
      .sort((a, b) => (a.last_activity < b.last_activity ? 1 : a.last_activity > b.last_activity ? -1 : b.id - a.id));
  }

  sessionView(s) {
    const list = (this.data.messagesByConversation.get(s.conversation_id) ?? []).filter((m) => m.session_id === s.id);
    const count = (kind) => list.filter((m) => m.sender_kind === kind).length;
    const { offer: _offer, notes: _notes, tags, ...rest } = s;
    return {
      ...rest,
      queue_name: this.queue(s.queue_id)?.name ?? null,
      tags: tags.map((id) => this.data.tags.find((t) => t.id === id)).filter(Boolean),
      msgs_customer: count('customer'),
      msgs_bot: count('bot'),
      msgs_agent: count('agent'),
    };
  }

  // ---- messages ----

  messageView(user, m) {
    const target = m.reply_to_id ? this.data.messages.get(m.reply_to_id) : null;
    let replyTo = null;
    if (target) {
      replyTo = target.deleted
        ? { id: target.id, sender_kind: target.sender_kind, sender_name: target.sender_name, sender_ext_number: target.sender_ext_number, message_type: 'text', deleted: true }
        : {
            id: target.id,
            sender_kind: target.sender_kind,
            sender_name: target.sender_name,
            sender_ext_number: target.sender_ext_number,
            content: target.content,
            message_type: target.message_type,
            mime_type: target.attachments[0]?.mime_type ?? null,
          };
    }
    return {
      id: m.id,
      conversation_id: m.conversation_id,
      session_id: m.session_id,
      sender_kind: m.sender_kind,
      sender_name: m.sender_name,
      sender_ext_number: m.sender_ext_number,
      sender_ext_id: m.sender_ext_id,
      is_bot: m.is_bot,
      ...(m.sent_by ? { sent_by: m.sent_by } : {}),
      ...(m.source ? { source: m.source } : {}),
      ...(m.template ? { template: { ...m.template } } : {}),
      content: m.content,
      message_type: m.message_type,
      ...(m.transcript ? { transcript: m.transcript } : {}),
      attachments: m.attachments.map(({ id, file_name, mime_type, file_size }) => ({ id, file_name, mime_type, file_size })),
      reactions: m.reactions.map((r) => ({ ...r })),
      reply_to_id: m.reply_to_id,
      reply_to: replyTo,
      pinned: m.pinned_at != null,
      starred: m.stars.has(user.id),
      forwarded: m.forwarded,
      forwarded_many: m.forwarded_many,
      deleted: m.deleted,
      deleted_at: m.deleted_at,
      status: m.status,
      error: m.error,
      status_at: { ...m.status_at },
      created_at: m.created_at,
    };
  }

  requireMessage(user, id) {
    const m = this.data.messages.get(Number(id));
    const conv = m ? this.conversation(m.conversation_id) : null;
    if (!m || !conv || !this.canSee(user, conv) || m.hiddenFor.has(user.id)) {
      throw refuse(404, 'MESSAGE_NOT_FOUND', 'Message not found');
    }
    return { m, conv };
  }

  /** A page newest first: at most `limit` messages with an id below `before`; tombstones only when asked. */
  page(user, conv, { limit, before, tombstones }) {
    const list = this.data.messagesByConversation.get(conv.id) ?? [];
    // Binary search for the first index whose id is >= before: the list is in id order.
    let end = list.length;
    if (before != null) {
      let lo = 0;
      let hi = list.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (list[mid].id < before) lo = mid + 1;
        else hi = mid;
      }
      end = lo;
    }
    const out = [];
    for (let i = end - 1; i >= 0 && out.length < limit; i -= 1) {
      const m = list[i];
      if (m.hiddenFor.has(user.id)) continue;
      if (m.deleted && !tombstones) continue;
      out.push(this.messageView(user, m));
    }
    return out;
  }

  newMessage(conv, fields) {
    const at = fields.at ?? this.now();
    const m = messageRecord(this.data.nextMessageId++, conv.id, at, fields);
    delete m.at;
    return m;
  }

  /** Stores the message, counts it unread for everyone else, and only then tells the viewers. */
  store(conv, m, { senderUser = null, silent = false } = {}) {
    this.data.messages.set(m.id, m);
    this.data.messagesByConversation.get(conv.id).push(m);
    if (conv.hiddenFor.size) conv.hiddenFor.clear();
    const viewers = this.viewersOf(conv);
    for (const u of viewers) {
      if (senderUser && u.id === senderUser.id) continue;
      conv.unread.set(u.id, (conv.unread.get(u.id) ?? 0) + 1);
    }
    if (!silent) {
      for (const u of viewers) {
        const name = this.conversationView(u, conv).name;
        this.emitTo([u], 'chat.message', { ...this.messageView(u, m), conversation_name: name });
      }
    }
    return m;
  }

  senderFields(user, conv) {
    const me = this.contactOf(user);
    return {
      sender_kind: isExternal(conv) ? 'agent' : null,
      sender_name: user.name,
      sender_ext_number: me?.extension_number ?? null,
      sender_ext_id: me?.id ?? null,
    };
  }

  /** Whether the user may write into the conversation now; throws the server's refusal otherwise. */
  checkCanWrite(user, conv) {
    if (conv.is_closed) throw refuse(409, 'CONVERSATION_CLOSED', 'A conversa está encerrada');
    if (!isExternal(conv)) return null;
    const s = this.currentSession(conv);
    if (!s || s.status !== 'assigned' || s.agent_number !== user.agentNumber) {
      throw refuse(403, 'SESSION_NOT_ASSIGNED', 'Este atendimento não está com você');
    }
    if (this.windowExpired(conv)) throw refuse(422, 'WINDOW_EXPIRED', 'Fora da janela de 24 horas do WhatsApp: envie um modelo');
    return s;
  }

  agentReplied(s) {
    if (s && !s.first_human_reply_at) s.first_human_reply_at = iso(this.now());
  }

  send(user, conv, body) {
    const content = typeof body.content === 'string' ? body.content : '';
    if (content.trim() === '') throw refuse(400, 'VALIDATION_ERROR', 'content is required');
    const s = this.checkCanWrite(user, conv);
    let replyTo = null;
    if (body.reply_to_id != null) {
      const target = this.data.messages.get(Number(body.reply_to_id));
      if (!target || target.conversation_id !== conv.id) throw refuse(404, 'MESSAGE_NOT_FOUND', 'Quoted message not found');
      replyTo = target.id;
    }
    const m = this.newMessage(conv, { ...this.senderFields(user, conv), content, reply_to_id: replyTo, session_id: s?.id ?? null });
    this.agentReplied(s);
    this.store(conv, m, { senderUser: user });
    conv.unread.set(user.id, 0);
    return this.messageView(user, m);
  }

  upload(user, conv, form) {
    const file = form.file;
    if (!file || !file.data) throw refuse(400, 'VALIDATION_ERROR', 'file is required');
    const s = this.checkCanWrite(user, conv);
    if (conv.channel_type === 'webchat' || conv.channel_type === 'sms') {
      throw refuse(422, 'CHANNEL_TEXT_ONLY', 'Este canal só recebe texto');
    }
    const mime = file.type || 'application/octet-stream';
    const voice = form.voice === '1';
    const type = voice || mime.startsWith('audio/') ? 'audio' : mime.startsWith('image/') ? 'image' : mime.startsWith('video/') ? 'video' : 'document';
    const attachment = { id: this.data.nextAttachmentId++, file_name: file.filename || 'arquivo', mime_type: mime, file_size: file.data.length, data: file.data };
    this.data.attachments.set(attachment.id, { ...attachment, conversation_id: conv.id });
    let replyTo = null;
    if (form.reply_to_id) {
      const target = this.data.messages.get(Number(form.reply_to_id));
      if (!target || target.conversation_id !== conv.id) throw refuse(404, 'MESSAGE_NOT_FOUND', 'Quoted message not found');
      replyTo = target.id;
    }
    const m = this.newMessage(conv, {
      ...this.senderFields(user, conv),
      content: attachment.file_name,
      message_type: type,
      attachments: [attachment],
      reply_to_id: replyTo,
      session_id: s?.id ?? null,
      voice,
    });
    this.agentReplied(s);
    this.store(conv, m, { senderUser: user });
    conv.unread.set(user.id, 0);
    return this.messageView(user, m);
  }

  markRead(user, conv) {
    conv.unread.set(user.id, 0);
    const me = this.contactOf(user);
    if (!isExternal(conv)) {
      // The others' messages now count as read; their writers see the marks change.
      const list = this.data.messagesByConversation.get(conv.id) ?? [];
      const changed = [];
      for (let i = list.length - 1; i >= 0 && changed.length < 50; i -= 1) {
        const m = list[i];
        if (m.sender_ext_id === me?.id) continue;
        if (m.status === 'read') break;
        if (m.status === 'sent' || m.status === 'delivered') {
          m.status = 'read';
          m.status_at.read = iso(this.now());
          changed.push(m);
        }
      }
      for (const m of changed) {
        const writer = this.userOfContact(this.contactById(m.sender_ext_id));
        if (writer) this.emitTo([writer], 'chat.status', { message_id: m.id, conversation_id: conv.id, status: 'read', status_at: { read: m.status_at.read } });
      }
    }
    this.emitTo([user], 'chat.read', { conversation_id: conv.id });
  }

  setDeliveryStatus(messageId, status, error) {
    const m = this.data.messages.get(Number(messageId));
    if (!m) throw refuse(404, 'MESSAGE_NOT_FOUND', 'Message not found');
    const order = ['sent', 'delivered', 'read'];
    let next = status;
    if (!next) next = order[Math.min(order.length - 1, order.indexOf(m.status) + 1)] ?? 'delivered';
    if (!['sending', 'sent', 'delivered', 'read', 'failed'].includes(next)) throw refuse(400, 'VALIDATION_ERROR', 'unknown status');
    m.status = next;
    m.status_at[next] = iso(this.now());
    const data = { message_id: m.id, conversation_id: m.conversation_id, status: next, status_at: { [next]: m.status_at[next] } };
    if (next === 'failed') {
      m.error = error ?? { code: '131047', title: 'Mensagem não entregue', message: 'O WhatsApp não entregou a mensagem', details: '' };
      data.error = m.error;
    }
    this.emitTo(this.viewersOf(this.conversation(m.conversation_id)), 'chat.status', data);
    return { message_id: m.id, status: next };
  }

  // ---- pins, reactions, stars ----

  caps() {
    return this.data.features;
  }

  requireCap(name) {
    if (!this.caps()[name]) throw refuse(404, 'NOT_FOUND', 'Feature not available');
  }

  /** Pins are the user's when nobody else (bot, queue, inbox, another agent) has the session. */
  checkCanPin(user, conv) {
    if (!isExternal(conv) || conv.is_closed) return;
    const s = this.currentSession(conv);
    if (!s || s.status === 'closed') return;
    if (s.status !== 'assigned' || (s.agent_number && user.agentNumber && s.agent_number !== user.agentNumber) || (!user.agentNumber && !this.isSupervisor(user))) {
      throw refuse(403, 'SESSION_NOT_ASSIGNED', 'Este atendimento não está com você');
    }
  }

  pinnedOf(conv) {
    return (this.data.messagesByConversation.get(conv.id) ?? []).filter((m) => m.pinned_at != null && !m.deleted).sort((a, b) => (a.pinned_at < b.pinned_at ? -1 : a.pinned_at > b.pinned_at ? 1 : a.id - b.id));
  }

  pinsView(user, conv) {
    return {
      conversation_id: conv.id,
      pins: this.pinnedOf(conv).map((m) => ({ message: this.messageView(user, m), pinned_at: m.pinned_at, pinned_by: m.pinned_by ?? null })),
    };
  }

  emitPins(conv) {
    const ids = this.pinnedOf(conv).map((m) => m.id);
    this.emitTo(this.viewersOf(conv), 'chat.pins', { conversation_id: conv.id, message_ids: ids });
  }

  pin(user, messageId, replace) {
    this.requireCap('pins');
    const { m, conv } = this.requireMessage(user, messageId);
    if (m.deleted || m.message_type === 'system') throw refuse(422, 'MESSAGE_NOT_ACTIONABLE', 'Message cannot be pinned');
    this.checkCanPin(user, conv);
    if (m.pinned_at == null) {
      const pinned = this.pinnedOf(conv);
      const limit = this.caps().limits.pins_per_conversation;
      if (pinned.length >= limit) {
        if (!replace) throw refuse(409, 'PIN_LIMIT_REACHED', `A conversa já tem ${limit} mensagens fixadas`, { limit });
        pinned[0].pinned_at = null;
      }
      // Distinct, growing pin times even within one millisecond: the order of the bar depends on them.
      const last = this.pinnedOf(conv).at(-1)?.pinned_at;
      let at = this.now();
      if (last && Date.parse(last) >= at) at = Date.parse(last) + 1;
      m.pinned_at = iso(at);
      m.pinned_by = user.name;
    }
    this.emitPins(conv);
    return this.pinsView(user, conv);
  }

  unpin(user, messageId) {
    this.requireCap('pins');
    const { m, conv } = this.requireMessage(user, messageId);
    this.checkCanPin(user, conv);
    m.pinned_at = null;
    this.emitPins(conv);
    return this.pinsView(user, conv);
  }

  checkCanReact(user, conv, m) {
    if (m.deleted || m.message_type === 'system') throw refuse(422, 'MESSAGE_NOT_ACTIONABLE', 'Message cannot take a reaction');
    if (!isExternal(conv)) return;
    if (conv.channel_type !== 'whatsapp') throw refuse(422, 'REACTION_NOT_SUPPORTED', 'Channel has no reactions');
    if (m.sender_kind !== 'customer') throw refuse(422, 'REACTION_NOT_ALLOWED', 'Only customer messages take reactions');
    if (this.now() - Date.parse(m.created_at) > REACTION_MAX_AGE_MS) throw refuse(422, 'REACTION_TOO_OLD', 'Message older than 30 days');
    const s = this.currentSession(conv);
    if (conv.is_closed || !s || s.status !== 'assigned' || s.agent_number !== user.agentNumber) {
      throw refuse(403, 'SESSION_NOT_ASSIGNED', 'Este atendimento não está com você');
    }
    if (this.windowExpired(conv)) throw refuse(422, 'WINDOW_EXPIRED', 'Fora da janela de 24 horas do WhatsApp');
  }

  react(user, messageId, emoji) {
    this.requireCap('reactions');
    const { m, conv } = this.requireMessage(user, messageId);
    const wanted = typeof emoji === 'string' ? emoji.trim() : '';
    if (emoji !== null && (!wanted || !/\p{Extended_Pictographic}|\p{Regional_Indicator}/u.test(wanted) || /[\p{L}\p{N}]/u.test(wanted.replace(/[\u{FE0F}\u{200D}\u{20E3}]/gu, '').replace(/[#*0-9]\u{FE0F}?\u{20E3}/gu, '')))) {
      throw refuse(400, 'INVALID_EMOJI', 'Not an emoji');
    }
    this.checkCanReact(user, conv, m);
    const me = this.contactOf(user);
    const whatsapp = conv.channel_type === 'whatsapp';
    // WhatsApp holds one reaction for the business account, whoever sets it.
    m.reactions = m.reactions.filter((r) => (whatsapp ? r.actor_kind !== 'business' : !(r.actor_kind === 'extension' && r.ext_number === me?.extension_number)));
    if (emoji !== null) {
      m.reactions.push({ emoji: wanted, actor_kind: whatsapp ? 'business' : 'extension', ext_number: me?.extension_number ?? null, name: user.name, reacted_at: iso(this.now()) });
    }
    const data = { conversation_id: conv.id, message_id: m.id, reactions: m.reactions.map((r) => ({ ...r })) };
    this.emitTo(this.viewersOf(conv), 'chat.reaction', data);
    if (whatsapp && emoji !== null && this.caps().rejectReactions) {
      // The provider refuses it after the fact: the reaction goes away and the sender is told why.
      setTimeout(() => {
        if (this.data.disposed) return;
        m.reactions = m.reactions.filter((r) => r.actor_kind !== 'business');
        this.emitTo(this.viewersOf(conv), 'chat.reaction', {
          conversation_id: conv.id,
          message_id: m.id,
          reactions: m.reactions.map((r) => ({ ...r })),
          ext_number: me?.extension_number ?? null,
          error: { code: '131051', title: 'Reação recusada pelo WhatsApp', message: 'O WhatsApp não aceitou a reação' },
        });
      }, 200).unref?.();
    }
    return { message_id: m.id, reactions: data.reactions };
  }

  star(user, messageId, starred) {
    this.requireCap('stars');
    const { m, conv } = this.requireMessage(user, messageId);
    if (starred && (m.deleted || m.message_type === 'system')) throw refuse(422, 'MESSAGE_NOT_ACTIONABLE', 'Message cannot be starred');
    if (starred) {
      if (!m.stars.has(user.id)) m.starredAt = { ...(m.starredAt ?? {}), [user.id]: iso(this.now()) };
      m.stars.add(user.id);
    } else m.stars.delete(user.id);
    this.emitTo([user], 'chat.message_starred', { conversation_id: conv.id, message_id: m.id, starred });
    return { message_id: m.id, starred };
  }

  starred(user, conv, { limit, before }) {
    const list = (this.data.messagesByConversation.get(conv.id) ?? []).filter((m) => m.stars.has(user.id) && !m.deleted && !m.hiddenFor.has(user.id) && (before == null || m.id < before));
    return list
      .slice(-limit)
      .reverse()
      .map((m) => ({ message: this.messageView(user, m), starred_at: m.starredAt?.[user.id] ?? m.created_at }));
  }

  // ---- forward and delete ----

  forward(user, messageIds, conversationIds) {
    this.requireCap('forward');
    if (!Array.isArray(messageIds) || messageIds.length === 0 || !Array.isArray(conversationIds) || conversationIds.length === 0) {
      throw refuse(400, 'VALIDATION_ERROR', 'message_ids and conversation_ids are required');
    }
    const limit = this.caps().limits.forward_targets;
    if (conversationIds.length > limit) throw refuse(400, 'FORWARD_LIMIT', `No máximo ${limit} conversas por vez`);
    const sources = messageIds.map((id) => this.requireMessage(user, id));
    const results = [];
    for (const target of conversationIds) {
      const conv = this.conversation(target);
      if (!conv || !this.canSee(user, conv)) {
        results.push({ conversation_id: Number(target), code: 'FORBIDDEN', message: 'Você não participa desta conversa' });
        continue;
      }
      // A refusal the test asked for, as the server gives one for a target it will not deliver to.
      const refusal = this.data.forwardRefusals?.get(conv.id);
      if (refusal) {
        results.push({ conversation_id: conv.id, code: refusal.code, message: refusal.message });
        continue;
      }
      try {
        const sourceInternal = !isExternal(this.conversation(sources[0].m.conversation_id));
        if (sourceInternal === isExternal(conv)) throw refuse(422, 'FORWARD_NOT_ALLOWED', 'Encaminhe só entre conversas do mesmo tipo');
        const s = this.checkCanWrite(user, conv);
        let lastId = null;
        for (const { m } of sources) {
          if (m.deleted) throw refuse(422, 'MESSAGE_NOT_ACTIONABLE', 'Mensagem apagada');
          if (m.attachments.length && conv.channel_type !== 'whatsapp' && isExternal(conv)) throw refuse(422, 'CHANNEL_TEXT_ONLY', 'Este canal só recebe texto');
          m.forwardCount = (m.forwardCount ?? 0) + 1;
          const copy = this.newMessage(conv, {
            ...this.senderFields(user, conv),
            content: m.content,
            message_type: m.message_type,
            attachments: m.attachments.map((a) => ({ ...a })),
            forwarded: true,
            forwarded_many: m.forwarded_many || m.forwardCount >= 5,
            session_id: s?.id ?? null,
          });
          this.store(conv, copy, { senderUser: user });
          lastId = copy.id;
        }
        results.push({ conversation_id: conv.id, message_id: lastId });
      } catch (err) {
        if (!(err instanceof HttpError)) throw err;
        results.push({ conversation_id: conv.id, code: err.code, message: err.message });
      }
    }
    return { results };
  }

  deleteMessage(user, messageId, scope) {
    this.requireCap('delete_scopes');
    const { m, conv } = this.requireMessage(user, messageId);
    if (scope !== 'everyone' && scope !== 'me') throw refuse(400, 'VALIDATION_ERROR', 'scope must be everyone or me');
    if (isExternal(conv)) throw refuse(403, 'DELETE_NOT_ALLOWED', 'Mensagens de atendimento não são apagadas');
    const at = iso(this.now());
    if (scope === 'me') {
      m.hiddenFor.add(user.id);
      this.emitTo([user], 'chat.message_deleted', { message_id: m.id, conversation_id: conv.id, scope: 'me', deleted_at: at });
      return { deleted_at: at, scope };
    }
    const me = this.contactOf(user);
    if (m.sender_ext_id !== me?.id) throw refuse(403, 'FORBIDDEN', 'Só quem escreveu pode apagar para todos');
    if (m.deleted) return { deleted_at: m.deleted_at, scope };
    const hours = this.caps().limits.delete_for_everyone_hours;
    if (this.now() - Date.parse(m.created_at) > hours * HOUR) {
      throw refuse(422, 'DELETE_WINDOW_EXPIRED', `Só dá para apagar para todos até ${hours} horas depois do envio`);
    }
    const wasPinned = m.pinned_at != null;
    Object.assign(m, { deleted: true, deleted_at: at, content: '', message_type: 'text', attachments: [], reactions: [], reply_to_id: null, pinned_at: null, transcript: null, forwarded: false, forwarded_many: false });
    m.stars.clear();
    this.emitTo(this.viewersOf(conv), 'chat.message_deleted', { message_id: m.id, conversation_id: conv.id, scope: 'everyone', deleted_at: at });
    if (wasPinned) this.emitPins(conv);
    return { deleted_at: at, scope };
  }

  search(user, { q, limit, before, scope }) {
    const wanted = fold(q).trim();
    if (!wanted) return [];
    const convs = [...this.data.conversations.values()].filter(
      (c) => this.canSee(user, c) && (scope == null || (scope === 'social' ? isExternal(c) : !isExternal(c))),
    );
    const hits = [];
    for (const c of convs) {
      const name = this.conversationView(user, c).name;
      for (const m of this.data.messagesByConversation.get(c.id) ?? []) {
        if (m.deleted || m.hiddenFor.has(user.id) || (before != null && m.id >= before)) continue;
        if (fold(m.content).includes(wanted)) {
          hits.push({ id: m.id, conversation_id: c.id, conversation_name: name, sender_name: m.sender_name, content: m.content, created_at: m.created_at });
        }
      }
    }
    return hits.sort((a, b) => b.id - a.id).slice(0, limit);
  }

  // ---- creation, deletion, participants ----

  createConversation(user, body) {
    const me = this.contactOf(user);
    if (!me) throw refuse(403, 'FORBIDDEN', 'Usuário sem ramal');
    const ids = Array.isArray(body.participants) ? body.participants.map(Number) : [];
    const others = [...new Set(ids)].filter((id) => id !== me.id);
    if (others.some((id) => !this.contactById(id)) || others.length === 0) throw refuse(400, 'VALIDATION_ERROR', 'participants must be directory contacts');
    if (body.type === 'direct') {
      if (others.length !== 1) throw refuse(400, 'VALIDATION_ERROR', 'a direct conversation has one participant');
      const existing = [...this.data.conversations.values()].find(
        (c) => !isExternal(c) && c.type === 'direct' && c.members.length === 2 && c.members.includes(me.id) && c.members.includes(others[0]),
      );
      if (existing) {
        existing.hiddenFor.delete(user.id);
        return this.conversationView(user, existing);
      }
    } else if (body.type === 'group') {
      if (typeof body.name !== 'string' || body.name.trim() === '') throw refuse(400, 'VALIDATION_ERROR', 'name is required');
    } else throw refuse(400, 'VALIDATION_ERROR', 'type must be direct or group');
    const conv = this.addConversation({
      type: body.type,
      name: body.type === 'group' ? body.name.trim() : '',
      members: [me.id, ...others],
      admin: body.type === 'group' ? me.id : null,
    });
    for (const u of this.viewersOf(conv)) if (u.id !== user.id) this.emitTo([u], 'chat.new_conversation', { conversation_id: conv.id });
    return this.conversationView(user, conv);
  }

  addConversation(fields) {
    const id = this.data.nextConversationId++;
    const conv = {
      id,
      type: 'direct',
      name: '',
      channel_type: 'internal',
      members: [],
      admin: null,
      is_closed: false,
      created_at: iso(this.now()),
      metadata: null,
      unread: new Map(),
      hiddenFor: new Set(),
      queue_id: null,
      transferredOut: new Set(),
      ...fields,
    };
    this.data.conversations.set(id, conv);
    this.data.messagesByConversation.set(id, []);
    return conv;
  }

  deleteConversation(user, conv) {
    if (isExternal(conv)) throw refuse(403, 'DELETE_NOT_ALLOWED', 'Conversas de atendimento não são excluídas');
    conv.hiddenFor.add(user.id);
    this.emitTo([user], 'chat.conversation_deleted', { conversation_id: conv.id });
    return { deleted: true };
  }

  participants(conv) {
    return conv.members.map((id) => {
      const c = this.contactById(id);
      return { extension_id: id, display_name: c?.display_name ?? '', extension_number: c?.extension_number ?? '', role: conv.admin === id ? 'admin' : 'member' };
    });
  }

  addParticipants(user, conv, ids) {
    if (conv.type !== 'group' || isExternal(conv)) throw refuse(422, 'VALIDATION_ERROR', 'Only groups have members');
    const wanted = (Array.isArray(ids) ? ids : []).map(Number);
    if (wanted.length === 0 || wanted.some((id) => !this.contactById(id))) throw refuse(400, 'VALIDATION_ERROR', 'extension_ids must be directory contacts');
    const before = new Set(this.viewersOf(conv).map((u) => u.id));
    for (const id of wanted) if (!conv.members.includes(id)) conv.members.push(id);
    for (const u of this.viewersOf(conv)) {
      this.emitTo([u], before.has(u.id) ? 'chat.conversation_updated' : 'chat.new_conversation', { conversation_id: conv.id });
    }
    return { added: wanted };
  }

  removeParticipant(user, conv, id) {
    if (conv.type !== 'group' || isExternal(conv)) throw refuse(422, 'VALIDATION_ERROR', 'Only groups have members');
    const target = Number(id);
    if (!conv.members.includes(target)) throw refuse(404, 'NOT_FOUND', 'Participant not found');
    const me = this.contactOf(user);
    if (conv.admin !== me?.id && target !== me?.id) throw refuse(403, 'FORBIDDEN', 'Só o administrador remove membros');
    const removedUser = this.userOfContact(this.contactById(target));
    conv.members = conv.members.filter((m) => m !== target);
    if (removedUser) this.emitTo([removedUser], 'chat.conversation_deleted', { conversation_id: conv.id });
    this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return { removed: target };
  }

  // ---- queue sessions ----

  offerView(s) {
    const conv = this.conversation(s.conversation_id);
    const list = this.data.messagesByConversation.get(conv.id) ?? [];
    const lastCustomer = [...list].reverse().find((m) => m.sender_kind === 'customer' && !m.deleted);
    return {
      session_id: s.id,
      conversation_id: conv.id,
      customer_name: conv.name,
      queue_name: this.queue(s.queue_id)?.name ?? '',
      channel_type: conv.channel_type,
      preview: lastCustomer?.content ?? '',
      ring_all: s.offer?.ring_all ?? false,
      offer_expires_at: s.offer ? iso(s.offer.expiresAt) : null,
      offer_timeout_seconds: s.offer?.timeoutS ?? this.data.offerTimeoutS,
    };
  }

  offersFor(user) {
    return [...this.data.sessions.values()]
      .filter((s) => s.status === 'offered' && s.offer && s.offer.expiresAt > this.now() && s.offer.agents.has(user.agentNumber))
      .map((s) => this.offerView(s));
  }

  waitingFor(user) {
    const mine = this.isSupervisor(user) ? this.data.queues.map((q) => q.id) : this.queuesOf(user);
    const waiting = [...this.data.sessions.values()]
      .filter((s) => (s.status === 'waiting' || s.status === 'offered') && mine.includes(s.queue_id))
      .filter((s) => this.currentSession(this.conversation(s.conversation_id))?.id === s.id)
      .sort((a, b) => (a.queued_at < b.queued_at ? -1 : a.queued_at > b.queued_at ? 1 : a.id - b.id));
    const position = new Map();
    return waiting.map((s) => {
      const pos = (position.get(s.queue_id) ?? 0) + 1;
      position.set(s.queue_id, pos);
      const offer = this.offerView(s);
      return {
        session_id: s.id,
        conversation_id: s.conversation_id,
        customer_name: offer.customer_name,
        channel_type: offer.channel_type,
        queue_name: offer.queue_name,
        position: pos,
        queued_at: s.queued_at,
        wait_seconds: s.queued_at ? Math.max(0, Math.floor((this.now() - Date.parse(s.queued_at)) / 1000)) : 0,
        preview: offer.preview,
      };
    });
  }

  /** Offers a session to some agents (or, with ring-all, to every agent of its queue) for a limited time. */
  offer(s, { agents, ringAll = false, timeoutS } = {}) {
    const conv = this.conversation(s.conversation_id);
    this.clearOffer(s);
    const list = ringAll
      ? Object.entries(this.data.agentQueues)
          .filter(([, queues]) => queues.includes(s.queue_id))
          .map(([n]) => n)
      : (agents ?? []).map(String);
    const targets = list.filter((n) => this.userOfAgent(n));
    if (targets.length === 0) throw refuse(409, 'NO_AGENTS', 'Nenhum agente para oferecer');
    const t = Number(timeoutS) > 0 ? Number(timeoutS) : this.data.offerTimeoutS;
    s.status = 'offered';
    if (!s.queued_at) s.queued_at = iso(this.now());
    s.offer = { agents: new Set(targets), ring_all: ringAll, timeoutS: t, expiresAt: this.now() + t * 1000, timer: null };
    const data = this.data;
    s.offer.timer = setTimeout(() => {
      if (data.disposed || s.status !== 'offered') return;
      this.cancelOffer(s, 'expired');
    }, t * 1000);
    s.offer.timer.unref?.();
    const view = this.offerView(s);
    for (const n of targets) this.emitTo([this.userOfAgent(n)], 'omni.conversation.offered', view);
    this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return view;
  }

  clearOffer(s) {
    if (s.offer?.timer) clearTimeout(s.offer.timer);
    const agents = s.offer ? [...s.offer.agents] : [];
    s.offer = null;
    return agents;
  }

  /** Takes an offer back: the session waits in its queue again. */
  cancelOffer(s, reason = 'cancelled', onlyAgents = null) {
    if (s.status !== 'offered' || !s.offer) throw refuse(409, 'NOT_OFFERED', 'Esse atendimento não está em oferta');
    const told = onlyAgents ?? [...s.offer.agents];
    if (onlyAgents) for (const n of onlyAgents) s.offer.agents.delete(n);
    if (!onlyAgents || s.offer.agents.size === 0) {
      this.clearOffer(s);
      s.status = 'waiting';
    }
    for (const n of told) {
      const u = this.userOfAgent(n);
      if (u) this.emitTo([u], 'omni.conversation.offer_cancelled', { session_id: s.id, conversation_id: s.conversation_id, reason });
    }
    if (s.status === 'waiting') this.emitTo(this.viewersOf(this.conversation(s.conversation_id)), 'chat.conversation_updated', { conversation_id: s.conversation_id });
  }

  requireSession(id) {
    const s = this.data.sessions.get(Number(id));
    if (!s) throw refuse(404, 'SESSION_NOT_FOUND', 'Atendimento não encontrado');
    return s;
  }

  assign(user, s) {
    const conv = this.conversation(s.conversation_id);
    const offered = this.clearOffer(s);
    s.status = 'assigned';
    s.agent_number = user.agentNumber;
    s.assigned_extension_id = this.contactOf(user)?.id ?? null;
    s.assigned_at = iso(this.now());
    conv.transferredOut.delete(user.agentNumber);
    conv.is_closed = false;
    const told = new Set([...offered, user.agentNumber]);
    for (const n of told) {
      const u = this.userOfAgent(n);
      if (u) this.emitTo([u], 'omni.conversation.assigned', { session_id: s.id, conversation_id: conv.id, agent_number: user.agentNumber });
    }
    this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return { session_id: s.id, conversation_id: conv.id };
  }

  accept(user, id) {
    const s = this.requireSession(id);
    if (s.status !== 'offered' || !s.offer || !s.offer.agents.has(user.agentNumber) || s.offer.expiresAt <= this.now()) {
      throw refuse(409, 'OFFER_NOT_AVAILABLE', 'Essa oferta não vale mais: outro agente atendeu ou o tempo acabou');
    }
    return this.assign(user, s);
  }

  decline(user, id, reason) {
    const s = this.requireSession(id);
    if (s.status !== 'offered' || !s.offer?.agents.has(user.agentNumber)) throw refuse(409, 'OFFER_NOT_AVAILABLE', 'Essa oferta não vale mais');
    (s.declines ??= []).push({ agent_number: user.agentNumber, reason: reason ?? '', at: iso(this.now()) });
    this.cancelOffer(s, 'declined', [user.agentNumber]);
    return { session_id: s.id, declined: true };
  }

  pick(user, id) {
    const s = this.requireSession(id);
    const conv = this.conversation(s.conversation_id);
    const current = this.currentSession(conv);
    if (current?.id !== s.id || (s.status !== 'waiting' && s.status !== 'offered')) {
      throw refuse(409, 'SESSION_NOT_WAITING', 'Esse atendimento já saiu da fila');
    }
    if (!this.queuesOf(user).includes(s.queue_id)) throw refuse(403, 'FORBIDDEN', 'Você não está nesta fila');
    return this.assign(user, s);
  }

  requireAssignedToMe(user, s) {
    if (s.status !== 'assigned' || (user.agentNumber && s.agent_number !== user.agentNumber) || (!user.agentNumber && !this.isSupervisor(user))) {
      throw refuse(403, 'SESSION_NOT_ASSIGNED', 'Este atendimento não está com você');
    }
  }

  targets(user, conv) {
    const agents = Object.entries(this.data.agentQueues)
      .filter(([, queues]) => queues.length > 0)
      .map(([n]) => {
        const u = this.userOfAgent(n);
        if (!u) return null;
        const online = this.hub.targets(u.id).length > 0;
        const busy = [...this.data.sessions.values()].some((s) => s.status === 'offered' && s.offer?.agents.has(n));
        return { agent_number: n, name: u.name, state: !online ? 'logged_out' : busy ? 'ringing' : 'available' };
      })
      .filter(Boolean);
    const data = { queues: this.data.queues.map((q) => ({ id: q.id, name: q.name, channel: q.channel })), agents };
    if (conv && isExternal(conv)) {
      const inbox = this.data.inbox[conv.channel_type];
      if (inbox) data.inbox = { label: 'Caixa de entrada do HubSpot', available: inbox.available, ...(inbox.reason ? { reason: inbox.reason } : {}) };
    }
    return data;
  }

  transfer(user, id, body) {
    const s = this.requireSession(id);
    const conv = this.conversation(s.conversation_id);
    this.requireAssignedToMe(user, s);
    const note = typeof body.note === 'string' ? body.note.trim() : '';
    const kinds = ['target_queue_id', 'target_agent_number', 'target_inbox'].filter((k) => body[k] != null && body[k] !== '');
    if (kinds.length !== 1) throw refuse(400, 'VALIDATION_ERROR', 'exactly one target is required');
    const from = s.agent_number;
    if (kinds[0] === 'target_inbox') {
      const inbox = this.data.inbox[conv.channel_type];
      if (body.target_inbox !== 'hubspot' || !inbox?.available) throw refuse(409, 'INBOX_UNAVAILABLE', inbox?.reason ?? 'Caixa de entrada indisponível');
      s.status = 'hubspot';
      s.inbox = 'hubspot';
      s.agent_number = null;
    } else if (kinds[0] === 'target_queue_id') {
      const q = this.queue(body.target_queue_id);
      if (!q) throw refuse(404, 'QUEUE_NOT_FOUND', 'Fila não encontrada');
      s.status = 'waiting';
      s.queue_id = q.id;
      s.agent_number = null;
      s.queued_at = iso(this.now());
    } else {
      const target = this.userOfAgent(body.target_agent_number);
      if (!target || String(body.target_agent_number) === user.agentNumber) throw refuse(404, 'AGENT_NOT_FOUND', 'Agente não encontrado');
      s.status = 'waiting';
      s.agent_number = null;
    }
    s.transfer_count += 1;
    s.assigned_extension_id = null;
    if (note) s.notes.push({ id: this.data.nextNoteId++, note, author_name: user.name, created_at: iso(this.now()) });
    if (from) conv.transferredOut.add(from);
    this.emitTo([user], 'omni.conversation.transferred', { session_id: s.id, conversation_id: conv.id, from_agent_number: from });
    if (kinds[0] === 'target_agent_number') this.offer(s, { agents: [String(body.target_agent_number)] });
    else this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return this.sessionView(s);
  }

  closeSession(user, s, { reason, note, closedBy = 'agent' }) {
    const conv = this.conversation(s.conversation_id);
    this.clearOffer(s);
    s.status = 'closed';
    s.closed_at = iso(this.now());
    s.closed_by = closedBy;
    s.close_reason = reason ?? null;
    if (note) s.notes.push({ id: this.data.nextNoteId++, note, author_name: user.name, created_at: s.closed_at });
    conv.is_closed = true;
    const told = new Set(this.viewersOf(conv).map((u) => u.id));
    const agent = s.agent_number ? this.userOfAgent(s.agent_number) : null;
    if (agent) this.emitTo([agent], 'omni.conversation.closed', { session_id: s.id, conversation_id: conv.id });
    this.emitTo(this.chatUsers().filter((u) => told.has(u.id) || u.id === agent?.id), 'chat.conversation_closed', { conversation_id: conv.id });
    return this.sessionView(s);
  }

  closeWithReason(user, id, body) {
    const s = this.requireSession(id);
    this.requireAssignedToMe(user, s);
    if (!CLOSE_REASONS.includes(body.reason)) throw refuse(400, 'VALIDATION_ERROR', `reason must be one of ${CLOSE_REASONS.join(', ')}`);
    const note = typeof body.note === 'string' ? body.note.trim() : '';
    return this.closeSession(user, s, { reason: body.reason, note });
  }

  closeConversation(user, conv) {
    if (!isExternal(conv)) {
      conv.is_closed = true;
      this.emitTo(this.viewersOf(conv), 'chat.conversation_closed', { conversation_id: conv.id });
      return { closed: true };
    }
    const s = this.currentSession(conv);
    if (s && s.status === 'assigned' && s.agent_number && s.agent_number !== user.agentNumber && !this.isSupervisor(user)) {
      throw refuse(403, 'FORBIDDEN', 'Este atendimento está com outro agente');
    }
    if (s && s.status !== 'closed') this.closeSession(user, s, { reason: null, note: '' });
    else {
      conv.is_closed = true;
      this.emitTo(this.viewersOf(conv), 'chat.conversation_closed', { conversation_id: conv.id });
    }
    return { closed: true };
  }

  reopen(user, conv) {
    if (!isExternal(conv)) throw refuse(422, 'VALIDATION_ERROR', 'Only customer conversations reopen');
    if (!conv.is_closed) throw refuse(409, 'CONVERSATION_OPEN', 'A conversa já está aberta');
    if (this.windowExpired(conv)) throw refuse(422, 'WINDOW_EXPIRED', 'Fora da janela de 24 horas do WhatsApp: envie um modelo');
    if (!user.agentNumber) throw refuse(403, 'FORBIDDEN', 'Só agentes reabrem conversas');
    const s = this.newSession(conv, { status: 'assigned', agent_number: user.agentNumber, assigned_extension_id: this.contactOf(user)?.id ?? null, assigned_at: iso(this.now()) });
    conv.is_closed = false;
    conv.transferredOut.delete(user.agentNumber);
    this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return this.sessionView(s);
  }

  newSession(conv, fields) {
    const s = {
      id: this.data.nextSessionId++,
      conversation_id: conv.id,
      status: 'waiting',
      agent_number: null,
      assigned_extension_id: null,
      queue_id: conv.queue_id,
      inbox: null,
      campaign_name: null,
      created_at: iso(this.now()),
      closed_at: null,
      queued_at: null,
      assigned_at: null,
      first_human_reply_at: null,
      transfer_count: 0,
      closed_by: null,
      close_reason: null,
      bot_end_reason: null,
      tags: [],
      notes: [],
      offer: null,
      ...fields,
    };
    this.data.sessions.set(s.id, s);
    return s;
  }

  setTags(user, s, tagIds) {
    this.requireAssignedToMe(user, s);
    const ids = (Array.isArray(tagIds) ? tagIds : []).map(Number);
    if (ids.some((id) => !this.data.tags.some((t) => t.id === id))) throw refuse(400, 'VALIDATION_ERROR', 'unknown tag');
    s.tags = [...new Set(ids)];
    return this.sessionView(s).tags;
  }

  addNote(user, s, note) {
    const text = typeof note === 'string' ? note.trim() : '';
    if (!text) throw refuse(400, 'VALIDATION_ERROR', 'note is required');
    const entry = { id: this.data.nextNoteId++, note: text, author_name: user.name, created_at: iso(this.now()) };
    s.notes.push(entry);
    return entry;
  }

  // ---- templates and outbound ----

  renderTemplate(template, params) {
    const body = template.variables?.body ?? { text: template.body_text };
    let i = 0;
    return String(body.text ?? template.body_text).replace(/\{\{\s*(.+?)\s*\}\}/g, (whole, name) => {
      const value = Array.isArray(params?.body) ? params.body[i++] : params?.body?.[name];
      return typeof value === 'string' && value !== '' ? value : whole;
    });
  }

  checkTemplateParams(template, params) {
    const v = template.variables ?? {};
    const bad = (message) => refuse(422, 'TEMPLATE_PARAMS', message);
    const filled = (x) => typeof x === 'string' && x.trim() !== '';
    if (v.header?.format === 'TEXT' && (v.header.params ?? 0) > 0 && !filled(params?.header?.text)) throw bad('Preencha o cabeçalho do modelo');
    if (['IMAGE', 'VIDEO', 'DOCUMENT'].includes(v.header?.format)) {
      const link = params?.header?.link;
      if (!filled(link) || !/^https:\/\/[^\s]+$/i.test(link)) throw bad('O cabeçalho precisa de um link https');
    }
    const names = v.body?.params ?? [];
    if (v.body?.format === 'NAMED') {
      for (const n of names) if (!filled(params?.body?.[n])) throw bad(`Preencha o parâmetro {{${n}}}`);
    } else {
      const list = Array.isArray(params?.body) ? params.body : [];
      names.forEach((_, i) => {
        if (!filled(list[i])) throw bad(`Preencha a variável ${i + 1}`);
      });
    }
    for (const b of v.buttons ?? []) {
      const given = (params?.buttons ?? []).find((x) => Number(x?.index) === b.index);
      if (b.type === 'URL' && b.has_param && !filled(given?.text)) throw bad(`Preencha o link do botão "${b.text}"`);
      if (b.type === 'COPY_CODE' && !filled(given?.coupon_code)) throw bad(`Preencha o código do botão "${b.text}"`);
    }
  }

  outbound(user, body) {
    if (!user.agentNumber) throw refuse(403, 'FORBIDDEN', 'Só agentes iniciam conversas');
    const channel = this.data.channels.find((c) => c.id === Number(body.channel_id));
    if (!channel) throw refuse(404, 'CHANNEL_NOT_FOUND', 'Número de WhatsApp não encontrado');
    const template = (this.data.templates[channel.id] ?? []).find((t) => t.id === Number(body.template_id));
    if (!template) throw refuse(404, 'TEMPLATE_NOT_FOUND', 'Modelo não encontrado');
    if (template.status !== 'APPROVED') throw refuse(422, 'TEMPLATE_NOT_APPROVED', 'Este modelo ainda não foi aprovado pelo WhatsApp');
    const phone = String(body.phone ?? '').replace(/\D/g, '');
    if (!/^55\d{10,11}$/.test(phone)) throw refuse(422, 'INVALID_PHONE', 'Número de telefone inválido');
    this.checkTemplateParams(template, body.params ?? {});
    let conv = [...this.data.conversations.values()].find((c) => c.channel_type === 'whatsapp' && c.metadata?.external_phone === phone && c.metadata?.channel_id === channel.id);
    let s = conv ? this.currentSession(conv) : null;
    if (conv && s && s.status !== 'closed' && !(s.status === 'assigned' && s.agent_number === user.agentNumber)) {
      throw refuse(409, 'CONVERSATION_BUSY', 'Este cliente já está em atendimento', { conversation_id: conv.id });
    }
    const name = typeof body.customer_name === 'string' && body.customer_name.trim() ? body.customer_name.trim() : null;
    if (!conv) {
      conv = this.addConversation({
        type: 'direct',
        name: name ?? `+${phone}`,
        channel_type: 'whatsapp',
        queue_id: 1,
        metadata: { external_phone: phone, external_name: name ?? '', channel_id: channel.id, last_customer_message_at: null },
      });
    }
    if (!s || s.status === 'closed') {
      s = this.newSession(conv, { status: 'assigned', agent_number: user.agentNumber, assigned_extension_id: this.contactOf(user)?.id ?? null, assigned_at: iso(this.now()), campaign_name: null });
    }
    conv.is_closed = false;
    conv.hiddenFor.delete(user.id);
    const m = this.newMessage(conv, {
      ...this.senderFields(user, conv),
      content: this.renderTemplate(template, body.params),
      message_type: 'template',
      template: { name: template.name },
      session_id: s.id,
      source: 'quilmo',
      template_params: body.params ?? {},
    });
    this.agentReplied(s);
    this.store(conv, m, { senderUser: user });
    conv.unread.set(user.id, 0);
    return { conversation: this.conversationView(user, conv), message: this.messageView(user, m) };
  }

  // ---- the customer's side (control) ----

  /** A customer writes: into a conversation by id, or by phone (or name) on a channel; opens a session when none is open. */
  customerWrites(ask) {
    const channelType = ask.channel ?? 'whatsapp';
    let conv = ask.conversation_id != null ? this.conversation(ask.conversation_id) : null;
    if (ask.conversation_id != null && !conv) throw refuse(404, 'NOT_FOUND', 'Conversation not found');
    if (!conv && ask.phone) {
      const phone = String(ask.phone).replace(/\D/g, '');
      conv = [...this.data.conversations.values()].find((c) => c.channel_type === channelType && c.metadata?.external_phone === phone) ?? null;
    }
    if (!conv && !ask.phone && ask.name) conv = [...this.data.conversations.values()].find((c) => c.channel_type === channelType && c.name === ask.name) ?? null;
    let created = false;
    if (!conv) {
      if (!EXTERNAL.has(channelType)) throw refuse(400, 'VALIDATION_ERROR', 'channel must be whatsapp, webchat or sms');
      const phone = ask.phone ? String(ask.phone).replace(/\D/g, '') : null;
      const name = ask.name ?? (phone ? `+${phone}` : 'Cliente');
      const queue = this.queue(ask.queue_id) ?? this.data.queues.find((q) => q.channel === channelType) ?? this.data.queues[0];
      conv = this.addConversation({
        type: 'direct',
        name,
        channel_type: channelType,
        queue_id: queue.id,
        metadata: { ...(phone ? { external_phone: phone } : {}), external_name: name, ...(channelType === 'whatsapp' ? { channel_id: 1, last_customer_message_at: null } : {}) },
      });
      created = true;
    }
    if (!isExternal(conv)) throw refuse(400, 'VALIDATION_ERROR', 'not a customer conversation');
    let s = this.currentSession(conv);
    let opened = false;
    if (!s || s.status === 'closed') {
      const queue = this.queue(ask.queue_id) ?? this.queue(conv.queue_id) ?? this.data.queues[0];
      s = this.newSession(conv, { status: ask.bot ? 'bot' : 'waiting', queue_id: queue.id, queued_at: ask.bot ? null : iso(this.now()) });
      conv.is_closed = false;
      conv.transferredOut.clear();
      opened = true;
    }
    const at = this.now();
    const m = this.newMessage(conv, {
      sender_kind: 'customer',
      sender_name: conv.name,
      content: String(ask.text ?? ''),
      message_type: 'text',
      session_id: s.id,
      status: null,
      status_at: {},
      at,
    });
    if (conv.metadata) conv.metadata.last_customer_message_at = iso(at);
    this.store(conv, m);
    let offer = null;
    if (ask.offer_to === 'all' || ask.ring_all) offer = this.offer(s, { ringAll: true, timeoutS: ask.timeout_s });
    else if (ask.offer_to) offer = this.offer(s, { agents: [].concat(ask.offer_to).map(String), timeoutS: ask.timeout_s });
    else if (opened && !created) this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return { conversation_id: conv.id, session_id: s.id, message_id: m.id, session_opened: opened, offer };
  }

  /** N messages at once (for paging and benchmarks); nothing is pushed but one list change. */
  seedMessages(ask) {
    const conv = this.conversation(ask.conversation_id);
    if (!conv) throw refuse(404, 'NOT_FOUND', 'Conversation not found');
    const count = Math.max(0, Math.min(Number(ask.count) || 0, 200_000));
    const writers = isExternal(conv)
      ? [{ sender_kind: 'customer', sender_name: conv.name }]
      : conv.members.map((id) => {
          const c = this.contactById(id);
          return { sender_name: c.display_name, sender_ext_number: c.extension_number, sender_ext_id: c.id };
        });
    const s = isExternal(conv) ? this.currentSession(conv) : null;
    const spanMs = Number(ask.span_ms) > 0 ? Number(ask.span_ms) : count * 60_000;
    const start = this.now() - spanMs;
    const list = this.data.messagesByConversation.get(conv.id);
    // Seeded messages come after what is stored, so ids and times keep growing together.
    const lastAt = list.length ? Date.parse(list[list.length - 1].created_at) : 0;
    const base = Math.max(start, lastAt + 1);
    const step = count > 0 ? Math.max(1, Math.floor((this.now() - base) / count)) : 1;
    const prefix = typeof ask.text === 'string' ? ask.text : 'Mensagem';
    for (let i = 0; i < count; i += 1) {
      const w = writers[i % writers.length];
      const m = this.newMessage(conv, { ...w, content: `${prefix} ${i + 1}`, session_id: s?.id ?? null, status: 'read', at: base + i * step });
      this.data.messages.set(m.id, m);
      list.push(m);
    }
    this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return { conversation_id: conv.id, count, first_id: list[list.length - count]?.id ?? null, last_id: list[list.length - 1]?.id ?? null };
  }

  expireWindow(conversationId, hours = 25) {
    const conv = this.conversation(conversationId);
    if (!conv || conv.channel_type !== 'whatsapp') throw refuse(404, 'NOT_FOUND', 'WhatsApp conversation not found');
    conv.metadata.last_customer_message_at = iso(this.now() - hours * HOUR);
    this.emitTo(this.viewersOf(conv), 'chat.conversation_updated', { conversation_id: conv.id });
    return { conversation_id: conv.id, last_customer_message_at: conv.metadata.last_customer_message_at };
  }

  // ---- events ----

  emitTo(users, event, data) {
    let delivered = 0;
    for (const u of users) if (u) delivered += this.hub.emit({ event, data, to: [u.id] });
    // Every change to sessions is told through here: the agents' chat counts follow it.
    this.state.agentDesk?.syncChats?.();
    return delivered;
  }
}
