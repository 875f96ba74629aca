// Pins, reactions and stars of the stand-in's messages, as the server grants them (its capabilities): a pin
// is the user's only while nobody else has the session, a reaction only within 30 days. Mixed into Messaging.
import { REACTION_MAX_AGE_MS, iso, isExternal, refuse } from './messagingRules.mjs';

export class MessagingReactions {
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
}
