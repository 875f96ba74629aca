import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, CARLOS, call, control, openHub, signIn, sleep, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const hubState = async () => (await call(dev, 'GET', '/__control/state')).body.data.hub;

describe('hub handshake', () => {
  test('the token travels as a subprotocol; the hub answers with "qev"', async () => {
    const s = await signIn(dev);
    const hub = openHub(dev, s.token);
    await hub.opened;
    assert.equal(hub.ws.protocol, 'qev');
    const conns = (await hubState()).connections;
    assert.equal(conns.length, 1);
    assert.equal(conns[0].user, ANA);
    assert.equal(conns[0].client_type, 'desktop');
    hub.ws.close();
  });

  test('refused upgrades: no token entry, no "qev", a forged token, a stopped hub', async () => {
    const s = await signIn(dev);
    const cases = [
      [['qev'], 400],
      [[`jwt.${s.token}`], 400],
      [['qev', 'jwt.abc.def.ghi'], 401],
    ];
    for (const [protocols, status] of cases) {
      const hub = openHub(dev, s.token, { protocols });
      await assert.rejects(hub.opened, (err) => err.status === status, protocols.join(','));
    }
    await control(dev, '/hub/stop');
    await assert.rejects(openHub(dev, s.token).opened, (err) => err.status === 503);
    await control(dev, '/hub/start');
    const hub = openHub(dev, s.token);
    await hub.opened;
    hub.ws.close();
  });

  test("a held user's connection opens only once released; other users connect meanwhile", async () => {
    const ana = await signIn(dev);
    const carlos = await signIn(dev, CARLOS);
    await control(dev, '/hub/hold', { to: ANA });
    const held = openHub(dev, ana.token);
    let opened = false;
    held.opened.then(() => (opened = true));
    const other = openHub(dev, carlos.token);
    await other.opened;
    for (let i = 0; i < 50 && (await call(dev, 'GET', '/__control/hub/held')).body.data.held < 1; i += 1) await sleep(20);
    assert.equal((await call(dev, 'GET', '/__control/hub/held')).body.data.held, 1);
    assert.equal(opened, false);
    assert.deepEqual((await control(dev, '/hub/release')).body.data, { released: 1 });
    await held.opened;
    assert.deepEqual((await hubState()).connections.map((c) => c.user).sort(), [ANA, CARLOS].sort());
    held.ws.close();
    other.ws.close();
  });

  test('an expired token is accepted at the socket level and closed with 4002', async () => {
    const s = await signIn(dev);
    await control(dev, '/expire-token', { email: ANA, close_hub: false });
    const hub = openHub(dev, s.token);
    const closed = await hub.closed;
    assert.deepEqual(closed, { code: 4002, reason: 'token_expired' });
  });
});

describe('hub frames', () => {
  test('subscriptions with filters decide which events a connection gets', async () => {
    const ana = await signIn(dev);
    const carlos = await signIn(dev, CARLOS);
    const a = openHub(dev, ana.token);
    const c = openHub(dev, carlos.token);
    await Promise.all([a.opened, c.opened]);
    a.send({ type: 'subscribe', id: 'cmd-1-1', timestamp: new Date().toISOString(), payload: { events: ['agent.*'], filter: { agent_number: '2001' } } });
    a.send({ type: 'subscribe', id: 'cmd-2-1', timestamp: new Date().toISOString(), payload: { events: ['voicemail.update'] } });
    c.send({ type: 'subscribe', id: 'cmd-1-2', timestamp: new Date().toISOString(), payload: { events: ['*'] } });
    // The agent subscription answers with the agent's login snapshot at once.
    const snap = await a.nextFrame((f) => f.payload?.event === 'agent.login.snapshot');
    assert.deepEqual(snap.payload.data, { agent_number: '2001', logins: [] });
    await c.nextFrame((f) => f.payload?.event === 'extension.status.snapshot');

    const emit = async (event, data, extra = {}) => (await control(dev, '/emit', { event, data, ...extra })).body.data.delivered;
    assert.equal(await emit('agent.state', { agent_number: '2001', state: 'paused' }), 2);
    assert.equal(await emit('agent.state', { agent_number: '2999', state: 'paused' }), 1); // only the "*" subscriber
    assert.equal(await emit('voicemail.update', { new_messages: 1 }, { to: ANA }), 1);
    assert.equal(await emit('transcript.started', {}, { to: ANA }), 0);
    // Some families arrive without any subscription.
    assert.equal(await emit('call_history.added', { id: 1 }, { to: ANA }), 1);
    assert.equal(await emit('transcript.started', {}, { to: ANA, force: true }), 1);

    const state = await a.nextFrame((f) => f.payload?.event === 'agent.state');
    assert.equal(state.type, 'event');
    assert.match(state.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    // Unsubscribing by the same event list drops the entry whatever its filter.
    a.send({ type: 'unsubscribe', id: 'cmd-3-1', timestamp: new Date().toISOString(), payload: { events: ['agent.*'] } });
    await sleep(50);
    const conn = (await hubState()).connections.find((x) => x.user === ANA);
    assert.deepEqual(conn.subscriptions, [{ events: ['voicemail.update'], filter: null }]);
    a.ws.close();
    c.ws.close();
  });

  test('commands are answered by id; the control API can make them silent or answer by command_id only', async () => {
    const s = await signIn(dev);
    const hub = openHub(dev, s.token);
    await hub.opened;
    hub.send({ type: 'command', id: 'cmd-7-1', timestamp: new Date().toISOString(), payload: { command: 'client.hello', params: { call_id: 'x' } } });
    const answer = await hub.nextFrame((f) => f.type === 'command_response');
    assert.equal(answer.id, 'cmd-7-1');
    assert.equal(answer.payload.success, true);

    await control(dev, '/command', { command: 'teams.control', reply_id: 'payload', success: false, error: 'busy', data: { n: 1 } });
    hub.send({ type: 'command', id: 'cmd-8-1', timestamp: new Date().toISOString(), payload: { command: 'teams.control', params: {} } });
    const byPayload = await hub.nextFrame((f) => f.payload?.command_id === 'cmd-8-1');
    assert.equal(byPayload.id, '');
    assert.deepEqual(byPayload.payload, { command_id: 'cmd-8-1', success: false, error: 'busy', data: { n: 1 } });

    await control(dev, '/command', { command: 'never.answered', mode: 'silent' });
    hub.send({ type: 'command', id: 'cmd-9-1', timestamp: new Date().toISOString(), payload: { command: 'never.answered', params: {} } });
    await assert.rejects(hub.nextFrame((f) => f.payload?.command_id === 'cmd-9-1', 300));
    const conn = (await hubState()).connections[0];
    assert.deepEqual(
      conn.commands.map((x) => x.command),
      ['client.hello', 'teams.control', 'never.answered'],
    );
    hub.ws.close();
  });

  test('one message may carry several frames; pings are counted and answered', async () => {
    const s = await signIn(dev);
    const hub = openHub(dev, s.token);
    await hub.opened;
    const ts = new Date().toISOString();
    hub.ws.send(
      [
        JSON.stringify({ type: 'ping', id: 'cmd-1-1', timestamp: ts }),
        '',
        'not json',
        JSON.stringify({ type: 'ping', id: 'cmd-2-1', timestamp: ts }),
      ].join('\n'),
    );
    await hub.nextFrame((f) => f.type === 'pong' && f.id === 'cmd-2-1');
    assert.equal((await hubState()).connections[0].pings, 2);
    await control(dev, '/send-raw', { text: '{"type":"event","payload":{"event":"a.b","data":{}}}\n\n{"type":"event","payload":{"event":"a.c","data":{}}}' });
    await hub.nextFrame((f) => f.payload?.event === 'a.c');
    assert.deepEqual(
      hub.frames.filter((f) => f.type === 'event').map((f) => f.payload.event),
      ['a.b', 'a.c'],
    );
    await control(dev, '/send-raw', { text: '{"type":"event","payload":{"event":"a.d","data":{"name":"@@"}}}', fill: { mark: '@@', length: 6_000_000 } });
    const big = await hub.nextFrame((f) => f.payload?.event === 'a.d');
    assert.equal(big.payload.data.name, 'x'.repeat(6_000_000));
    hub.ws.close();
  });
});

describe('hub closes', () => {
  test('a kick closes with 4001 "logged_out" and ends the session for good', async () => {
    const s = await signIn(dev);
    const hub = openHub(dev, s.token);
    await hub.opened;
    await control(dev, '/kick', { email: ANA });
    assert.deepEqual(await hub.closed, { code: 4001, reason: 'logged_out' });
    assert.equal((await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: s.refresh_token } })).status, 401);
    const again = openHub(dev, s.token);
    assert.deepEqual(await again.closed, { code: 4001, reason: 'logged_out' });
  });

  test('expiring the token closes live sockets with 4002; a refreshed token connects again', async () => {
    const s = await signIn(dev);
    const hub = openHub(dev, s.token);
    await hub.opened;
    await control(dev, '/expire-token', { email: ANA });
    assert.equal((await hub.closed).code, 4002);
    const r = (await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: s.refresh_token } })).body.data;
    const next = openHub(dev, r.token);
    await next.opened;
    next.ws.close();
  });

  test('a socket is closed with 4002 when its token runs out while connected', async () => {
    await control(dev, '/config', { access_ttl_s: 1 });
    const s = await signIn(dev);
    const hub = openHub(dev, s.token);
    await hub.opened;
    assert.equal((await hub.closed).code, 4002);
  });

  test('a restart closes every socket and accepts new ones once it is back up', async () => {
    const s = await signIn(dev);
    const hub = openHub(dev, s.token);
    await hub.opened;
    await control(dev, '/hub/restart', { down_ms: 200 });
    assert.equal((await hub.closed).code, 1012);
    await assert.rejects(openHub(dev, s.token).opened, (err) => err.status === 503);
    await sleep(250);
    const back = openHub(dev, s.token);
    await back.opened;
    assert.equal((await hubState()).connections.length, 1);
    back.ws.close();
  });
});
