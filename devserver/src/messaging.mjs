// Messaging of the stand-in: conversations, messages, queue sessions and offers, kept in memory and
// changed only by Messaging's calls (here: who is who, conversations, messages, members; the other parts
// in the messaging* files mixed into it). Every change pushes its hub events to the users it concerns.
import { messageRecord } from './messagingSeed.mjs';
import { WINDOW_MS, iso, isExternal, refuse } from './messagingRules.mjs';
import { MessagingReactions } from './messagingReactions.mjs';
import { MessagingForward } from './messagingForward.mjs';
import { MessagingSessions } from './messagingSessions.mjs';
import { MessagingOutbound } from './messagingOutbound.mjs';
import { MessagingCustomer } from './messagingCustomer.mjs';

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


  // ---- events ----

  emitTo(users, event, data) {
    let delivered = 0;
    for (const u of users) if (u) delivered += this.hub.emit({ event, data, to: [u.id] });
    // Every change to sessions is told through here: the agents' chat counts follow it.
    this.state.agentDesk?.syncChats?.();
    return delivered;
  }
}

// The other parts of the messaging live in files of their own; their methods are Messaging's.
for (const part of [MessagingReactions, MessagingForward, MessagingSessions, MessagingOutbound, MessagingCustomer]) {
  for (const name of Object.getOwnPropertyNames(part.prototype)) {
    if (name !== 'constructor') Object.defineProperty(Messaging.prototype, name, Object.getOwnPropertyDescriptor(part.prototype, name));
  }
}
