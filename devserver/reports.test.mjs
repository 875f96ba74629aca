import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, CARLOS, call, signIn, startServer } from './fixtures.mjs';

let dev;
let token;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(async () => {
  await call(dev, 'POST', '/__control/reset');
  token = (await signIn(dev, CARLOS)).token;
});

const iso = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const today = new Date();
const week = { start: iso(new Date(today.getFullYear(), today.getMonth(), today.getDate() - 6)), end: iso(today) };
const run = (query, t = token) => call(dev, 'POST', '/api/v1/portal/supervisor/reports/run', { token: t, body: { ...week, ...query } });
const api = (method, path, body, t = token) => call(dev, method, `/api/v1/portal/supervisor${path}`, { token: t, body });

describe('report runs', () => {
  test('every rows-by of every type groups rows by its keys', async () => {
    const keys = {
      queue: ['queue', 'queue_number'],
      agent: ['agent_number'],
      day: ['day'],
      hour: ['hour'],
      reason: ['reason'],
      subject: ['subject'],
      channel: ['channel'],
      bot: ['bot'],
      question: ['question', 'question_key'],
      score: ['value_label', 'value'],
      pause: ['start', 'duration'],
      sessions: ['session_id'],
      runs: ['run_id'],
      answers: ['question', 'value_label'],
      calls: ['started_at'],
      '': [],
    };
    for (const [type, rowsBy] of [
      ['queues', 'queue'],
      ['queues', 'hour'],
      ['agents', 'agent'],
      ['agents', 'day'],
      ['calls', ''],
      ['pauses', 'pause'],
      ['pauses', 'reason'],
      ['tandu', 'subject'],
      ['tandu', 'calls'],
      ['chats', 'channel'],
      ['chats', 'sessions'],
      ['bots', 'bot'],
      ['bots', 'sessions'],
      ['surveys', 'question'],
      ['surveys', 'score'],
      ['surveys', 'runs'],
      ['surveys', 'answers'],
      ['adherence', 'agent_day'],
      ['wfm_blocked_calls', ''],
    ]) {
      const res = await run({ type, rows_by: rowsBy });
      assert.equal(res.status, 200, `${type} ${rowsBy}`);
      const { rows, days, sla, wait_bands: bands } = res.body.data;
      assert.ok(rows.length > 0, `${type} ${rowsBy} has rows`);
      assert.equal(days.length, 7);
      assert.deepEqual(bands, [15, 30, 60, 120]);
      assert.equal(sla.formula, 'standard');
      for (const k of keys[rowsBy] ?? []) assert.ok(k in rows[0], `${type} ${rowsBy} row has ${k}`);
    }
  });

  test('a queue filter narrows rows and totals alike', async () => {
    const all = (await run({ type: 'queues', rows_by: 'queue' })).body.data;
    const one = (await run({ type: 'queues', rows_by: 'queue', queues: ['8002'] })).body.data;
    assert.deepEqual(
      one.rows.map((r) => r.queue_number),
      ['8002'],
    );
    assert.equal(one.totals.received, one.rows[0].received);
    assert.ok(one.totals.received < all.totals.received);
    assert.equal(
      all.totals.received,
      all.rows.reduce((a, r) => a + r.received, 0),
    );
    // The tenant's queue that the supervisor does not watch never shows.
    assert.ok(!all.rows.some((r) => ['8004', '8005'].includes(r.queue_number)));
  });

  test('hours and weekdays drop what lies outside them', async () => {
    const hours = (await run({ type: 'calls', rows_by: '', hours: { from: 9, to: 11 } })).body.data.rows;
    assert.ok(hours.length > 0);
    assert.ok(hours.every((r) => ['09', '10'].includes(r.entered_at.slice(11, 13))));
    const start = iso(new Date(today.getFullYear(), today.getMonth(), today.getDate() - 29));
    const mondays = (await run({ type: 'calls', rows_by: '', start, weekdays: [1] })).body.data.rows;
    assert.ok(mondays.length > 0);
    for (const r of mondays) {
      const [y, m, d] = r.entered_at.slice(0, 10).split('-').map(Number);
      assert.equal(new Date(y, m - 1, d).getDay(), 1);
    }
  });

  test('the row cap, the service level and the bands come from the tenant settings', async () => {
    await call(dev, 'POST', '/__control/reports/settings', {
      body: { row_cap: 5, sla: { formula: 'exclude_short_abandons', answer_target_sec: 30, abandon_target_sec: 5 }, wait_bands: [20, 40, 90, 180] },
    });
    const data = (await run({ type: 'calls', rows_by: '' })).body.data;
    assert.equal(data.rows.length, 5);
    assert.equal(data.truncated, true);
    assert.deepEqual(data.wait_bands, [20, 40, 90, 180]);
    assert.equal(data.sla.answer_target_sec, 30);
    const q = (await run({ type: 'queues', rows_by: 'queue' })).body.data.rows[0];
    assert.ok(q.sl_base <= q.received && q.sl_base >= q.answered);
    assert.equal(q.sl, Math.round((q.in_sla / q.sl_base) * 1000) / 10);
  });

  test('scope refusals use the codes the client reads', async () => {
    let res = await run({ type: 'queues', rows_by: 'queue', queues: ['8004'] });
    assert.equal(res.status, 403);
    assert.equal(res.body.error.code, 'SUPERVISOR_OUT_OF_SCOPE');
    await call(dev, 'POST', '/__control/reports/scope', { body: { surveys: false } });
    res = await run({ type: 'surveys', rows_by: 'queue' });
    assert.equal(res.status, 403);
    assert.equal(res.body.error.code, 'SUPERVISOR_VIEW_DISABLED');
    assert.match(res.body.error.message, /pesquisa/i);
    res = await run({ type: 'queues', rows_by: 'nope' });
    assert.equal(res.status, 400);
    const ana = (await signIn(dev, ANA)).token;
    assert.equal((await run({ type: 'queues', rows_by: 'queue' }, ana)).status, 403);
  });

  test('pause and agent results carry the single pauses and the running ones', async () => {
    const data = (await run({ type: 'pauses', rows_by: 'pause', ...{ start: week.end, end: week.end } })).body.data;
    assert.ok(data.pauses.length > 0);
    assert.equal(data.totals.duration, data.rows.reduce((a, r) => a + r.duration, 0));
    const agents = (await run({ type: 'agents', rows_by: 'agent' })).body.data;
    assert.ok(Array.isArray(agents.pauses) && agents.pauses.length > 0);
  });
});

describe('saved reports and schedules', () => {
  const def = { v: 1, type: 'queues', rowsBy: 'queue', fields: ['received'] };

  test('create, list, rename with conflicts, delete', async () => {
    const a = await api('POST', '/reports', { name: 'Resumo', definition: def });
    assert.equal(a.status, 201);
    const b = await api('POST', '/reports', { name: 'Outro', definition: def });
    assert.equal((await api('POST', '/reports', { name: '  resumo ', definition: def })).status, 409);
    assert.equal((await api('PUT', `/reports/${b.body.data.id}`, { name: 'RESUMO', definition: def })).status, 409);
    const renamed = await api('PUT', `/reports/${b.body.data.id}`, { name: 'Outro nome', definition: { ...def, fields: ['answered'] } });
    assert.equal(renamed.status, 200);
    const list = (await api('GET', '/reports')).body.data;
    assert.deepEqual(
      list.map((x) => [x.name, x.definition.fields[0], x.schedule]),
      [
        ['Resumo', 'received', null],
        ['Outro nome', 'answered', null],
      ],
    );
    assert.equal((await api('DELETE', `/reports/${a.body.data.id}`)).status, 200);
    assert.equal((await api('DELETE', `/reports/${a.body.data.id}`)).status, 404);
    assert.equal((await api('PUT', '/reports/999', { name: 'x', definition: def })).status, 404);
  });

  test('schedules check recipients and keep deliveries', async () => {
    const id = (await api('POST', '/reports', { name: 'Agendado', definition: { ...def, period: { kind: 'yesterday' } } })).body.data.id;
    const body = { frequency: 'weekly', weekday: 1, month_day: null, send_time: '07:00', recipients: ['a@x.com'], formats: ['pdf'] };
    assert.equal((await api('PUT', `/reports/${id}/schedule`, { ...body, recipients: [] })).status, 400);
    const eleven = Array.from({ length: 11 }, (_, i) => `p${i}@x.com`);
    assert.equal((await api('PUT', `/reports/${id}/schedule`, { ...body, recipients: eleven })).status, 400);
    const saved = await api('PUT', `/reports/${id}/schedule`, body);
    assert.equal(saved.body.data.enabled, true);
    // 07:00 on a Monday on the company's clock (UTC−3), whatever zone the stand-in runs in.
    const next = new Date(saved.body.data.next_run_at);
    assert.equal(next.getUTCHours(), 10);
    assert.equal(next.getUTCMinutes(), 0);
    assert.equal(new Date(next.getTime() - 3 * 3600_000).getUTCDay(), 1);
    assert.ok(next > Date.now());
    const sent = await api('POST', `/reports/${id}/schedule/send`, body);
    assert.equal(sent.body.data.manual, true);
    const read = (await api('GET', `/reports/${id}/schedule`)).body.data;
    assert.equal(read.timezone, 'America/Sao_Paulo');
    assert.equal(read.deliveries[0].id, sent.body.data.id);
    assert.equal((await api('GET', '/reports')).body.data[0].schedule.send_time, '07:00');
    await call(dev, 'POST', '/__control/reports/scope', { body: { schedule_reports: false } });
    const refused = await api('PUT', `/reports/${id}/schedule`, body);
    assert.equal(refused.body.error.code, 'SUPERVISOR_SCHEDULE_DISABLED');
    assert.equal((await api('DELETE', `/reports/${id}/schedule`)).status, 200);
    assert.equal((await api('GET', `/reports/${id}/schedule`)).body.data.schedule, null);
  });

  test('option lists and the drawers read seeded data', async () => {
    const tandu = (await api('GET', '/tandu/options')).body.data;
    assert.ok(tandu.queues.length && tandu.ring_groups.length && tandu.extensions.length && tandu.agents.length);
    const surveys = (await api('GET', '/surveys/options')).body.data;
    assert.ok(surveys.questions.some((q) => q.kind === 'voice'));
    await call(dev, 'POST', '/__control/reports/fail-options', { body: { list: 'surveys', times: 1 } });
    assert.equal((await api('GET', '/surveys/options')).status, 503);
    assert.equal((await api('GET', '/surveys/options')).status, 200);
    const session = (await run({ type: 'chats', rows_by: 'sessions' })).body.data.rows[0];
    assert.equal((await api('GET', `/chats/sessions/${session.session_id}/transcript`)).status, 200);
    const runRow = (await run({ type: 'surveys', rows_by: 'runs' })).body.data.rows[0];
    assert.equal((await api('GET', `/surveys/runs/${runRow.run_id}`)).body.data.run_id, runRow.run_id);
  });
});
