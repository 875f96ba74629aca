import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { CARLOS, call, control, signIn, startServer } from './fixtures.mjs';

let dev;
let token;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(async () => {
  await control(dev, '/reset');
  token = (await signIn(dev, CARLOS)).token;
});

const api = (method, path, body) => call(dev, method, `/api/v1/portal/supervisor${path}`, { token, body });
const audio = (runId, node) =>
  fetch(`${dev.url}/api/v1/portal/supervisor/surveys/runs/${runId}/answers/${node}/audio`, {
    headers: { Authorization: `Bearer ${token}` },
  });

const lowScoreRun = () =>
  control(dev, '/supervisor/survey-runs', {
    channel: 'voice',
    queue_number: '8001',
    agent_number: '2001',
    customer: 'Paula Reis',
    answers: [
      { kind: 'nps', value: 2, question: 'Recomendaria a empresa?' },
      { kind: 'csat', value: 1, question: 'Satisfação com o atendimento' },
      { kind: 'voice', comment: 'Ninguém resolveu nada.', audio_seconds: 5, question: 'Deixe um comentário' },
    ],
  });

describe('a survey run of the day', () => {
  test('carries its summary, answers, voice comment and both notices, and the day follows them', async () => {
    const made = (await lowScoreRun()).body.data;
    const detail = (await api('GET', `/surveys/runs/${made.run_id}`)).body.data;
    assert.equal(detail.run.customer, 'Paula Reis');
    assert.equal(detail.run.queue, 'Suporte');
    assert.equal(detail.run.questions_asked, 3);
    assert.equal(detail.run.questions_answered, 3);
    const voice = detail.post_service.answers.find((a) => a.kind === 'voice');
    assert.equal(voice.audio, true);
    assert.equal(voice.text, 'Ninguém resolveu nada.');
    assert.ok(voice.node_id > 0);
    assert.deepEqual(
      detail.alerts.map((a) => [a.question, a.value_label, a.acknowledged_at]),
      [
        ['Recomendaria a empresa?', '2', null],
        ['Satisfação com o atendimento', '1', null],
      ],
    );

    const today = async () => (await api('GET', '/surveys/today')).body.data;
    const latest = (await today()).latest.find((a) => a.kind === 'nps');
    assert.equal(latest.run_id, made.run_id);
    assert.equal(latest.value_label, '2');
    assert.equal(latest.alert, true);
    assert.equal((await today()).totals.alerts_open, 2);

    const ack = await api('POST', `/surveys/alerts/${detail.alerts[0].id}/ack`, {});
    assert.equal(ack.body.data.acknowledged_by, 'Carlos Pereira');
    assert.equal(ack.body.data.question, 'Recomendaria a empresa?');
    const after = (await api('GET', `/surveys/runs/${made.run_id}`)).body.data.alerts;
    assert.equal(after[0].acknowledged_at, ack.body.data.acknowledged_at);
    assert.equal(after[1].acknowledged_at, null);
    assert.equal((await today()).totals.alerts_open, 1);
    assert.equal((await today()).latest.find((a) => a.kind === 'nps').alert_acknowledged_by, 'Carlos Pereira');

    const wav = await audio(made.run_id, voice.node_id);
    assert.equal(wav.status, 200);
    assert.equal(wav.headers.get('content-type'), 'audio/wav');
    await control(dev, '/supervisor/survey-audio/delete', { run_id: made.run_id, node_id: voice.node_id });
    assert.equal((await audio(made.run_id, voice.node_id)).status, 404);
    const gone = (await api('GET', `/surveys/runs/${made.run_id}`)).body.data.post_service.answers;
    assert.equal(gone.find((a) => a.kind === 'voice').audio, false);
  });

  test('a run known only from feed answers still opens, with its notice', async () => {
    await control(dev, '/supervisor/survey-answer', { run_id: 41, score: 3, queue_number: '8001', agent_number: '2001' });
    const detail = (await api('GET', '/surveys/runs/41')).body.data;
    assert.equal(detail.run.agent, 'Ana Souza');
    assert.equal(detail.post_service.answers[0].value, 3);
    assert.equal(detail.alerts.length, 1);
    assert.equal((await api('GET', '/surveys/runs/424242')).status, 404);
  });

  test('the control call refuses a run without answers or a taken id', async () => {
    assert.equal((await control(dev, '/supervisor/survey-runs', { answers: [] })).status, 400);
    const made = (await lowScoreRun()).body.data;
    const again = await control(dev, '/supervisor/survey-runs', { run_id: made.run_id, answers: [{ kind: 'nps', value: 9 }] });
    assert.equal(again.status, 409);
  });
});

describe('a survey run of the history', () => {
  test('answers the reports their flat record and the drawer its run, post-service and notices', async () => {
    const seeded = dev.state.reportsData.records.surveyRuns.find((r) => r.answers.some((a) => a.alert && !a.alert_acknowledged_at));
    const detail = (await api('GET', `/surveys/runs/${seeded.run_id}`)).body.data;
    assert.equal(detail.run_id, seeded.run_id);
    assert.deepEqual(
      detail.answers.map((a) => a.answer_id),
      seeded.answers.map((a) => a.answer_id),
    );
    assert.equal(detail.run.survey, seeded.survey);
    assert.deepEqual(
      detail.post_service.answers.map((a) => a.node_id),
      seeded.answers.map((a) => a.answer_id),
    );
    const open = detail.alerts.find((a) => !a.acknowledged_at);
    assert.equal(detail.alerts.length, seeded.answers.filter((a) => a.alert).length);
    await api('POST', `/surveys/alerts/${open.id}/ack`, {});
    const again = (await api('GET', `/surveys/runs/${seeded.run_id}`)).body.data.alerts.find((a) => a.id === open.id);
    assert.equal(again.acknowledged_by, 'Carlos Pereira');
  });
});

describe('a session transcript', () => {
  test('has the session, every message kind and the post-service survey of an answered WhatsApp chat', async () => {
    const chat = dev.state.reportsData.records.chats.find((c) => c.agent && c.channel === 'whatsapp');
    const t = (await api('GET', `/chats/sessions/${chat.session_id}/transcript`)).body.data;
    assert.equal(t.session.customer, chat.customer);
    assert.equal(t.session.agent, chat.agent);
    const kinds = new Set(t.messages.map((m) => m.kind));
    for (const k of ['system', 'customer', 'agent']) assert.ok(kinds.has(k), k);
    assert.ok(t.messages.some((m) => m.voice && m.transcript));
    assert.ok(t.messages.some((m) => m.voice && !m.transcript));
    assert.ok(t.messages.some((m) => m.type === 'image' && m.attachments[0].name.startsWith('wamid.')));
    assert.ok(t.messages.some((m) => m.status === 'failed'));
    assert.equal(new Set(t.messages.map((m) => m.id)).size, t.messages.length);
    assert.ok(t.post_service.answers.length > 0);
    const bot = dev.state.reportsData.records.bots.find((b) => b.outcome === 'in_bot') ?? dev.state.reportsData.records.bots[0];
    const conv = (await api('GET', `/chats/sessions/${bot.session_id}/transcript`)).body.data;
    assert.equal(conv.session.bot, bot.bot);
    assert.equal(conv.messages[0].kind, 'bot');
    assert.equal((await api('GET', '/chats/sessions/1/transcript')).status, 404);
  });
});
