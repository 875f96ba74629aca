import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { ANA, CARLOS, call, control, signIn, startServer } from './fixtures.mjs';
import { localDate } from './src/wfm.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const get = (token, path) => call(dev, 'GET', `/api/v1/portal/wfm/me${path}`, { token });
const addDays = (date, n) => localDate(new Date(`${date}T12:00:00`).getTime() + n * 86_400_000);

test("today's schedule follows the clock; a moved boundary and pauses show; no schedule is 404", async () => {
  const { token } = await signIn(dev, ANA);
  const today = (await get(token, '/today')).body.data;
  assert.equal(today.is_agent, true);
  assert.equal(today.segment_now, 'work');
  assert.ok(Date.parse(today.next_event.at) > Date.parse(today.server_time));
  assert.ok(today.adherence.scheduled_sec >= 3 * 3600);
  assert.deepEqual(today.breaks.map((b) => b.name), ['Café', 'Almoço', 'Café da tarde']);

  await control(dev, '/wfm/boundary', { to: ANA, in_s: 30 });
  const moved = (await get(token, '/today')).body.data;
  assert.equal(moved.next_event.kind, 'break_start');
  assert.ok(Date.parse(moved.next_event.at) - Date.parse(moved.server_time) <= 31_000);

  // Before the clock moves back: shortly after midnight the server's day would be yesterday.
  const pauses = (await get(token, '/pauses')).body.data;
  assert.equal(pauses.length, 1);
  assert.equal(pauses[0].reason_name, 'Café');

  await control(dev, '/config', { clock_skew_ms: -300_000 });
  const skewed = (await get(token, '/today')).body.data;
  assert.ok(Math.abs(Date.now() - 300_000 - Date.parse(skewed.server_time)) < 5_000);

  const carlos = await signIn(dev, CARLOS);
  const none = await get(carlos.token, '/today');
  assert.equal(none.status, 404);
  await control(dev, '/wfm/tenant', { tenant_id: 't-atlantico', enabled: false });
  assert.equal((await get(token, '/today')).status, 403);
});

test('requests: dates checked, overlaps refused, shown in the week, cancelled until answered', async () => {
  const { token } = await signIn(dev, ANA);
  const today = localDate(Date.now());
  const post = (body) => call(dev, 'POST', '/api/v1/portal/wfm/me/requests', { token, body: { kind: 'day_off', note: '', ...body } });
  assert.equal((await post({ date_from: addDays(today, -1), date_to: addDays(today, -1) })).status, 422);
  assert.equal((await post({ date_from: addDays(today, 3), date_to: addDays(today, 2) })).status, 422);
  const made = await post({ date_from: addDays(today, 1), date_to: addDays(today, 2) });
  assert.equal(made.status, 200);
  const clash = await post({ date_from: addDays(today, 2), date_to: addDays(today, 2) });
  assert.equal(clash.body.error.code, 'WFM_CALENDAR_CONFLICT');

  const [first, second] = made.body.data.ids;
  const week = (await get(token, `/week?from=${addDays(today, 1)}`)).body.data;
  assert.equal(week.days.length, 7);
  assert.deepEqual(week.requests.map((r) => [r.id, r.status]), [[first, 'requested'], [second, 'requested']]);
  assert.deepEqual(week.days[0].exception, { kind: 'day_off', label: 'Folga', status: 'requested' });

  await control(dev, '/wfm/answer', { id: first, status: 'approved', note: 'Ok' });
  const refused = await call(dev, 'DELETE', `/api/v1/portal/wfm/me/requests/${first}`, { token });
  assert.equal(refused.body.error.code, 'WFM_CALENDAR_NOT_REQUESTED');
  const cancelled = await call(dev, 'DELETE', `/api/v1/portal/wfm/me/requests/${second}`, { token });
  assert.equal(cancelled.status, 200);
  const after = (await get(token, `/week?from=${addDays(today, 1)}`)).body.data;
  assert.deepEqual(after.requests.map((r) => [r.id, r.status, r.decision_note]), [[first, 'approved', 'Ok']]);
});
