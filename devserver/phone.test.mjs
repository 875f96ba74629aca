// Voicemail, the call history routes and the SIP trace reader of the stand-in server.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, CARLOS, call, control, openHub, signIn, startServer } from './fixtures.mjs';
import { CallTracker, parseNameAddr } from './src/sipTrace.mjs';
import { makeVoicemailWav, wavDurationSeconds } from './src/voicemail.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const subscribe = (hub, events) => hub.send({ type: 'subscribe', id: 's-1', timestamp: new Date().toISOString(), payload: { events } });
const eventNamed = (name) => (f) => f.type === 'event' && f.payload.event === name;

async function audio(id, token) {
  const res = await fetch(`${dev.url}/api/v1/portal/voicemail/messages/${id}/audio`, {
    headers: token ? { Authorization: `Bearer ${token}` } : {},
  });
  return { status: res.status, type: res.headers.get('content-type'), bytes: Buffer.from(await res.arrayBuffer()) };
}

describe('voicemail', () => {
  test('messages carry the caller, time, read and urgent marks, and a duration read from their own audio', async () => {
    const { token } = await signIn(dev);
    const list = (await call(dev, 'GET', '/api/v1/portal/voicemail/messages', { token })).body.data;
    assert.deepEqual(Object.keys(list[0]).sort(), ['caller_name', 'caller_number', 'duration', 'id', 'is_read', 'is_urgent', 'received_at']);
    for (const m of list) {
      const file = await audio(m.id, token);
      assert.equal(file.status, 200);
      assert.equal(file.type, 'audio/wav');
      assert.equal(wavDurationSeconds(file.bytes), m.duration);
    }
    const summary = (await call(dev, 'GET', '/api/v1/portal/voicemail/summary', { token })).body.data;
    assert.deepEqual(summary, { unread: list.filter((m) => !m.is_read).length, total: list.length });
  });

  test('the audio is refused without a bearer, with a forged one and to another user', async () => {
    const carlos = await signIn(dev, CARLOS);
    assert.equal((await audio(700)).status, 401);
    assert.equal((await audio(700, 'abc.def.ghi')).status, 401);
    assert.equal((await audio(700, carlos.token)).status, 404);
  });

  test('a message left through the control has its audio byte for byte and moves the unread count of "voicemail.update"', async () => {
    const { token } = await signIn(dev);
    const hub = openHub(dev, token);
    await hub.opened;
    subscribe(hub, ['voicemail.update']);
    const left = await control(dev, '/voicemail', { to: ANA, caller_number: '21991234567', caller_name: 'Lívia Prado', seconds: 3 });
    assert.equal(left.body.data.duration, 3);
    assert.equal((await hub.nextFrame(eventNamed('voicemail.update'))).payload.data.new_messages, 2);
    const file = await audio(left.body.data.id, token);
    assert.ok(file.bytes.equals(makeVoicemailWav(3, 300 + (left.body.data.id % 7) * 40)));
    const [newest] = (await call(dev, 'GET', '/api/v1/portal/voicemail/messages', { token })).body.data;
    assert.equal(newest.id, left.body.data.id);

    hub.frames.length = 0;
    await call(dev, 'PUT', `/api/v1/portal/voicemail/messages/${newest.id}/read`, { token });
    assert.equal((await hub.nextFrame(eventNamed('voicemail.update'))).payload.data.new_messages, 1);
    hub.frames.length = 0;
    assert.equal((await call(dev, 'DELETE', '/api/v1/portal/voicemail/messages/700', { token })).status, 200);
    assert.equal((await hub.nextFrame(eventNamed('voicemail.update'))).payload.data.new_messages, 0);
    assert.equal((await audio(700, token)).status, 404);
    assert.equal((await call(dev, 'DELETE', '/api/v1/portal/voicemail/messages/700', { token })).status, 404);
    hub.ws.close();
  });

  test('the control refuses lengths out of range and unknown users', async () => {
    assert.equal((await control(dev, '/voicemail', { to: ANA, seconds: 0 })).status, 400);
    assert.equal((await control(dev, '/voicemail', { to: ANA, seconds: 61 })).status, 400);
    assert.equal((await control(dev, '/voicemail', { to: 'ninguem@demo.quilmo.test' })).status, 404);
  });

  test('WAV lengths are read from the data chunk, past other chunks; other files give none', () => {
    const wav = makeVoicemailWav(2);
    const list = Buffer.concat([Buffer.from('LIST'), Buffer.from([4, 0, 0, 0]), Buffer.from('INFO')]);
    const withList = Buffer.concat([wav.subarray(0, 36), list, wav.subarray(36)]);
    assert.equal(wavDurationSeconds(wav), 2);
    assert.equal(wavDurationSeconds(withList), 2);
    assert.equal(wavDurationSeconds(Buffer.from('ID3 not a wave file')), null);
  });
});

describe('call history routes', () => {
  test('pages follow the (started_at, id) cursor without gaps or repeats', async () => {
    const { token } = await signIn(dev);
    const seen = [];
    let query = 'limit=1&include_elsewhere=1';
    for (;;) {
      const page = (await call(dev, 'GET', `/api/v1/portal/call-history?${query}`, { token })).body.data;
      seen.push(...page.entries.map((e) => e.id));
      if (!page.has_more) break;
      const last = page.entries[page.entries.length - 1];
      query = `limit=1&include_elsewhere=1&before=${encodeURIComponent(last.started_at)}&before_id=${last.id}`;
    }
    const all = (await call(dev, 'GET', '/api/v1/portal/call-history?include_elsewhere=1', { token })).body.data.entries;
    assert.deepEqual(seen, all.map((e) => e.id));
    const plain = (await call(dev, 'GET', '/api/v1/portal/call-history', { token })).body.data.entries;
    assert.equal(plain.length, all.length - 1, 'calls answered elsewhere only when asked');
  });

  test('filters by kind, text (without accents) and number say they were applied', async () => {
    const { token } = await signIn(dev);
    const get = async (q) => (await call(dev, 'GET', `/api/v1/portal/call-history?${q}`, { token })).body.data;
    const cases = [
      ['kind=missed', ['João Carvalho']],
      ['kind=outbound', ['Paulo Mendes']],
      ['kind=inbound', ['Mariana Gomes']],
      ['q=joao', ['João Carvalho']],
      ['number=1010', ['Paulo Mendes']],
    ];
    for (const [q, names] of cases) {
      const page = await get(q);
      assert.deepEqual(page.entries.map((e) => e.remote_name), names, q);
      assert.equal(page.filters_applied, true, q);
    }
    assert.equal((await get('')).filters_applied, false);
  });

  test('seen, delete and clear push their events to the user and change what the next page says', async () => {
    const { token } = await signIn(dev);
    const hub = openHub(dev, token);
    await hub.opened;
    const before = (await call(dev, 'GET', '/api/v1/portal/call-history', { token })).body.data;
    assert.equal(before.missed_unseen, 1);

    await call(dev, 'POST', '/api/v1/portal/call-history/seen', { token, body: {} });
    const seen = await hub.nextFrame(eventNamed('call_history.seen'));
    assert.equal(typeof seen.payload.data.missed_seen_at, 'string');
    assert.equal((await call(dev, 'GET', '/api/v1/portal/call-history', { token })).body.data.missed_unseen, 0);

    const id = before.entries[0].id;
    assert.equal((await call(dev, 'DELETE', `/api/v1/portal/call-history/${id}`, { token })).status, 200);
    assert.equal((await hub.nextFrame(eventNamed('call_history.hidden'))).payload.data.id, id);
    assert.equal((await call(dev, 'DELETE', `/api/v1/portal/call-history/${id}`, { token })).status, 404);

    await call(dev, 'DELETE', '/api/v1/portal/call-history', { token });
    const cleared = await hub.nextFrame(eventNamed('call_history.cleared'));
    const after = (await call(dev, 'GET', '/api/v1/portal/call-history', { token })).body.data;
    assert.deepEqual([after.entries, after.cleared_before], [[], cleared.payload.data.cleared_before]);
    hub.ws.close();
  });

  test('a server without the feature answers 404, or 501 when asked; a user without it 403', async () => {
    const { token } = await signIn(dev);
    for (const status of [404, 501]) {
      await control(dev, '/call-history', { available: false, status });
      assert.equal((await call(dev, 'GET', '/api/v1/portal/call-history', { token })).status, status);
    }
    await control(dev, '/call-history', { available: true });
    assert.equal((await call(dev, 'GET', '/api/v1/portal/call-history', { token })).status, 200);
    dev.state.userByEmail(ANA).features = ['softphone'];
    try {
      assert.equal((await call(dev, 'GET', '/api/v1/portal/call-history', { token })).status, 403);
    } finally {
      await control(dev, '/reset');
    }
  });

  test('"agent.ringing" goes to the agent under the agent.* subscription with the queue label', async () => {
    const { token } = await signIn(dev);
    const hub = openHub(dev, token);
    await hub.opened;
    hub.send({ type: 'subscribe', id: 's-2', timestamp: new Date().toISOString(), payload: { events: ['agent.*'], filter: { agent_number: '2001' } } });
    await control(dev, '/agent-ringing', { agent_number: '2001', caller_id_num: '11912345678', queue_label: 'Vendas' });
    const frame = await hub.nextFrame(eventNamed('agent.ringing'));
    assert.deepEqual(frame.payload.data, { agent_number: '2001', caller_id_num: '11912345678', queue_label: 'Vendas' });
    assert.equal((await control(dev, '/agent-ringing', { agent_number: '9999', caller_id_num: '1' })).status, 404);
    hub.ws.close();
  });
});

describe('SIP trace reader', () => {
  const msg = (lines) => `${lines.join('\r\n')}\r\n\r\n`;
  const invite = (callId, extra = []) =>
    msg(['INVITE sip:1003@127.0.0.1 SIP/2.0', `i: ${callId}`, 'f: "Ana \\"A\\" Souza" <sip:1001@127.0.0.1>;tag=a1', 't: <sip:1003@127.0.0.1>', 'CSeq: 1 INVITE', ...extra]);
  const reply = (callId, status, method = 'INVITE') =>
    msg([`SIP/2.0 ${status} X`, `Call-ID: ${callId}`, 'From: <sip:1001@127.0.0.1>;tag=a1', 'To: <sip:1003@127.0.0.1>;tag=b1', `CSeq: 1 ${method}`]);

  test('name-addr parts, quoted names with escapes, bare URIs', () => {
    assert.deepEqual(parseNameAddr('"Ana \\"A\\" Souza" <sip:1001@127.0.0.1>;tag=x9'), { name: 'Ana "A" Souza', user: '1001', tag: 'x9' });
    assert.deepEqual(parseNameAddr('Bia <sip:1003@h;transport=ws>'), { name: 'Bia', user: '1003', tag: '' });
    assert.deepEqual(parseNameAddr('sip:1090@127.0.0.1;tag=t'), { name: '', user: '1090', tag: 't' });
  });

  test('each message counts once although the trace holds it twice; challenges and re-INVITEs change nothing', () => {
    let clock = 1000;
    const events = [];
    const tracker = new CallTracker((kind, call) => events.push([kind, { ...call }]), { now: () => clock });
    const steps = [invite('c1'), reply('c1', 407), invite('c1'), reply('c1', 100), reply('c1', 180), reply('c1', 180), reply('c1', 200), reply('c1', 200)];
    for (const s of steps) tracker.handle(s);
    clock = 4600;
    tracker.handle(msg(['BYE sip:1003@h SIP/2.0', 'Call-ID: c1', 'From: <sip:1001@127.0.0.1>;tag=a1', 'To: <sip:1003@127.0.0.1>;tag=b1', 'CSeq: 2 BYE']));
    tracker.handle(msg(['BYE sip:1003@h SIP/2.0', 'Call-ID: c1', 'From: <sip:1001@127.0.0.1>;tag=a1', 'To: <sip:1003@127.0.0.1>;tag=b1', 'CSeq: 2 BYE']));
    assert.deepEqual(
      events.map(([k]) => k),
      ['answered', 'ended'],
    );
    const [, ended] = events[1];
    assert.deepEqual([ended.caller, ended.callerName, ended.callee, ended.ringing, ended.endedAt - ended.answeredAt], ['1001', 'Ana "A" Souza', '1003', true, 3600]);
  });

  test('an unanswered call ends at its first final answer and remembers a cancel', () => {
    const events = [];
    const tracker = new CallTracker((kind, call) => events.push([kind, call.finalStatus, call.cancelled, call.ringing]));
    tracker.handle(invite('c2'));
    tracker.handle(reply('c2', 180));
    tracker.handle(msg(['CANCEL sip:1003@127.0.0.1 SIP/2.0', 'Call-ID: c2', 'CSeq: 1 CANCEL', 'To: <sip:1003@127.0.0.1>']));
    tracker.handle(reply('c2', 200, 'CANCEL'));
    tracker.handle(reply('c2', 487));
    tracker.handle(reply('c2', 487));
    tracker.handle(invite('c3'));
    tracker.handle(reply('c3', 404));
    assert.deepEqual(events, [
      ['unanswered', 487, true, true],
      ['unanswered', 404, false, false],
    ]);
  });
});
