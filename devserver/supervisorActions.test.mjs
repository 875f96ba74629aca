import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, CARLOS, call, control, openHub, signIn, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const act = (token, agent, action, body = {}) =>
  call(dev, 'POST', `/api/v1/portal/supervisor/agents/${agent}/${action}`, { token, body });
const command = (hub, id, name, params) =>
  hub.send({ type: 'command', id, timestamp: new Date().toISOString(), payload: { command: name, params } });
const reply = (hub, id) => hub.nextFrame((f) => f.type === 'command_response' && f.id === id);

describe('supervisor actions on agents', () => {
  test('pause, unpause and logout move the agent, and the agent hears it', async () => {
    const carlos = await signIn(dev, CARLOS);
    const ana = await signIn(dev, ANA);
    const agentHub = openHub(dev, ana.token);
    await agentHub.opened;
    agentHub.send({ type: 'subscribe', id: 's', timestamp: new Date().toISOString(), payload: { events: ['agent.*'], filter: { agent_number: '2001' } } });
    await control(dev, '/agent-desk/action', { agent_number: '2001', action: 'login' });
    const paused = await act(carlos.token, '2001', 'pause', { reason_code: 'almoco' });
    assert.equal(paused.status, 200);
    assert.equal(paused.body.data.state, 'paused');
    const heard = await agentHub.nextFrame((f) => f.payload?.event === 'agent.state.changed' && f.payload.data.state === 'paused');
    assert.equal(heard.payload.data.pause_reason, 'Almoço');
    assert.equal((await act(carlos.token, '2001', 'unpause')).body.data.state, 'available');
    assert.equal((await act(carlos.token, '2001', 'logout')).body.data.state, 'logged_out');
    const refused = await act(carlos.token, '2001', 'unpause');
    assert.equal(refused.status, 409);
    assert.equal((await act(carlos.token, '9999', 'pause')).status, 404);
    assert.equal((await act(carlos.token, '2001', 'dance')).status, 404);
    assert.equal((await act(ana.token, '2001', 'pause')).status, 403);
    agentHub.ws.close();
  });

  test('monitoring is recorded only in a call and while allowed', async () => {
    const carlos = await signIn(dev, CARLOS);
    await control(dev, '/agent-desk/action', { agent_number: '2001', action: 'login' });
    const idle = await act(carlos.token, '2001', 'whisper');
    assert.equal(idle.status, 409);
    assert.equal(idle.body.error.message, 'O agente não está em uma ligação');
    const queued = (await control(dev, '/queue/call', { queue_number: '8001', caller_id: '11999990000' })).body.data;
    await control(dev, '/queue/answer', { call_id: queued.id, agent_number: '2001' });
    const whisper = await act(carlos.token, '2001', 'whisper');
    assert.equal(whisper.status, 200);
    await control(dev, '/supervisor/scope', { extra: { call_monitoring: false } });
    assert.equal((await act(carlos.token, '2001', 'barge')).status, 403);
    const log = (await call(dev, 'GET', '/__control/supervisor/actions')).body.data.actions;
    assert.deepEqual(
      log.map((e) => [e.action, e.agent_number]),
      [['whisper', '2001']],
    );
  });
});

describe('live transcript watch', () => {
  test('the reply carries the call so far, then the agent\'s events follow until unwatch', async () => {
    const carlos = await signIn(dev, CARLOS);
    const hub = openHub(dev, carlos.token);
    await hub.opened;
    const { linked_id: id } = (
      await control(dev, '/transcript/start', { to: ANA, remote_number: '11987654321', interval_ms: 30, end: false })
    ).body.data;
    await new Promise((r) => setTimeout(r, 150));
    command(hub, 'w1', 'transcript.watch', { agent_number: '2001' });
    const answer = await reply(hub, 'w1');
    assert.equal(answer.payload.success, true);
    assert.equal(answer.payload.data.snapshot.linked_id, id);
    assert.equal(answer.payload.data.snapshot.agent_number, '2001');
    await hub.nextFrame((f) => f.payload?.event === 'transcript.segment' && f.payload.data.linked_id === id);
    command(hub, 'w2', 'transcript.unwatch', { agent_number: '2001' });
    await reply(hub, 'w2');
    const count = hub.frames.filter((f) => f.payload?.event === 'transcript.segment').length;
    await new Promise((r) => setTimeout(r, 150));
    assert.equal(hub.frames.filter((f) => f.payload?.event === 'transcript.segment').length, count);
    hub.ws.close();
  });

  test('is refused without live transcription and for an agent user', async () => {
    const carlos = await signIn(dev, CARLOS);
    const ana = await signIn(dev, ANA);
    await control(dev, '/supervisor/scope', { extra: { live_transcription: false } });
    const hub = openHub(dev, carlos.token);
    const agentHub = openHub(dev, ana.token);
    await Promise.all([hub.opened, agentHub.opened]);
    command(hub, 'w', 'transcript.watch', { agent_number: '2001' });
    const refused = await reply(hub, 'w');
    assert.equal(refused.payload.success, false);
    assert.equal(refused.payload.error, 'Transcrição ao vivo não liberada para o seu usuário');
    command(agentHub, 'w', 'transcript.watch', { agent_number: '2003' });
    assert.equal((await reply(agentHub, 'w')).payload.success, false);
    hub.ws.close();
    agentHub.ws.close();
  });
});

describe('supervisor actions on chat sessions', () => {
  const session = async (fields) => (await control(dev, '/supervisor/chat-session', fields)).body.data;
  const active = async (token) =>
    (await call(dev, 'GET', '/api/v1/portal/supervisor/chats/active', { token })).body.data.sessions;
  const post = (token, id, verb, body) =>
    call(dev, 'POST', `/api/v1/portal/supervisor/chats/sessions/${id}/${verb}`, { token, body });

  test('closing takes the session out of the open list; a second close is refused with a message', async () => {
    const carlos = await signIn(dev, CARLOS);
    const s = await session({ queue_id: 7, customer_name: 'Paula' });
    const closed = await post(carlos.token, s.id, 'close', { reason: 'supervisor', note: '  resolvido  ' });
    assert.equal(closed.status, 200);
    assert.equal(closed.body.data.note, 'resolvido');
    assert.deepEqual(await active(carlos.token), []);
    const again = await post(carlos.token, s.id, 'close', { reason: 'supervisor', note: '' });
    assert.equal(again.status, 409);
    assert.equal(again.body.error.message, 'Este atendimento já foi encerrado');
    assert.equal((await post(carlos.token, 'cs-999', 'close', {})).status, 404);
  });

  test('a transfer moves the session to another queue or to a free chat agent', async () => {
    const carlos = await signIn(dev, CARLOS);
    await control(dev, '/agent-desk/action', { agent_number: '2001', action: 'login' });
    const s = await session({ queue_id: 7, agent_number: '2003' });
    const same = await post(carlos.token, s.id, 'transfer', { target_queue_id: 7, note: '' });
    assert.equal(same.status, 409);
    const moved = await post(carlos.token, s.id, 'transfer', { target_queue_id: 8, note: 'retenção' });
    assert.equal(moved.body.data.status, 'waiting');
    assert.equal(moved.body.data.queue_id, 8);
    const taken = await post(carlos.token, s.id, 'transfer', { target_agent_number: '2001', note: '' });
    assert.equal(taken.status, 200, JSON.stringify(taken.body));
    assert.equal((await active(carlos.token))[0].agent_number, '2001');
    await control(dev, '/agent-desk/action', { agent_number: '2001', action: 'pause', reason_code: 'almoco' });
    const paused = await post(carlos.token, s.id, 'transfer', { target_agent_number: '2001', note: '' });
    assert.equal(paused.status, 409);
  });
});

describe('survey notices and voice comments', () => {
  test('an acknowledgement stamps who and when once; unknown notices are 404', async () => {
    const carlos = await signIn(dev, CARLOS);
    const made = (await control(dev, '/supervisor/survey-answer', { run_id: 901, kind: 'nps', score: 2 })).body.data;
    const ack = () => call(dev, 'POST', `/api/v1/portal/supervisor/surveys/alerts/${made.alert.id}/ack`, { token: carlos.token, body: {} });
    const first = await ack();
    assert.equal(first.status, 200);
    assert.equal(first.body.data.acknowledged_by, 'Carlos Pereira');
    assert.ok(Date.parse(first.body.data.acknowledged_at) > 0);
    assert.equal((await ack()).body.data.acknowledged_at, first.body.data.acknowledged_at);
    const unknown = await call(dev, 'POST', '/api/v1/portal/supervisor/surveys/alerts/99999999/ack', { token: carlos.token, body: {} });
    assert.equal(unknown.status, 404);
  });

  test('a voice comment plays as a WAV until the server loses it', async () => {
    const carlos = await signIn(dev, CARLOS);
    const spoken = dev.state.reportsData.records.surveyAnswers.find((a) => a.kind === 'voice' && a.audio_seconds > 0);
    assert.ok(spoken, 'the seed holds a voice comment');
    const path = `/api/v1/portal/supervisor/surveys/runs/${spoken.run_id}/answers/${spoken.answer_id}/audio`;
    const res = await fetch(`${dev.url}${path}`, { headers: { Authorization: `Bearer ${carlos.token}` } });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'audio/wav');
    assert.equal(Buffer.from(await res.arrayBuffer()).toString('ascii', 0, 4), 'RIFF');
    await control(dev, '/supervisor/survey-audio/delete', { run_id: spoken.run_id, node_id: spoken.answer_id });
    assert.equal((await call(dev, 'GET', path, { token: carlos.token })).status, 404);
  });
});
