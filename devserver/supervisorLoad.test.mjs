import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { CARLOS, call, control, openHub, signIn, startServer } from './fixtures.mjs';

const scope = async (dev, token) => (await call(dev, 'GET', '/api/v1/portal/supervisor/scope', { token })).body.data;
const desk = async (dev) => (await call(dev, 'GET', '/__control/agent-desk')).body.data;
const events = (hub, name) => hub.frames.filter((f) => f.payload?.event === name);

async function supervisorFeed(dev) {
  const carlos = await signIn(dev, CARLOS);
  const { supervisor_token: token } = await scope(dev, carlos.token);
  const hub = openHub(dev, carlos.token);
  await hub.opened;
  hub.send({ type: 'subscribe', id: 's', timestamp: new Date().toISOString(), payload: { events: ['supervisor.*'], filter: { supervisor_token: token } } });
  await hub.nextFrame((f) => f.payload?.event === 'supervisor.snapshot');
  return { carlos, hub };
}

describe('supervisor load mode', () => {
  let dev;
  before(async () => {
    dev = await startServer();
  });
  after(() => dev.close());
  beforeEach(() => control(dev, '/reset'));

  test('is off by default and puts its crowd in the scope, the snapshot and the desk when started', async () => {
    const carlos = await signIn(dev, CARLOS);
    assert.equal((await call(dev, 'GET', '/__control/supervisor/load')).body.data.running, false);
    const plain = await scope(dev, carlos.token);
    assert.ok(!plain.agents.some((a) => a.agent_number.startsWith('5')));

    const started = await control(dev, '/supervisor/load', { agents: 12, queues: 3, period_ms: 0 });
    assert.equal(started.body.data.running, true);
    const loaded = await scope(dev, carlos.token);
    const synthetic = loaded.agents.filter((a) => /^5\d{3}$/.test(a.agent_number));
    assert.equal(synthetic.length, 12);
    assert.deepEqual(
      loaded.queues.filter((q) => q.queue_number.startsWith('90')).map((q) => q.queue_number),
      ['9001', '9002', '9003'],
    );
    for (const a of synthetic) {
      assert.ok(a.name.length > 3);
      assert.ok(a.queues.length >= 1 && a.queues.every((q) => ['9001', '9002', '9003'].includes(q)));
    }

    const { hub } = await supervisorFeed(dev);
    const snap = events(hub, 'supervisor.snapshot')[0].payload.data;
    const inSnap = snap.agents.filter((a) => a.agent_number.startsWith('5'));
    assert.equal(inSnap.length, 12, 'every synthetic agent starts logged in');
    assert.ok(snap.queues['9001'] && snap.queues['9003']);
    hub.ws.close();
  });

  test('each period moves agents and queues through the desk and the feed reports exactly that', async () => {
    await control(dev, '/supervisor/load', { agents: 40, queues: 4, period_ms: 0, seed: 7 });
    const { hub } = await supervisorFeed(dev);
    let lastTotals = null;
    for (let i = 0; i < 8; i += 1) {
      hub.frames.length = 0;
      const { moved } = (await control(dev, '/supervisor/load/tick')).body.data;
      const stats = await hub.nextFrame((f) => f.payload?.event === 'supervisor.queue.stats');
      const reported = new Map(events(hub, 'supervisor.agent.state').map((f) => [f.payload.data.agent_number, f.payload.data]));
      assert.deepEqual([...reported.keys()].sort(), [...moved].sort());

      const state = await desk(dev);
      for (const [number, rec] of reported) {
        const agent = state.agents.find((a) => a.agent_number === number);
        assert.deepEqual(rec, agent.record, `agent ${number} as the desk holds it`);
      }
      // Every ringing or talking agent holds the one call that rings or talks to it.
      for (const agent of state.agents.filter((a) => a.agent_number.startsWith('5'))) {
        const own = state.calls.filter((c) => c.agent_number === agent.agent_number && ['offered', 'in_service'].includes(c.state));
        if (agent.state === 'ringing') assert.deepEqual(own.map((c) => c.state), ['offered']);
        else if (agent.state === 'in_call') assert.deepEqual(own.map((c) => c.state), ['in_service']);
        else assert.equal(own.length, 0);
      }
      const queues = stats.payload.data.queues;
      const totals = ['9001', '9002', '9003', '9004'].map((q) => {
        const s = queues[q];
        // Each caller of the day is answered, gone or still waiting (ringing counts as waiting).
        assert.equal(s.answered + s.abandoned + s.waiting, s.total, `queue ${q} adds up`);
        assert.equal(s.callers.length, s.waiting);
        return s.total;
      });
      if (lastTotals) totals.forEach((t, k) => assert.ok(t >= lastTotals[k], 'a day total never goes back'));
      lastTotals = totals;
    }
    assert.ok(lastTotals.reduce((a, b) => a + b, 0) > 40, 'callers keep arriving');
    hub.ws.close();
  });

  test('stopping logs the crowd out on the feed and takes it off the scope; a reset ends a started load', async () => {
    await control(dev, '/supervisor/load', { agents: 5, queues: 2, period_ms: 0 });
    const { carlos, hub } = await supervisorFeed(dev);
    hub.frames.length = 0;
    await control(dev, '/supervisor/load', { agents: 0 });
    const gone = events(hub, 'supervisor.agent.state').map((f) => f.payload.data);
    assert.deepEqual(
      gone.map((r) => [r.agent_number, r.state]),
      ['5001', '5002', '5003', '5004', '5005'].map((n) => [n, 'logged_out']),
    );
    const after = await scope(dev, carlos.token);
    assert.ok(!after.agents.some((a) => a.agent_number.startsWith('5')));
    assert.ok(!after.queues.some((q) => q.queue_number.startsWith('90')));
    assert.equal((await control(dev, '/supervisor/load/tick')).status, 409);
    assert.equal((await control(dev, '/supervisor/load', { agents: 'many', queues: 2 })).status, 400);

    await control(dev, '/supervisor/load', { agents: 5, queues: 2, period_ms: 0 });
    await control(dev, '/reset');
    assert.equal((await call(dev, 'GET', '/__control/supervisor/load')).body.data.running, false);
    hub.ws.close();
  });
});

test('a load the server was started with runs on its own and comes back after a reset', async () => {
  const dev = await startServer({ supervisorLoad: { agents: 30, queues: 3, period_ms: 50 } });
  try {
    const { hub } = await supervisorFeed(dev);
    // Periods run by themselves: moves keep coming without a control call.
    await hub.nextFrame((f) => f.payload?.event === 'supervisor.agent.state', 10_000);
    await hub.nextFrame((f) => f.payload?.event === 'supervisor.queue.stats', 10_000);
    hub.ws.close();
    await control(dev, '/reset');
    const status = (await call(dev, 'GET', '/__control/supervisor/load')).body.data;
    assert.equal(status.running, true);
    assert.equal(status.agents, 30);
    const state = await desk(dev);
    assert.equal(state.agents.filter((a) => a.agent_number.startsWith('5')).length, 30);
  } finally {
    await dev.close();
  }
});
