// The customer's side, for the control calls of tests and the demo: a customer writes (opening a session
// when none is open), many messages at once, a WhatsApp window that has run out. Mixed into Messaging.
import { HOUR, EXTERNAL, iso, isExternal, refuse } from './messagingRules.mjs';

export class MessagingCustomer {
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
}
