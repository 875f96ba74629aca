import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, CARLOS, call, control, openHub, signIn, sleep, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const scope = async (token) => call(dev, 'GET', '/api/v1/portal/supervisor/scope', { token });
const subscribe = (hub, filter) =>
  hub.send({ type: 'subscribe', id: 's', timestamp: new Date().toISOString(), payload: { events: ['supervisor.*'], filter } });
const events = (hub, name) => hub.frames.filter((f) => f.payload?.event === name);

describe('supervisor scope', () => {
  test('hands the supervisor its lists and a token; agents and the other modes are refused', async () => {
    const carlos = await signIn(dev, CARLOS);
    const first = await scope(carlos.token);
    assert.equal(first.status, 200);
    const data = first.body.data;
    assert.deepEqual(data.views, ['dashboard', 'history', 'tandu']);
    assert.ok(data.agents.some((a) => a.agent_number === '2001' && a.extension_number === '1001'));
    assert.match(data.supervisor_token, /^sup-/);
    assert.ok(Date.parse(data.expires_at) > Date.now() + 3_000_000);
    // The same token until half its lifetime has passed.
    assert.equal((await scope(carlos.token)).body.data.supervisor_token, data.supervisor_token);

    const ana = await signIn(dev, ANA);
    assert.equal((await scope(ana.token)).status, 403);

    await control(dev, '/supervisor/scope', { mode: 'disabled' });
    const disabled = await scope(carlos.token);
    assert.equal(disabled.status, 403);
    assert.equal(disabled.body.error.code, 'SUPERVISOR_DISABLED');
    await control(dev, '/supervisor/scope', { mode: 'missing' });
    assert.equal((await scope(carlos.token)).status, 404);
  });

  test('a short lifetime gives a new token at every load once half of it is gone', async () => {
    const carlos = await signIn(dev, CARLOS);
    await control(dev, '/supervisor/scope', { token_ttl_s: 1 });
    const a = (await scope(carlos.token)).body.data.supervisor_token;
    await sleep(600);
    const b = (await scope(carlos.token)).body.data.supervisor_token;
    assert.notEqual(a, b);
  });
});

describe('supervisor feed', () => {
  test('only a valid token subscribes; the snapshot comes first, then agent changes', async () => {
    const carlos = await signIn(dev, CARLOS);
    const token = (await scope(carlos.token)).body.data.supervisor_token;
    const good = openHub(dev, carlos.token);
    const bad = openHub(dev, carlos.token);
    await Promise.all([good.opened, bad.opened]);
    subscribe(good, { supervisor_token: token });
    subscribe(bad, { supervisor_token: 'sup-forged' });
    const snap = await good.nextFrame((f) => f.payload?.event === 'supervisor.snapshot');
    const logged = snap.payload.data.agents.map((a) => a.agent_number);
    assert.ok(logged.includes('2004') && !logged.includes('2001'));
    assert.ok(snap.payload.data.queues['8001']);

    const act = (action, extra = {}) => control(dev, '/agent-desk/action', { agent_number: '2001', action, ...extra });
    await act('login');
    await act('pause', { reason_code: 'almoco' });
    const change = await good.nextFrame((f) => f.payload?.event === 'supervisor.agent.state' && f.payload.data.state === 'paused');
    assert.equal(change.payload.data.agent_number, '2001');
    assert.equal(change.payload.data.pause_reason, 'Almoço');
    await act('logout');
    await good.nextFrame((f) => f.payload?.event === 'supervisor.agent.state' && f.payload.data.state === 'logged_out');
    await control(dev, '/queue/call', { queue_number: '8001', caller_id: '11999990000' });
    const stats = await good.nextFrame((f) => f.payload?.event === 'supervisor.queue.stats');
    assert.equal(stats.payload.data.queues['8001'].waiting, 1);
    await sleep(50);
    assert.equal(bad.frames.filter((f) => f.payload?.event?.startsWith('supervisor.')).length, 0);
    good.ws.close();
    bad.ws.close();
  });

  test('an expired token gets nothing', async () => {
    const carlos = await signIn(dev, CARLOS);
    await control(dev, '/supervisor/scope', { token_ttl_s: 1 });
    const token = (await scope(carlos.token)).body.data.supervisor_token;
    await sleep(1100);
    const hub = openHub(dev, carlos.token);
    await hub.opened;
    subscribe(hub, { supervisor_token: token });
    await control(dev, '/supervisor/wfm-alert', { title: 'x', body: 'y' });
    await sleep(80);
    assert.equal(hub.frames.filter((f) => f.payload?.event?.startsWith('supervisor.')).length, 0);
    hub.ws.close();
  });

  test('a low score records the answer and raises one alert; a good score only the answer event', async () => {
    const carlos = await signIn(dev, CARLOS);
    const token = (await scope(carlos.token)).body.data.supervisor_token;
    const hub = openHub(dev, carlos.token);
    await hub.opened;
    subscribe(hub, { supervisor_token: token });
    await hub.nextFrame((f) => f.payload?.event === 'supervisor.snapshot');
    await control(dev, '/supervisor/survey-answer', { run_id: 40, score: 9, queue_number: '8001', agent_number: '2001' });
    await control(dev, '/supervisor/survey-answer', { run_id: 41, score: 3, queue_number: '8001', agent_number: '2001' });
    await hub.nextFrame((f) => f.payload?.event === 'supervisor.survey.alert');
    await sleep(30);
    assert.equal(events(hub, 'supervisor.survey.answer').length, 2);
    const alerts = events(hub, 'supervisor.survey.alert');
    assert.equal(alerts.length, 1);
    assert.equal(alerts[0].payload.data.run_id, 41);
    hub.ws.close();
  });
});

describe('supervisor dashboards', () => {
  test('one document per user, each write logged', async () => {
    const carlos = await signIn(dev, CARLOS);
    const path = '/api/v1/portal/supervisor/dashboards';
    assert.deepEqual((await call(dev, 'GET', path, { token: carlos.token })).body.data, {});
    const model = { version: 1, active: 'a', dashboards: [{ id: 'a', name: 'Um', root: { kind: 'leaf', id: 'l', widget: null } }] };
    assert.equal((await call(dev, 'PUT', path, { token: carlos.token, body: { model } })).status, 200);
    assert.deepEqual((await call(dev, 'GET', path, { token: carlos.token })).body.data.model, model);
    assert.equal((await call(dev, 'PUT', path, { token: carlos.token, body: {} })).status, 400);
    const writes = (await call(dev, 'GET', '/__control/supervisor')).body.data.dashboard_writes;
    assert.equal(writes.length, 1);
    assert.equal(writes[0].tabs, 1);
  });
});

describe('supervisor day figures', () => {
  const today = async (token) => (await call(dev, 'GET', '/api/v1/portal/supervisor/today', { token })).body.data;

  test('follow the queue calls of the agents’ desk, with both service-level formulas', async () => {
    const carlos = await signIn(dev, CARLOS);
    await control(dev, '/agent-desk/action', { agent_number: '2001', action: 'login' });
    const waited = (await control(dev, '/supervisor/waiting-caller', { queue_number: '8001', caller_id: '1199', waited_s: 30 })).body.data;
    await control(dev, '/queue/answer', { call_id: waited.id, agent_number: '2001' });
    const quick = (await control(dev, '/queue/call', { queue_number: '8001', caller_id: '1198' })).body.data;
    await control(dev, '/queue/abandon', { call_id: quick.id });
    const data = await today(carlos.token);
    const row = data.queues.find((q) => q.queue_number === '8001');
    assert.deepEqual([row.total, row.answered, row.abandoned, row.answered_in_sla], [2, 1, 1, 0]);
    assert.ok(row.avg_wait_sec >= 30);
    assert.equal(row.sl_base, 1); // the short abandon is left out of the base
    assert.equal(data.sla.answer_target_sec, 20);
    assert.equal(data.agents.find((a) => a.agent_number === '2001').answered, 1);
    assert.equal(data.report_queues.find((q) => q.queue_number === '8001').band_answered_2, 1);

    await control(dev, '/supervisor/today', { formula: 'answered', wait_bands: [10, 20, 30], report_agents: false });
    const other = await today(carlos.token);
    assert.equal(other.queues.find((q) => q.queue_number === '8001').sl_base, 1);
    assert.deepEqual(other.wait_bands, [10, 20, 30]);
    assert.equal(other.report_agents, undefined);
  });

  test('chat sessions, survey answers and schedules made by control calls', async () => {
    const carlos = await signIn(dev, CARLOS);
    await control(dev, '/supervisor/chat-session', { queue_id: 7, queued_s_ago: 40 });
    const assigned = (await control(dev, '/supervisor/chat-session', { queue_id: 7, agent_number: '2001', queued_s_ago: 30 })).body.data;
    const get = async (path) => (await call(dev, 'GET', `/api/v1/portal/supervisor${path}`, { token: carlos.token })).body.data;
    assert.equal((await get('/chats/active')).sessions.length, 2);
    const chat = (await get('/chats/today')).queues[0];
    assert.deepEqual([chat.waiting_now, chat.active_now, chat.answered], [1, 1, 1]);
    await control(dev, '/supervisor/chat-session/close', { id: assigned.id });
    assert.equal((await get('/chats/active')).sessions.length, 1);

    await control(dev, '/supervisor/survey-answer', { run_id: 1, score: 10, queue_number: '8001', agent_number: '2001' });
    await control(dev, '/supervisor/survey-answer', { run_id: 2, score: 3, queue_number: '8001', agent_number: '2001' });
    const surveys = await get('/surveys/today');
    assert.deepEqual([surveys.totals.nps, surveys.totals.nps_answers, surveys.totals.alerts], [0, 2, 1]);
    assert.equal(surveys.agents[0].agent, 'Ana Souza');

    await control(dev, '/supervisor/wfm', { agents: [{ agent_number: '2001', shift: { start: '08:00' }, expected: 'work' }] });
    assert.equal((await get('/wfm/today')).agents[0].in_adherence, false);
    await control(dev, '/agent-desk/action', { agent_number: '2001', action: 'login' });
    assert.equal((await get('/wfm/today')).agents[0].in_adherence, true);
  });
});
