// Messaging of the stand-in against the running server: pages, refusals by rule, offers and their events,
// uploads and the bearer check on downloads.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, CARLOS, call, control, openHub, signIn, sleep, startServer } from './fixtures.mjs';
import { DEMO_PASSWORD } from './src/seed.mjs';

const BEATRIZ = 'beatriz.lima@demo.quilmo.test';
const CHAT = '/api/v1/portal/chat';
const SUBSCRIBED = ['chat.message', 'chat.read', 'chat.status', 'chat.message_deleted', 'chat.conversation_deleted', 'chat.conversation_closed', 'chat.conversation_updated'];

let dev;
before(async () => {
  dev = await startServer();
});
after(async () => {
  await dev.close();
});
beforeEach(async () => {
  await control(dev, '/reset');
});

/** Beatriz signs in with her second factor. */
async function signInBeatriz() {
  const first = await call(dev, 'POST', '/api/v1/auth/login', { body: { email: BEATRIZ, password: DEMO_PASSWORD, client_type: 'desktop' } });
  const code = await call(dev, 'GET', `/__control/two-factor-code?email=${BEATRIZ}`);
  const done = await call(dev, 'POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: first.body.data.two_factor_token, code: code.body.data.code } });
  return done.body.data;
}

async function hubOf(token) {
  const hub = openHub(dev, token);
  await hub.opened;
  hub.send({ type: 'subscribe', id: 's1', payload: { events: SUBSCRIBED } });
  await sleep(30);
  return hub;
}

const api = (token, method, path, body) => call(dev, method, `${CHAT}${path}`, { token, body });

async function conversationNamed(token, name) {
  const list = await api(token, 'GET', '/conversations');
  const found = list.body.data.find((c) => c.name === name);
  assert.ok(found, `no conversation ${name}`);
  return found;
}

describe('message pages', () => {
  test('10,000 messages page back newest first by before and limit, without gaps or repeats', async () => {
    const ana = await signIn(dev, ANA);
    const conv = await conversationNamed(ana.token, 'Beatriz Lima');
    const seeded = await control(dev, '/messaging/seed', { conversation_id: conv.id, count: 10_000 });
    assert.equal(seeded.body.data.count, 10_000);
    const seen = [];
    let before = null;
    for (;;) {
      const q = before ? `&before=${before}` : '';
      const page = await api(ana.token, 'GET', `/conversations/${conv.id}/messages?limit=100${q}`);
      assert.equal(page.status, 200);
      const ids = page.body.data.map((m) => m.id);
      for (let i = 1; i < ids.length; i += 1) assert.ok(ids[i] < ids[i - 1], 'newest first');
      seen.push(...ids);
      if (ids.length < 100) break;
      before = ids[ids.length - 1];
    }
    assert.equal(seen.length, 10_002, 'the two seeded messages plus 10,000');
    assert.equal(new Set(seen).size, seen.length);
    assert.equal(seen[0], seeded.body.data.last_id);
  });

  test('a message deleted for everyone comes back only with tombstones=1; one deleted for me never', async () => {
    const ana = await signIn(dev, ANA);
    const conv = await conversationNamed(ana.token, 'Carlos Pereira');
    const a = await api(ana.token, 'POST', `/conversations/${conv.id}/messages`, { content: 'vai sumir' });
    const b = await api(ana.token, 'POST', `/conversations/${conv.id}/messages`, { content: 'só para mim' });
    assert.equal((await api(ana.token, 'DELETE', `/messages/${a.body.data.id}?scope=everyone`)).status, 200);
    assert.equal((await api(ana.token, 'DELETE', `/messages/${b.body.data.id}?scope=me`)).status, 200);
    const plain = (await api(ana.token, 'GET', `/conversations/${conv.id}/messages?limit=10`)).body.data.map((m) => m.id);
    const withTombs = (await api(ana.token, 'GET', `/conversations/${conv.id}/messages?limit=10&tombstones=1`)).body.data;
    assert.ok(!plain.includes(a.body.data.id) && !plain.includes(b.body.data.id));
    const tomb = withTombs.find((m) => m.id === a.body.data.id);
    assert.deepEqual([tomb.deleted, tomb.content, tomb.attachments], [true, '', []]);
    assert.ok(!withTombs.some((m) => m.id === b.body.data.id));
  });
});

describe('refusals by rule', () => {
  test('each error code comes from its rule', async () => {
    const ana = await signIn(dev, ANA);
    const carlos = await signIn(dev, CARLOS);
    const mariana = await conversationNamed(ana.token, 'Mariana Gomes');
    const joao = await conversationNamed(ana.token, 'João Carvalho');
    const larissa = await conversationNamed(ana.token, 'Larissa Moura');
    const patricia = await conversationNamed(ana.token, 'Patrícia Nunes');
    const direct = await conversationNamed(ana.token, 'Carlos Pereira');
    const page = async (id) => (await api(ana.token, 'GET', `/conversations/${id}/messages?limit=50`)).body.data;
    const customerMsg = (await page(mariana.id)).find((m) => m.sender_kind === 'customer');
    const agentMsg = (await page(mariana.id)).find((m) => m.sender_kind === 'agent');
    const larissaMsg = (await page(larissa.id))[0];
    const patriciaMsg = (await page(patricia.id))[0];
    const carlosMsg = (await page(direct.id)).filter((m) => m.sender_ext_number === '1002').at(-1);
    const own = await api(ana.token, 'POST', `/conversations/${direct.id}/messages`, { content: 'minha' });
    const pins = [];
    for (const m of (await page(direct.id)).slice(0, 3)) pins.push(await api(ana.token, 'PUT', `/messages/${m.id}/pin`));
    assert.ok(pins.every((p) => p.status === 200));

    const cases = [
      ['WINDOW_EXPIRED', () => api(ana.token, 'POST', `/conversations/${joao.id}/messages`, { content: 'oi' })],
      ['SESSION_NOT_ASSIGNED', () => api(ana.token, 'POST', `/conversations/${larissa.id}/messages`, { content: 'oi' })],
      ['SESSION_NOT_ASSIGNED', () => api(ana.token, 'PUT', `/messages/${larissaMsg.id}/pin`)],
      ['PIN_LIMIT_REACHED', () => api(ana.token, 'PUT', `/messages/${carlosMsg.id}/pin`)],
      ['REACTION_NOT_ALLOWED', () => api(ana.token, 'PUT', `/messages/${agentMsg.id}/reaction`, { emoji: '👍' })],
      ['REACTION_NOT_SUPPORTED', () => api(ana.token, 'PUT', `/messages/${patriciaMsg.id}/reaction`, { emoji: '👍' })],
      ['INVALID_EMOJI', () => api(ana.token, 'PUT', `/messages/${customerMsg.id}/reaction`, { emoji: 'ok' })],
      ['FORBIDDEN', () => api(ana.token, 'DELETE', `/messages/${carlosMsg.id}?scope=everyone`)],
      ['DELETE_NOT_ALLOWED', () => api(ana.token, 'DELETE', `/messages/${agentMsg.id}?scope=me`)],
      ['MESSAGE_NOT_FOUND', () => api(carlos.token, 'PUT', `/messages/${customerMsg.id + 100000}/star`)],
      ['TEMPLATE_NOT_APPROVED', () => api(ana.token, 'POST', '/outbound', { channel_id: 1, template_id: 16, phone: '5511912345678', params: { body: ['Ana'] } })],
      ['INVALID_PHONE', () => api(ana.token, 'POST', '/outbound', { channel_id: 1, template_id: 15, phone: '123', params: { body: ['1'] } })],
      ['TEMPLATE_PARAMS', () => api(ana.token, 'POST', '/outbound', { channel_id: 1, template_id: 12, phone: '5511912345678', params: { body: { nome: 'Ana' } } })],
    ];
    for (const [code, run] of cases) {
      const res = await run();
      assert.equal(res.body?.error?.code, code, `${code}: ${JSON.stringify(res.body)}`);
      assert.equal(res.body.success, false);
    }

    // Rules that need old messages: a reaction past 30 days, a delete for everyone past 48 hours.
    const oldCustomer = (await api(ana.token, 'GET', `/conversations/${mariana.id}/messages?limit=50`)).body.data.at(-1);
    assert.equal((await api(ana.token, 'PUT', `/messages/${oldCustomer.id}/reaction`, { emoji: '👍' })).body.error.code, 'REACTION_TOO_OLD');
    const oldAna = (await page(direct.id)).find((m) => m.sender_ext_number === '1001' && Date.now() - Date.parse(m.created_at) > 48 * 3_600_000);
    assert.equal((await api(ana.token, 'DELETE', `/messages/${oldAna.id}?scope=everyone`)).body.error.code, 'DELETE_WINDOW_EXPIRED');
    assert.equal((await api(ana.token, 'DELETE', `/messages/${own.body.data.id}?scope=everyone`)).status, 200);

    // CONVERSATION_BUSY names the conversation that holds the customer.
    const busy = await api(ana.token, 'POST', '/outbound', { channel_id: 1, template_id: 15, phone: '5511944443333', params: { body: ['1'] } });
    assert.equal(busy.body.error.code, 'CONVERSATION_BUSY');
    assert.equal(busy.body.data.conversation_id, larissa.id);
  });

  test('pins keep the limit and replace the oldest when asked', async () => {
    const ana = await signIn(dev, ANA);
    const conv = await conversationNamed(ana.token, 'Carlos Pereira');
    const ids = (await api(ana.token, 'GET', `/conversations/${conv.id}/messages?limit=4`)).body.data.map((m) => m.id).reverse();
    for (const id of ids.slice(0, 3)) await api(ana.token, 'PUT', `/messages/${id}/pin`);
    const refused = await api(ana.token, 'PUT', `/messages/${ids[3]}/pin`);
    assert.equal(refused.status, 409);
    const replaced = await api(ana.token, 'PUT', `/messages/${ids[3]}/pin?replace=oldest`);
    assert.deepEqual(replaced.body.data.pins.map((p) => p.message.id), [ids[1], ids[2], ids[3]]);
    const listed = await api(ana.token, 'GET', `/conversations/${conv.id}/pins`);
    assert.deepEqual(listed.body.data.pins.map((p) => p.message.id), [ids[1], ids[2], ids[3]]);
  });

  test('WhatsApp keeps one business reaction; internal chat one per extension', async () => {
    const ana = await signIn(dev, ANA);
    const carlos = await signIn(dev, CARLOS);
    const mariana = await conversationNamed(ana.token, 'Mariana Gomes');
    const customer = (await api(ana.token, 'GET', `/conversations/${mariana.id}/messages?limit=5`)).body.data.find((m) => m.sender_kind === 'customer');
    await api(ana.token, 'PUT', `/messages/${customer.id}/reaction`, { emoji: '👍' });
    const second = await api(ana.token, 'PUT', `/messages/${customer.id}/reaction`, { emoji: '❤️' });
    assert.deepEqual(second.body.data.reactions.map((r) => [r.emoji, r.actor_kind]), [['❤️', 'business']]);
    const removed = await api(ana.token, 'DELETE', `/messages/${customer.id}/reaction`);
    assert.deepEqual(removed.body.data.reactions, []);

    const direct = await conversationNamed(ana.token, 'Carlos Pereira');
    const msg = (await api(ana.token, 'GET', `/conversations/${direct.id}/messages?limit=1`)).body.data[0];
    await api(ana.token, 'PUT', `/messages/${msg.id}/reaction`, { emoji: '👍' });
    await api(carlos.token, 'PUT', `/messages/${msg.id}/reaction`, { emoji: '👍' });
    const both = await api(ana.token, 'PUT', `/messages/${msg.id}/reaction`, { emoji: '😂' });
    assert.deepEqual(both.body.data.reactions.map((r) => [r.emoji, r.ext_number]), [['👍', '1002'], ['😂', '1001']]);
  });

  test('stars are per user, listed newest first and paged by before', async () => {
    const ana = await signIn(dev, ANA);
    const carlos = await signIn(dev, CARLOS);
    const conv = await conversationNamed(ana.token, 'Carlos Pereira');
    const ids = (await api(ana.token, 'GET', `/conversations/${conv.id}/messages?limit=4`)).body.data.map((m) => m.id);
    for (const id of ids) await api(ana.token, 'PUT', `/messages/${id}/star`);
    const first = await api(ana.token, 'GET', `/starred?conversation_id=${conv.id}&limit=3`);
    assert.deepEqual(first.body.data.map((e) => e.message.id), ids.slice(0, 3));
    const more = await api(ana.token, 'GET', `/starred?conversation_id=${conv.id}&limit=3&before=${ids[2]}`);
    assert.deepEqual(more.body.data.map((e) => e.message.id), [ids[3]]);
    const forCarlos = await api(carlos.token, 'GET', `/starred?conversation_id=${conv.id}`);
    assert.deepEqual(forCarlos.body.data, []);
  });

  test('forward answers one result per target, refusing those the rules refuse', async () => {
    const ana = await signIn(dev, ANA);
    const source = await conversationNamed(ana.token, 'Carlos Pereira');
    const group = await conversationNamed(ana.token, 'Equipe Atendimento');
    const beatriz = await conversationNamed(ana.token, 'Beatriz Lima');
    const whatsapp = await conversationNamed(ana.token, 'Mariana Gomes');
    const msg = (await api(ana.token, 'GET', `/conversations/${source.id}/messages?limit=1`)).body.data[0];
    const res = await api(ana.token, 'POST', '/messages/forward', { message_ids: [msg.id], conversation_ids: [group.id, beatriz.id, whatsapp.id, 999] });
    const byConv = Object.fromEntries(res.body.data.results.map((r) => [r.conversation_id, r]));
    assert.ok(byConv[group.id].message_id > msg.id && byConv[beatriz.id].message_id > byConv[group.id].message_id);
    assert.equal(byConv[whatsapp.id].code, 'FORWARD_NOT_ALLOWED');
    assert.equal(byConv[999].code, 'FORBIDDEN');
    const copy = (await api(ana.token, 'GET', `/conversations/${group.id}/messages?limit=1`)).body.data[0];
    assert.deepEqual([copy.content, copy.forwarded], [msg.content, true]);
  });

  test('search by scope pages with before, newest first', async () => {
    const ana = await signIn(dev, ANA);
    const conv = await conversationNamed(ana.token, 'Beatriz Lima');
    await control(dev, '/messaging/seed', { conversation_id: conv.id, count: 62, text: 'Orçamento' });
    const first = await api(ana.token, 'GET', '/search?q=orcamento&limit=50&scope=internal');
    assert.equal(first.body.data.length, 50);
    const more = await api(ana.token, 'GET', `/search?q=orcamento&limit=50&scope=internal&before=${first.body.data[49].id}`);
    assert.equal(more.body.data.length, 12);
    const all = [...first.body.data, ...more.body.data].map((h) => h.id);
    assert.equal(new Set(all).size, 62);
    const social = await api(ana.token, 'GET', '/search?q=orcamento&scope=social');
    assert.deepEqual(social.body.data, []);
  });
});

describe('offers and sessions', () => {
  test('an offer reaches only the agents offered; accepting tells them all and opens the conversation', async () => {
    const ana = await signIn(dev, ANA);
    const beatriz = await signInBeatriz();
    const carlos = await signIn(dev, CARLOS);
    const [hubA, hubB, hubC] = await Promise.all([hubOf(ana.token), hubOf(beatriz.token), hubOf(carlos.token)]);
    const written = await control(dev, '/messaging/customer', { phone: '5511977776666', name: 'Tiago Freitas', text: 'Oi, quero ajuda', ring_all: true, queue_id: 1 });
    const sessionId = written.body.data.session_id;
    const offered = await hubA.nextFrame((f) => f.payload?.event === 'omni.conversation.offered');
    await hubB.nextFrame((f) => f.payload?.event === 'omni.conversation.offered');
    assert.equal(offered.payload.data.session_id, sessionId);
    assert.equal(offered.payload.data.ring_all, true);
    const left = Date.parse(offered.payload.data.offer_expires_at) - Date.now();
    assert.ok(left > 25_000 && left <= 30_000);
    assert.ok(!hubC.frames.some((f) => f.payload?.event === 'omni.conversation.offered'), 'the supervisor is not offered');

    const accepted = await api(beatriz.token, 'POST', `/sessions/${sessionId}/accept`);
    assert.equal(accepted.body.data.conversation_id, written.body.data.conversation_id);
    const toAna = await hubA.nextFrame((f) => f.payload?.event === 'omni.conversation.assigned');
    assert.equal(toAna.payload.data.session_id, sessionId);
    const late = await api(ana.token, 'POST', `/sessions/${sessionId}/accept`);
    assert.equal(late.status, 409);
    assert.deepEqual((await api(ana.token, 'GET', '/queue/offers')).body.data, []);
    const sessions = await api(beatriz.token, 'GET', `/conversations/${written.body.data.conversation_id}/sessions`);
    assert.deepEqual([sessions.body.data[0].status, sessions.body.data[0].agent_number], ['assigned', '2003']);
    for (const h of [hubA, hubB, hubC]) h.ws.close();
  });

  test('declining, cancelling and the offer running out each put the session back in the queue', async () => {
    const ana = await signIn(dev, ANA);
    const hubA = await hubOf(ana.token);
    const w = await control(dev, '/messaging/customer', { phone: '5511966665555', text: 'Olá', offer_to: '2001', timeout_s: 1 });
    await hubA.nextFrame((f) => f.payload?.event === 'omni.conversation.offered');
    await sleep(1200);
    const waiting = await api(ana.token, 'GET', '/queue/waiting');
    assert.ok(waiting.body.data.some((e) => e.session_id === w.body.data.session_id));
    await hubA.nextFrame((f) => f.payload?.event === 'omni.conversation.offer_cancelled');

    await control(dev, '/messaging/offer', { session_id: w.body.data.session_id, agents: ['2001'] });
    const declined = await api(ana.token, 'POST', `/sessions/${w.body.data.session_id}/decline`, { reason: '' });
    assert.equal(declined.status, 200);
    assert.deepEqual((await api(ana.token, 'GET', '/queue/offers')).body.data, []);

    const picked = await api(ana.token, 'POST', `/sessions/${w.body.data.session_id}/pick`);
    assert.equal(picked.body.data.conversation_id, w.body.data.conversation_id);
    const again = await api(ana.token, 'POST', `/sessions/${w.body.data.session_id}/pick`);
    assert.equal(again.body.error.code, 'SESSION_NOT_WAITING');
    hubA.ws.close();
  });

  test('transfer to an agent offers it there and drops it from the sender; close and reopen make a new session', async () => {
    const ana = await signIn(dev, ANA);
    const beatriz = await signInBeatriz();
    const hubB = await hubOf(beatriz.token);
    const mariana = await conversationNamed(ana.token, 'Mariana Gomes');
    const inboxOff = await api(ana.token, 'POST', `/sessions/${mariana.session.id}/transfer`, { target_agent_number: '2003', note: 'Cliente VIP' });
    assert.equal(inboxOff.status, 200);
    const offer = await hubB.nextFrame((f) => f.payload?.event === 'omni.conversation.offered');
    assert.equal(offer.payload.data.conversation_id, mariana.id);
    const anaList = (await api(ana.token, 'GET', '/conversations')).body.data.map((c) => c.id);
    assert.ok(!anaList.includes(mariana.id));
    const notes = await api(beatriz.token, 'GET', `/sessions/${mariana.session.id}/notes`);
    assert.equal(notes.body.data.at(-1).note, 'Cliente VIP');

    const camila = await conversationNamed(ana.token, 'Camila Rocha');
    const reopened = await api(ana.token, 'POST', `/conversations/${camila.id}/reopen`);
    assert.equal(reopened.body.data.status, 'assigned');
    const sessions = (await api(ana.token, 'GET', `/conversations/${camila.id}/sessions`)).body.data;
    assert.equal(sessions[0].id, reopened.body.data.id);
    const bad = await api(ana.token, 'POST', `/sessions/${reopened.body.data.id}/close`, { reason: 'whatever', note: '' });
    assert.equal(bad.status, 400);
    const closed = await api(ana.token, 'POST', `/sessions/${reopened.body.data.id}/close`, { reason: 'resolved', note: 'ok' });
    assert.deepEqual([closed.body.data.status, closed.body.data.close_reason], ['closed', 'resolved']);
    assert.equal((await api(ana.token, 'GET', `/conversations/${camila.id}`)).body.data.is_closed, true);
    const targets = await api(ana.token, 'GET', `/queue/targets?conversation_id=${camila.id}`);
    assert.equal(targets.body.data.inbox.available, false);
    hubB.ws.close();
  });
});

describe('events and files', () => {
  test('"chat.message" goes out only once the message can be read back', async () => {
    const ana = await signIn(dev, ANA);
    const carlos = await signIn(dev, CARLOS);
    const hubC = await hubOf(carlos.token);
    const conv = await conversationNamed(ana.token, 'Carlos Pereira');
    let readBack = null;
    hubC.ws.on('message', async (raw) => {
      const frame = JSON.parse(raw.toString().split('\n')[0]);
      if (frame.payload?.event !== 'chat.message' || readBack) return;
      readBack = 'pending';
      const page = await api(carlos.token, 'GET', `/conversations/${conv.id}/messages?limit=1`);
      readBack = page.body.data[0].id === frame.payload.data.id ? 'found' : 'missing';
    });
    const sent = await api(ana.token, 'POST', `/conversations/${conv.id}/messages`, { content: 'Chegou?' });
    const event = await hubC.nextFrame((f) => f.payload?.event === 'chat.message');
    assert.equal(event.payload.data.id, sent.body.data.id);
    assert.equal(event.payload.data.conversation_name, 'Ana Souza');
    for (let i = 0; i < 50 && readBack !== 'found' && readBack !== 'missing'; i += 1) await sleep(10);
    assert.equal(readBack, 'found');
    const list = await api(carlos.token, 'GET', '/conversations');
    assert.ok(list.body.data.find((c) => c.id === conv.id).unread_count >= 1);
    hubC.ws.close();
  });

  test('an upload is served back byte for byte, and only with a valid bearer', async () => {
    const ana = await signIn(dev, ANA);
    const carlos = await signIn(dev, CARLOS);
    const conv = await conversationNamed(ana.token, 'Mariana Gomes');
    const bytes = Buffer.alloc(70_000);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 31 + 7) % 256;
    const form = new FormData();
    form.append('file', new Blob([bytes], { type: 'application/pdf' }), 'contrato.pdf');
    form.append('reply_to_id', String(conv.last_message.id));
    const up = await fetch(`${dev.url}${CHAT}/conversations/${conv.id}/upload`, { method: 'POST', headers: { Authorization: `Bearer ${ana.token}` }, body: form });
    const msg = (await up.json()).data;
    assert.deepEqual([msg.message_type, msg.attachments[0].file_name, msg.attachments[0].file_size, msg.reply_to_id], ['document', 'contrato.pdf', 70_000, conv.last_message.id]);
    const url = `${dev.url}${CHAT}/conversations/${conv.id}/attachments/${msg.attachments[0].id}`;
    const got = await fetch(url, { headers: { Authorization: `Bearer ${ana.token}` } });
    assert.equal(got.headers.get('content-type'), 'application/pdf');
    assert.ok(Buffer.from(await got.arrayBuffer()).equals(bytes));
    assert.equal((await fetch(url)).status, 401);
    assert.equal((await fetch(url, { headers: { Authorization: 'Bearer nope' } })).status, 401);
    assert.equal((await fetch(url, { headers: { Authorization: `Bearer ${carlos.token}` } })).status, 200, 'a supervisor sees customer conversations');
    const voice = new FormData();
    voice.append('file', new Blob([Buffer.from('OggS')], { type: 'audio/ogg' }), 'audio-20261215-101010.ogg');
    voice.append('voice', '1');
    const internal = await conversationNamed(ana.token, 'Equipe Atendimento');
    const v = await fetch(`${dev.url}${CHAT}/conversations/${internal.id}/upload`, { method: 'POST', headers: { Authorization: `Bearer ${ana.token}` }, body: voice });
    assert.equal((await v.json()).data.message_type, 'audio');
  });

  test('delivery statuses move by control and reach the viewers', async () => {
    const ana = await signIn(dev, ANA);
    const hubA = await hubOf(ana.token);
    const conv = await conversationNamed(ana.token, 'Mariana Gomes');
    const sent = await api(ana.token, 'POST', `/conversations/${conv.id}/messages`, { content: 'Seu pedido saiu.' });
    await control(dev, '/messaging/status', { message_id: sent.body.data.id });
    const delivered = await hubA.nextFrame((f) => f.payload?.event === 'chat.status');
    assert.equal(delivered.payload.data.status, 'delivered');
    await control(dev, '/messaging/status', { message_id: sent.body.data.id, status: 'failed' });
    const failed = await hubA.nextFrame((f) => f.payload?.event === 'chat.status' && f.payload.data.status === 'failed');
    assert.ok(failed.payload.data.error.title);
    hubA.ws.close();
  });

  test('capabilities switched off answer 404; "as" runs a route as another user', async () => {
    const ana = await signIn(dev, ANA);
    const caps = await api(ana.token, 'GET', '/capabilities');
    assert.deepEqual(caps.body.data.limits, { pins_per_conversation: 3, forward_targets: 5, delete_for_everyone_hours: 48 });
    await control(dev, '/messaging/features', { capabilities: false });
    assert.equal((await api(ana.token, 'GET', '/capabilities')).status, 404);
    await control(dev, '/messaging/features', { capabilities: true, stars: false });
    const conv = await conversationNamed(ana.token, 'Carlos Pereira');
    const star = await api(ana.token, 'PUT', `/messages/${conv.last_message.id}/star`);
    assert.equal(star.status, 404);
    const as = await control(dev, '/messaging/as', { email: CARLOS, method: 'POST', path: `${CHAT}/conversations/${conv.id}/messages`, body: { content: 'Como outro usuário' } });
    assert.equal(as.body.data.status, 201);
    assert.equal(as.body.data.body.data.sender_ext_number, '1002');
  });
});
