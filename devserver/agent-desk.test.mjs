import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, call, control, openHub, signIn, sleep, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const api = (token, method, path, body) => call(dev, method, `/api/v1/portal/agent${path}`, { token, body });
const subscribe = (hub, events, filter) =>
  hub.send({ type: 'subscribe', id: `s-${Math.random()}`, timestamp: new Date().toISOString(), payload: { events, filter } });
const events = (hub, name) => hub.frames.filter((f) => f.payload?.event === name).map((f) => f.payload.data);

describe('agent queue session', () => {
  test('the profile follows login, pause, unpause and logout, each pushed to the agent', async () => {
    const { token } = await signIn(dev, ANA);
    const hub = openHub(dev, token);
    await hub.opened;
    subscribe(hub, ['agent.*'], { agent_number: '2001' });
    const snap = await hub.nextFrame((f) => f.payload?.event === 'agent.login.snapshot');
    assert.deepEqual(snap.payload.data.logins, []);

    let me = (await api(token, 'GET', '/me')).body.data;
    assert.equal(me.agent.agent_number, '2001');
    assert.equal(me.status.logged_in, false);
    assert.ok(me.pause_reasons.some((r) => r.code === 'cafe' && r.name === 'Café'));
    assert.deepEqual(me.queues.map((q) => q.queue_number), ['8001', '8002']);

    assert.equal((await api(token, 'POST', '/login')).status, 200);
    const refused = await api(token, 'POST', '/pause', { reason_code: 'nada' });
    assert.equal(refused.status, 400);
    assert.match(refused.body.error.message, /Motivo de pausa desconhecido/);
    await api(token, 'POST', '/pause', { reason_code: 'cafe' });
    me = (await api(token, 'GET', '/me')).body.data;
    assert.equal(me.status.state, 'paused');
    assert.equal(me.status.paused, true);
    assert.equal(me.status.pause_reason, 'Café');
    await api(token, 'POST', '/unpause');
    await api(token, 'POST', '/logout');
    await sleep(50);
    assert.deepEqual(events(hub, 'agent.state.changed').map((d) => [d.state, d.pause_reason]), [
      ['available', ''],
      ['paused', 'Café'],
      ['available', ''],
      ['logged_out', ''],
    ]);
    hub.ws.close();
  });

  test("the agent's chat count is the chat sessions assigned to the agent, pushed when it moves", async () => {
    const { token } = await signIn(dev, ANA);
    const chat = (method, path, body) => call(dev, method, `/api/v1/portal/chat${path}`, { token, body });
    const hub = openHub(dev, token);
    await hub.opened;
    subscribe(hub, ['agent.*'], { agent_number: '2001' });
    await hub.nextFrame((f) => f.payload?.event === 'agent.login.snapshot');
    await api(token, 'POST', '/login');
    const me = (await api(token, 'GET', '/me')).body.data;
    const state = (await call(dev, 'GET', '/__control/messaging/state')).body.data;
    const assigned = state.sessions.filter((x) => x.status === 'assigned' && x.agent_number === '2001');
    assert.equal(me.status.chats_active, assigned.length);
    assert.equal(me.status.chats_capacity, 6);

    const written = await control(dev, '/messaging/customer', { phone: '5511955550000', text: 'Oi', offer_to: '2001' });
    const sessionId = written.body.data.session_id;
    await chat('POST', `/sessions/${sessionId}/accept`);
    const up = await hub.nextFrame(
      (f) => f.payload?.event === 'agent.state.changed' && f.payload.data.chats_active === assigned.length + 1,
    );
    assert.equal(up.payload.data.chats_capacity, 6);
    assert.equal((await api(token, 'GET', '/me')).body.data.status.chats_active, assigned.length + 1);

    await chat('POST', `/sessions/${sessionId}/close`, { reason: 'resolved', note: '' });
    await hub.nextFrame(
      (f) => f.payload?.event === 'agent.state.changed' && f.payload.data.chats_active === assigned.length,
    );
    // Nothing else moved: no second record for the same count.
    const counts = events(hub, 'agent.state.changed').map((d) => d.chats_active);
    assert.deepEqual(counts.slice(-2), [assigned.length + 1, assigned.length]);
    hub.ws.close();
  });

  test('a legacy agent has no activity in its profile and gets the per-event form', async () => {
    await control(dev, '/agent-desk/agent', { agent_number: '2001', legacy: true });
    const { token } = await signIn(dev, ANA);
    const hub = openHub(dev, token);
    await hub.opened;
    subscribe(hub, ['agent.*'], { agent_number: '2001' });
    await api(token, 'POST', '/login');
    await api(token, 'POST', '/pause', { reason_code: 'almoco' });
    const me = (await api(token, 'GET', '/me')).body.data;
    assert.equal('state' in me.status, false);
    assert.equal(me.status.paused, true);
    await sleep(50);
    assert.deepEqual(events(hub, 'agent.paused'), [{ agent_number: '2001', reason: 'Almoço' }]);
    assert.equal(events(hub, 'agent.login').length, 1);
    assert.equal(events(hub, 'agent.state.changed').length, 0);
    hub.ws.close();
  });

  test('a user who is no agent gets 404 for the profile and the team', async () => {
    const { token } = await signIn(dev, 'carlos.pereira@demo.quilmo.test');
    for (const path of ['/me', '/team']) assert.equal((await api(token, 'GET', path)).status, 404);
  });
});

describe('team and queue statistics', () => {
  test('the team token opens the team feed; an expired one does not', async () => {
    const { token } = await signIn(dev, ANA);
    const roster = (await api(token, 'GET', '/team')).body.data;
    assert.ok(roster.agents.some((a) => a.agent_number === '2012' && !a.is_me));
    assert.ok(roster.agents.find((a) => a.agent_number === '2001').is_me);
    assert.ok(!roster.agents.some((a) => a.agent_number === '2004'), 'not in a shared queue');

    const hub = openHub(dev, token);
    await hub.opened;
    subscribe(hub, ['agent.team.*'], { agent_number: '2001', team_token: roster.team_token });
    const snap = await hub.nextFrame((f) => f.payload?.event === 'agent.team.snapshot');
    assert.equal(snap.payload.data.agents.find((a) => a.agent_number === '2012').pause_reason, 'Café');
    await control(dev, '/agent-desk/action', { agent_number: '2011', action: 'pause', reason_code: 'banheiro' });
    const state = await hub.nextFrame((f) => f.payload?.event === 'agent.team.state');
    assert.deepEqual([state.payload.data.agent_number, state.payload.data.state, state.payload.data.pause_reason], ['2011', 'paused', 'Banheiro']);

    await control(dev, '/agent-desk/config', { team_token_ttl_s: 0 });
    const stale = (await api(token, 'GET', '/team')).body.data;
    const other = openHub(dev, token);
    await other.opened;
    subscribe(other, ['agent.team.*'], { agent_number: '2001', team_token: stale.team_token });
    subscribe(other, ['agent.team.*'], { agent_number: '2003', team_token: roster.team_token });
    await control(dev, '/agent-desk/action', { agent_number: '2011', action: 'unpause' });
    await sleep(80);
    assert.equal(events(other, 'agent.team.snapshot').length + events(other, 'agent.team.state').length, 0);
    hub.ws.close();
    other.ws.close();
  });

  test('a queue call moves the statistics and the agent through ringing and the call', async () => {
    const { token } = await signIn(dev, ANA);
    await api(token, 'POST', '/login');
    const hub = openHub(dev, token);
    await hub.opened;
    subscribe(hub, ['queue.stats']);
    subscribe(hub, ['agent.*'], { agent_number: '2001' });
    const c = (await control(dev, '/queue/call', { queue_number: '8001', caller_id: '11987654321', caller_name: 'Maria' })).body.data;
    await control(dev, '/queue/offer', { call_id: c.id, agent_number: '2001' });
    await control(dev, '/queue/answer', { call_id: c.id });
    const c2 = (await control(dev, '/queue/call', { queue_number: '8001' })).body.data;
    await control(dev, '/queue/abandon', { call_id: c2.id });
    await control(dev, '/queue/hangup', { call_id: c.id });
    await sleep(50);
    const stats = events(hub, 'queue.stats').map((d) => d.queues['8001']);
    assert.deepEqual(stats.map((s) => [s.total, s.waiting, s.in_service, s.answered, s.abandoned]), [
      [1, 1, 0, 0, 0],
      [1, 1, 0, 0, 0],
      [1, 0, 1, 1, 0],
      [2, 1, 1, 1, 0],
      [2, 0, 1, 1, 1],
      [2, 0, 0, 1, 1],
    ]);
    assert.equal(stats[0].callers[0].caller_name, 'Maria');
    assert.deepEqual(events(hub, 'agent.ringing')[0].queue_label, 'Suporte');
    assert.deepEqual(events(hub, 'agent.state.changed').map((d) => d.state), ['ringing', 'in_call', 'available']);
    hub.ws.close();
  });
});
