// Forwarding messages into other conversations, deleting them (for the user, or for everyone within the
// hours allowed) and searching every conversation the user sees. Mixed into Messaging.
import { HOUR, iso, isExternal, fold, refuse } from './messagingRules.mjs';
import { HttpError } from './http.mjs';

export class MessagingForward {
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
}
