// The queue sessions of customer conversations: offers to agents with their deadline, accepting, declining,
// picking from the queue, transfers, closing with a reason, reopening, tags and notes. Mixed into Messaging.
import { CLOSE_REASONS, iso, isExternal, refuse } from './messagingRules.mjs';

export class MessagingSessions {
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
}
