import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { ANA, CARLOS, call, control, signIn, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const ask = (token, body) => call(dev, 'POST', '/api/v1/knowledge/ask', { token, body: { client: 'quilmo', history: [], base_ids: [], ...body } });

test('each user lists the bases allowed to them; a tenant without the feature is refused', async () => {
  const ana = await signIn(dev, ANA);
  const carlos = await signIn(dev, CARLOS);
  const mine = await call(dev, 'GET', '/api/v1/knowledge/bases/mine', { token: ana.token });
  assert.deepEqual(mine.body.data.map((b) => [b.id, b.ready]), [[3, true], [5, true], [9, false]]);
  const his = await call(dev, 'GET', '/api/v1/knowledge/bases/mine', { token: carlos.token });
  assert.deepEqual(his.body.data.map((b) => b.id), [11]);

  await control(dev, '/knowledge/bases', { to: ANA, base_ids: [] });
  const none = await call(dev, 'GET', '/api/v1/knowledge/bases/mine', { token: ana.token });
  assert.deepEqual(none.body.data, []);
  const refused = await ask(ana.token, { question: 'entrega' });
  assert.equal(refused.body.error.code, 'KB_NO_ACCESS');

  await control(dev, '/knowledge/tenant', { tenant_id: 't-atlantico', enabled: false });
  const off = await call(dev, 'GET', '/api/v1/knowledge/bases/mine', { token: ana.token });
  assert.equal(off.status, 403);
  assert.equal(off.body.error.code, 'KB_FEATURE_OFF');
});

test('answers come from the bases asked, with their sources; unknown questions are not found', async () => {
  const { token } = await signIn(dev, ANA);
  const hit = await ask(token, { question: 'Qual o prazo de entrega?', linked_id: 'call-7' });
  assert.equal(hit.body.data.found, true);
  assert.ok(hit.body.data.sources.every((s) => s.base_name === 'Produtos e entregas'));
  assert.deepEqual(hit.body.data.sources.map((s) => s.kind), ['document', 'website', 'website', 'website']);

  const elsewhere = await ask(token, { question: 'Qual o prazo de entrega?', base_ids: [5] });
  assert.equal(elsewhere.body.data.found, false);
  assert.deepEqual(elsewhere.body.data.sources, []);

  const notReady = await ask(token, { question: 'entrega', base_ids: [9] });
  assert.equal(notReady.body.error.code, 'KB_NO_BASES');
  const foreign = await ask(token, { question: 'entrega', base_ids: [11] });
  assert.equal(foreign.body.error.code, 'KB_NO_ACCESS');
  const tooLong = await ask(token, { question: 'x'.repeat(1001) });
  assert.equal(tooLong.status, 422);
  assert.equal(tooLong.body.error.code, 'VALIDATION_ERROR');

  const asked = (await call(dev, 'GET', '/__control/knowledge/asked')).body.data;
  assert.deepEqual(asked.map((a) => [a.question, a.linked_id]), [
    ['Qual o prazo de entrega?', 'call-7'],
    ['Qual o prazo de entrega?', null],
  ]);
});
