// Messaging data the stand-in starts with: internal chats of the demo users, customer conversations on
// WhatsApp, WebChat and SMS with sessions in every status, the chat queues, channels, templates and tags.

const MIN = 60_000;
const HOUR = 60 * MIN;

export const OFFER_TIMEOUT_S = 30;

export const CHAT_QUEUES = [
  { id: 1, name: 'Suporte', channel: 'whatsapp' },
  { id: 2, name: 'Vendas', channel: 'webchat' },
  { id: 3, name: 'Cobrança', channel: 'sms' },
  { id: 4, name: 'Retenção', channel: 'whatsapp' },
];

/** Which chat queues each agent number is logged in to. */
export const AGENT_QUEUES = {
  2001: [1, 2, 3],
  2003: [1, 2],
  2004: [1, 4],
};

export const TAGS = [
  { id: 1, name: 'Reclamação', color: '#dc2626' },
  { id: 2, name: 'Dúvida', color: '#2563eb' },
  { id: 3, name: 'Venda', color: '#16a34a' },
  { id: 4, name: 'Urgente', color: '#ea580c' },
  { id: 5, name: 'Retorno', color: '#7c3aed' },
];

export const CHANNELS = [{ id: 1, name: 'Atlântico Atendimento', display_phone_number: '+55 11 4000-1234' }];

/** Templates per channel id; one of them is not approved, and every header, body and button kind is present. */
export const TEMPLATES = {
  1: [
    {
      id: 11,
      name: 'boas_vindas',
      language: 'pt_BR',
      category: 'UTILITY',
      status: 'APPROVED',
      body_text: 'Olá {{1}}, aqui é da {{2}}. Podemos continuar seu atendimento?',
      variables: {
        header: { format: 'TEXT', params: 1, text: 'Atendimento {{1}}' },
        body: { text: 'Olá {{1}}, aqui é da {{2}}. Podemos continuar seu atendimento?', params: ['1', '2'], format: 'POSITIONAL' },
        footer: 'Responda para continuar',
      },
    },
    {
      id: 12,
      name: 'pedido_enviado',
      language: 'pt_BR',
      category: 'UTILITY',
      status: 'APPROVED',
      body_text: 'Olá {{nome}}, seu pedido {{pedido}} saiu para entrega.',
      variables: {
        body: { text: 'Olá {{nome}}, seu pedido {{pedido}} saiu para entrega.', params: ['nome', 'pedido'], format: 'NAMED' },
        footer: 'Atlântico Atendimento',
        buttons: [{ type: 'URL', index: 0, text: 'Rastrear pedido', has_param: true, url: 'https://loja.exemplo.com.br/rastreio/' }],
      },
    },
    {
      id: 13,
      name: 'promocao_mes',
      language: 'pt_BR',
      category: 'MARKETING',
      status: 'APPROVED',
      body_text: 'Promoção do mês: use o cupom abaixo na sua próxima compra.',
      variables: {
        header: { format: 'IMAGE' },
        body: { text: 'Promoção do mês: use o cupom abaixo na sua próxima compra.', params: [], format: 'POSITIONAL' },
        buttons: [{ type: 'COPY_CODE', index: 0, text: 'Copiar cupom' }],
      },
    },
    {
      id: 14,
      name: 'segunda_via_boleto',
      language: 'pt_BR',
      category: 'UTILITY',
      status: 'APPROVED',
      body_text: 'Segue a segunda via do seu boleto com vencimento em {{1}}.',
      variables: {
        header: { format: 'DOCUMENT' },
        body: { text: 'Segue a segunda via do seu boleto com vencimento em {{1}}.', params: ['1'], format: 'POSITIONAL' },
      },
    },
    {
      id: 15,
      name: 'codigo_acesso',
      language: 'pt_BR',
      category: 'AUTHENTICATION',
      status: 'APPROVED',
      body_text: 'Seu código de acesso é {{1}}.',
      variables: {
        body: { text: 'Seu código de acesso é {{1}}.', params: ['1'], format: 'POSITIONAL' },
        buttons: [{ type: 'URL', index: 0, text: 'Abrir o portal', has_param: false, url: 'https://portal.exemplo.com.br/' }],
      },
    },
    {
      id: 16,
      name: 'reativacao_cliente',
      language: 'pt_BR',
      category: 'MARKETING',
      status: 'PENDING',
      body_text: 'Sentimos sua falta, {{1}}! Volte e ganhe frete grátis.',
      variables: { body: { text: 'Sentimos sua falta, {{1}}! Volte e ganhe frete grátis.', params: ['1'], format: 'POSITIONAL' } },
    },
    {
      id: 17,
      name: 'video_tutorial',
      language: 'pt_BR',
      category: 'MARKETING',
      status: 'APPROVED',
      body_text: 'Veja como usar o aplicativo em 1 minuto.',
      variables: { header: { format: 'VIDEO' }, body: { text: 'Veja como usar o aplicativo em 1 minuto.', params: [], format: 'POSITIONAL' } },
    },
    {
      id: 18,
      name: 'endereco_loja',
      language: 'pt_BR',
      category: 'UTILITY',
      status: 'APPROVED',
      body_text: 'Nossa loja fica aqui.',
      variables: { header: { format: 'LOCATION' }, body: { text: 'Nossa loja fica aqui.', params: [], format: 'POSITIONAL' } },
    },
    // An older template without the structure: nothing to fill, sent as it is.
    { id: 19, name: 'aviso_simples', language: 'pt_BR', category: 'UTILITY', status: 'APPROVED', body_text: 'Recebemos sua mensagem e responderemos em breve.' },
  ],
};

const iso = (ms) => new Date(ms).toISOString();

/** One stored message with every field the routes read, sent at `at` unless `fields` say otherwise. */
export function messageRecord(id, conversationId, at, fields) {
  return {
    id,
    conversation_id: conversationId,
    session_id: null,
    sender_kind: null,
    sender_name: '',
    sender_ext_number: null,
    sender_ext_id: null,
    is_bot: false,
    content: '',
    message_type: 'text',
    attachments: [],
    reactions: [],
    reply_to_id: null,
    pinned_at: null,
    stars: new Set(),
    forwarded: false,
    forwarded_many: false,
    deleted: false,
    deleted_at: null,
    status: 'sent',
    error: null,
    status_at: { sent: iso(at) },
    created_at: iso(at),
    hiddenFor: new Set(),
    ...fields,
  };
}
// Unread counts are kept per app user.
const ANA_USER = 'u-ana';

/**
 * Builds the seeded conversations. `contacts` is the directory (contact ids double as extension ids), `people`
 * maps a short key to a contact. Returns plain data the messaging module works on.
 */
export function seedMessaging(now, contacts) {
  const byExt = (ext) => contacts.find((c) => c.extension_number === ext);
  const ana = byExt('1001');
  const carlos = byExt('1002');
  const beatriz = byExt('1003');
  const rafael = byExt('1004');
  const paulo = byExt('1010');

  const data = {
    nextConversationId: 1,
    nextMessageId: 1000,
    nextSessionId: 500,
    nextAttachmentId: 1,
    nextNoteId: 1,
    conversations: new Map(),
    sessions: new Map(),
    messagesByConversation: new Map(),
    messages: new Map(),
    attachments: new Map(),
    features: {
      capabilitiesRoute: true,
      reactions: true,
      pins: true,
      stars: true,
      forward: true,
      delete_scopes: true,
      search_paging: true,
      limits: { pins_per_conversation: 3, forward_targets: 5, delete_for_everyone_hours: 48 },
      rejectReactions: false,
    },
    channels: CHANNELS.map((c) => ({ ...c })),
    templates: JSON.parse(JSON.stringify(TEMPLATES)),
    tags: TAGS.map((t) => ({ ...t })),
    queues: CHAT_QUEUES.map((q) => ({ ...q })),
    agentQueues: JSON.parse(JSON.stringify(AGENT_QUEUES)),
    // Inbox availability per channel type: the HubSpot inbox only takes WhatsApp conversations.
    inbox: {
      whatsapp: { available: true },
      webchat: { available: false, reason: 'A caixa de entrada do HubSpot não está ligada ao WebChat' },
      sms: { available: false, reason: 'A caixa de entrada do HubSpot não recebe SMS' },
    },
    offerTimeoutS: OFFER_TIMEOUT_S,
    disposed: false,
  };

  const conv = (fields) => {
    const id = data.nextConversationId++;
    const c = {
      id,
      type: 'direct',
      name: '',
      channel_type: 'internal',
      members: [],
      admin: null,
      is_closed: false,
      created_at: iso(now - 40 * 24 * HOUR),
      metadata: null,
      unread: new Map(),
      hiddenFor: new Set(),
      queue_id: null,
      transferredOut: new Set(),
      ...fields,
    };
    data.conversations.set(id, c);
    data.messagesByConversation.set(id, []);
    return c;
  };

  const session = (c, fields) => {
    const id = data.nextSessionId++;
    const s = {
      id,
      conversation_id: c.id,
      status: 'assigned',
      agent_number: null,
      assigned_extension_id: null,
      queue_id: c.queue_id,
      inbox: null,
      campaign_name: null,
      created_at: iso(now - HOUR),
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
    data.sessions.set(id, s);
    return s;
  };

  const msg = (c, at, fields) => {
    const m = messageRecord(data.nextMessageId++, c.id, at, { status: 'read', ...fields });
    data.messages.set(m.id, m);
    data.messagesByConversation.get(c.id).push(m);
    return m;
  };

  const from = (contact) => ({
    sender_name: contact.display_name,
    sender_ext_number: contact.extension_number,
    sender_ext_id: contact.id,
  });
  const customer = (name) => ({ sender_kind: 'customer', sender_name: name, status: null });
  const agentOf = (contact) => ({ sender_kind: 'agent', ...from(contact) });
  const bot = { sender_kind: 'bot', sender_name: 'Assistente virtual', is_bot: true };

  // ---- internal ----
  const anaCarlos = conv({ type: 'direct', members: [ana.id, carlos.id], created_at: iso(now - 20 * 24 * HOUR) });
  msg(anaCarlos, now - 3 * 24 * HOUR, { ...from(ana), content: 'Carlos, o relatório da semana ficou pronto.' });
  msg(anaCarlos, now - 26 * HOUR, { ...from(carlos), content: 'Bom dia, Ana! Conseguiu ver a escala de amanhã?' });
  msg(anaCarlos, now - 25.5 * HOUR, { ...from(ana), content: 'Bom dia! Vi sim, fico no turno da tarde.' });
  msg(anaCarlos, now - 50 * MIN, { ...from(carlos), content: 'Ótimo. Depois me passa o *resumo* dos atendimentos de hoje?' });
  msg(anaCarlos, now - 45 * MIN, { ...from(carlos), content: 'Pode ser no fim do turno mesmo.' });
  anaCarlos.unread.set(ANA_USER, 2);

  const anaBeatriz = conv({ type: 'direct', members: [ana.id, beatriz.id], created_at: iso(now - 10 * 24 * HOUR) });
  msg(anaBeatriz, now - 3 * HOUR, { ...from(beatriz), content: 'Ana, você sabe se o sistema de boletos voltou?' });
  msg(anaBeatriz, now - 2.9 * HOUR, { ...from(ana), content: 'Voltou sim, desde as 10h.' });

  const anaPaulo = conv({ type: 'direct', members: [ana.id, paulo.id], created_at: iso(now - 30 * 24 * HOUR) });
  msg(anaPaulo, now - 5 * 24 * HOUR, { ...from(paulo), content: 'O reembolso do cliente 4471 foi aprovado.' });

  const team = conv({
    type: 'group',
    name: 'Equipe Atendimento',
    members: [carlos.id, ana.id, beatriz.id, rafael.id],
    admin: carlos.id,
    created_at: iso(now - 15 * 24 * HOUR),
  });
  msg(team, now - 4 * HOUR, { ...from(carlos), content: 'Pessoal, reunião rápida às 15h na sala 2.' });
  msg(team, now - 3.8 * HOUR, { ...from(rafael), content: 'Combinado 👍' });
  msg(team, now - 30 * MIN, { ...from(beatriz), content: 'Alguém pode cobrir meu intervalo às 16h?' });
  team.unread.set(ANA_USER, 1);

  // ---- customer conversations ----
  const wa = (name, phone, queueId, extra = {}) =>
    conv({
      type: 'direct',
      name,
      channel_type: 'whatsapp',
      queue_id: queueId,
      metadata: { external_phone: phone, external_name: name, channel_id: 1, last_customer_message_at: null },
      ...extra,
    });

  // Mariana: two past sessions and the current one with Ana, inside the window.
  const mariana = wa('Mariana Gomes', '5511987654321', 1, { created_at: iso(now - 36 * 24 * HOUR) });
  const mOld0 = session(mariana, {
    status: 'closed',
    created_at: iso(now - 35 * 24 * HOUR),
    closed_at: iso(now - 35 * 24 * HOUR + 10 * MIN),
    closed_by: 'customer',
  });
  msg(mariana, now - 35 * 24 * HOUR, { ...customer('Mariana Gomes'), session_id: mOld0.id, content: 'Vocês vendem para o Sul?' });
  const mOld1 = session(mariana, {
    status: 'closed',
    agent_number: '2003',
    assigned_extension_id: beatriz.id,
    created_at: iso(now - 9 * 24 * HOUR),
    queued_at: iso(now - 9 * 24 * HOUR + MIN),
    assigned_at: iso(now - 9 * 24 * HOUR + 2 * MIN),
    closed_at: iso(now - 9 * 24 * HOUR + 30 * MIN),
    closed_by: 'agent',
    close_reason: 'resolved',
    tags: [2],
  });
  msg(mariana, now - 9 * 24 * HOUR, { ...customer('Mariana Gomes'), session_id: mOld1.id, content: 'Oi, qual o prazo de entrega para Campinas?' });
  msg(mariana, now - 9 * 24 * HOUR + 3 * MIN, { ...agentOf(beatriz), session_id: mOld1.id, content: 'Olá, Mariana! São 3 dias úteis.' });
  const mOld2 = session(mariana, {
    status: 'closed',
    created_at: iso(now - 4 * 24 * HOUR),
    closed_at: iso(now - 4 * 24 * HOUR + 5 * MIN),
    closed_by: 'bot',
    bot_end_reason: 'end',
  });
  msg(mariana, now - 4 * 24 * HOUR, { ...customer('Mariana Gomes'), session_id: mOld2.id, content: 'Qual o horário de vocês?' });
  msg(mariana, now - 4 * 24 * HOUR + MIN, { ...bot, session_id: mOld2.id, content: 'Atendemos de segunda a sexta, das 8h às 20h.' });
  const mCur = session(mariana, {
    status: 'assigned',
    agent_number: '2001',
    assigned_extension_id: ana.id,
    created_at: iso(now - 40 * MIN),
    queued_at: iso(now - 39 * MIN),
    assigned_at: iso(now - 38 * MIN),
    first_human_reply_at: iso(now - 30 * MIN),
    tags: [2],
  });
  mCur.notes.push({ id: data.nextNoteId++, note: 'Cliente pediu retorno por telefone se possível.', author_name: 'Ana Souza', created_at: iso(now - 35 * MIN) });
  msg(mariana, now - 40 * MIN, { ...customer('Mariana Gomes'), session_id: mCur.id, content: 'Boa tarde! Meu pedido *12345* ainda não chegou.' });
  msg(mariana, now - 30 * MIN, { ...agentOf(ana), session_id: mCur.id, content: 'Boa tarde, Mariana! Vou verificar agora mesmo.' });
  msg(mariana, now - 10 * MIN, { ...customer('Mariana Gomes'), session_id: mCur.id, content: 'Obrigada, fico no aguardo.' });
  mariana.metadata.last_customer_message_at = iso(now - 10 * MIN);
  mariana.unread.set(ANA_USER, 1);

  // João: with Ana, but the customer wrote 30 hours ago: outside the 24 h window.
  const joao = wa('João Carvalho', '5521998877665', 1, { created_at: iso(now - 3 * 24 * HOUR) });
  const jCur = session(joao, {
    agent_number: '2001',
    assigned_extension_id: ana.id,
    created_at: iso(now - 31 * HOUR),
    assigned_at: iso(now - 31 * HOUR),
    first_human_reply_at: iso(now - 29 * HOUR),
  });
  msg(joao, now - 30 * HOUR, { ...customer('João Carvalho'), session_id: jCur.id, content: 'Quero cancelar minha assinatura.' });
  msg(joao, now - 29 * HOUR, { ...agentOf(ana), session_id: jCur.id, content: 'Entendo, João. Posso oferecer um desconto de 20%?' });
  joao.metadata.last_customer_message_at = iso(now - 30 * HOUR);

  // Roberto: waiting in the Suporte queue.
  const roberto = wa('Roberto Almeida', '5531991112233', 1, { created_at: iso(now - 20 * MIN) });
  const rCur = session(roberto, { status: 'waiting', created_at: iso(now - 6 * MIN), queued_at: iso(now - 5 * MIN) });
  msg(roberto, now - 6 * MIN, { ...customer('Roberto Almeida'), session_id: rCur.id, content: 'Preciso de ajuda com a segunda via da fatura.' });
  roberto.metadata.last_customer_message_at = iso(now - 6 * MIN);
  roberto.unread.set(ANA_USER, 1);

  // Eduardo: handed to the HubSpot inbox.
  const eduardo = wa('Eduardo Pires', '5511955554444', 1, { created_at: iso(now - 2 * 24 * HOUR) });
  const eCur = session(eduardo, { status: 'hubspot', inbox: 'hubspot', created_at: iso(now - 5 * HOUR), queued_at: iso(now - 5 * HOUR) });
  msg(eduardo, now - 5 * HOUR, { ...customer('Eduardo Pires'), session_id: eCur.id, content: 'Quero falar com o time comercial.' });
  eduardo.metadata.last_customer_message_at = iso(now - 5 * HOUR);

  // Larissa: with Beatriz, in a queue Ana is logged in to (assigned elsewhere for Ana).
  const larissa = wa('Larissa Moura', '5511944443333', 1, { created_at: iso(now - 3 * HOUR) });
  const lCur = session(larissa, {
    agent_number: '2003',
    assigned_extension_id: beatriz.id,
    created_at: iso(now - 2 * HOUR),
    assigned_at: iso(now - 2 * HOUR),
  });
  msg(larissa, now - 2 * HOUR, { ...customer('Larissa Moura'), session_id: lCur.id, content: 'Vocês entregam aos sábados?' });
  larissa.metadata.last_customer_message_at = iso(now - 2 * HOUR);

  const webchat = (name, queueId, extra = {}) =>
    conv({ type: 'direct', name, channel_type: 'webchat', queue_id: queueId, metadata: { external_name: name }, ...extra });

  // Patrícia: talking to the bot on WebChat.
  const patricia = webchat('Patrícia Nunes', 2, { created_at: iso(now - 15 * MIN) });
  const pCur = session(patricia, { status: 'bot', created_at: iso(now - 15 * MIN) });
  msg(patricia, now - 15 * MIN, { ...customer('Patrícia Nunes'), session_id: pCur.id, content: 'Quero saber sobre os planos.' });
  msg(patricia, now - 14 * MIN, { ...bot, session_id: pCur.id, content: 'Claro! Digite 1 para planos residenciais ou 2 para empresariais.' });

  // Camila: a closed WebChat conversation that Ana handled; it may be reopened.
  const camila = webchat('Camila Rocha', 2, { created_at: iso(now - 2 * 24 * HOUR), is_closed: true });
  const cOld = session(camila, {
    status: 'closed',
    agent_number: '2001',
    assigned_extension_id: ana.id,
    created_at: iso(now - 26 * HOUR),
    assigned_at: iso(now - 26 * HOUR),
    closed_at: iso(now - 25 * HOUR),
    closed_by: 'agent',
    close_reason: 'resolved',
  });
  msg(camila, now - 26 * HOUR, { ...customer('Camila Rocha'), session_id: cOld.id, content: 'Vocês têm o modelo em azul?' });
  msg(camila, now - 25.5 * HOUR, { ...agentOf(ana), session_id: cOld.id, content: 'Temos sim, Camila! Quer que eu reserve?' });

  // Fernando: a long WebChat history with Ana: eleven closed sessions and the current one.
  const fernando = webchat('Fernando Teixeira', 2, { created_at: iso(now - 60 * 24 * HOUR) });
  for (let i = 11; i >= 1; i -= 1) {
    const start = now - i * 3 * 24 * HOUR;
    const s = session(fernando, {
      status: 'closed',
      agent_number: '2001',
      assigned_extension_id: ana.id,
      created_at: iso(start),
      assigned_at: iso(start + MIN),
      closed_at: iso(start + 20 * MIN),
      closed_by: i % 3 === 0 ? 'customer' : 'agent',
      close_reason: i % 3 === 0 ? null : 'resolved',
    });
    msg(fernando, start, { ...customer('Fernando Teixeira'), session_id: s.id, content: `Dúvida número ${12 - i} sobre a minha conta.` });
    msg(fernando, start + 5 * MIN, { ...agentOf(ana), session_id: s.id, content: 'Resolvido, Fernando. Mais alguma coisa?' });
  }
  const fCur = session(fernando, {
    agent_number: '2001',
    assigned_extension_id: ana.id,
    created_at: iso(now - 20 * MIN),
    assigned_at: iso(now - 19 * MIN),
  });
  msg(fernando, now - 20 * MIN, { ...customer('Fernando Teixeira'), session_id: fCur.id, content: 'Oi de novo! Outra dúvida sobre a conta.' });

  const sms = (name, phone, queueId, extra = {}) =>
    conv({ type: 'direct', name, channel_type: 'sms', queue_id: queueId, metadata: { external_phone: phone, external_name: name }, ...extra });

  // Sérgio: SMS with Ana.
  const sergio = sms('Sérgio Lopes', '5541987651234', 3, { created_at: iso(now - 24 * HOUR) });
  const sCur = session(sergio, {
    agent_number: '2001',
    assigned_extension_id: ana.id,
    created_at: iso(now - 3 * HOUR),
    assigned_at: iso(now - 3 * HOUR),
  });
  msg(sergio, now - 3 * HOUR, { ...customer('Sérgio Lopes'), session_id: sCur.id, content: 'Recebi uma cobrança duplicada.' });
  msg(sergio, now - 2.5 * HOUR, { ...agentOf(ana), session_id: sCur.id, content: 'Vou verificar e retorno por aqui.', status: 'delivered' });

  // Helena: SMS waiting in the Cobrança queue.
  const helena = sms('Helena Barros', '5551988887777', 3, { created_at: iso(now - 3 * MIN) });
  const hCur = session(helena, { status: 'waiting', created_at: iso(now - 3 * MIN), queued_at: iso(now - 3 * MIN) });
  msg(helena, now - 3 * MIN, { ...customer('Helena Barros'), session_id: hCur.id, content: 'Gostaria de negociar minha dívida.' });

  return data;
}

/** Stops what the previous data still has running (offer clocks) before a reset replaces it. */
export function disposeMessaging(data) {
  if (!data) return;
  data.disposed = true;
  for (const s of data.sessions.values()) if (s.offer?.timer) clearTimeout(s.offer.timer);
}
