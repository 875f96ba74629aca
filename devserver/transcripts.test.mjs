import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { ANA, call, control, openHub, signIn, sleep, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

test('a scripted transcript plays to its user; the summary answers from the lines so far', async () => {
  const { token } = await signIn(dev, ANA);
  const hub = openHub(dev, token);
  await hub.opened;
  hub.send({ type: 'subscribe', id: 's1', timestamp: new Date().toISOString(), payload: { events: ['transcript.*'] } });
  await sleep(30);
  // A call whose first line is a minute away has nothing to summarise yet, however slow this machine is.
  const { linked_id: quiet } = (await control(dev, '/transcript/start', { to: ANA, remote_number: '1090', interval_ms: 60_000 })).body.data;
  const early = await call(dev, 'POST', `/api/v1/tandu/realtime/${quiet}/summary`, { token, body: { manual_done: [] } });
  assert.equal(early.body.error.code, 'TANDU_LIVE_NO_TEXT');
  await control(dev, '/transcript/end', { linked_id: quiet });
  const { linked_id: id } = (await control(dev, '/transcript/start', { to: ANA, remote_number: '11987654321', interval_ms: 20, summary: true })).body.data;
  await hub.nextFrame((f) => f.payload?.event === 'transcript.ended' && f.payload.data.linked_id === id, 5000);
  const events = hub.frames
    .filter((f) => f.payload?.event?.startsWith('transcript.') && f.payload.data?.linked_id === id)
    .map((f) => f.payload);
  assert.equal(events[0].event, 'transcript.started');
  assert.equal(events[0].data.remote_number, '11987654321');
  const finals = events.filter((e) => e.event === 'transcript.segment' && !e.data.partial).map((e) => e.data.seq);
  assert.deepEqual(finals, [1, 1, 2, 3, 4], 'rising seq with the first final sent twice');
  assert.ok(events.some((e) => e.event === 'transcript.segment' && e.data.partial));
  assert.ok(events.some((e) => e.event === 'transcript.summary'));

  const res = await call(dev, 'POST', `/api/v1/tandu/realtime/${id}/summary`, {
    token,
    body: { manual_done: ['Informar o novo prazo de entrega'] },
  });
  assert.equal(res.body.data.lines, 4);
  const item = res.body.data.items.find((i) => i.text === 'Informar o novo prazo de entrega');
  assert.deepEqual([item.status, item.manual], ['done', true]);
  const unknown = await call(dev, 'POST', '/api/v1/tandu/realtime/nada/summary', { token, body: {} });
  assert.deepEqual([unknown.status, unknown.body.error.code], [404, 'TANDU_LIVE_NOT_FOUND']);
  const other = await signIn(dev, 'carlos.pereira@demo.quilmo.test');
  const forbidden = await call(dev, 'POST', `/api/v1/tandu/realtime/${id}/summary`, { token: other.token, body: {} });
  assert.equal(forbidden.body.error.code, 'TANDU_LIVE_FORBIDDEN');
  hub.ws.close();
});
