// WhatsApp templates and the outbound conversations they start, with their parameters checked as the
// server checks them. Mixed into Messaging.
import { iso, refuse } from './messagingRules.mjs';

export class MessagingOutbound {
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
}
