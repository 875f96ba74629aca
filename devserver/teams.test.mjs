// The stand-in's Teams companion: requests and presence to a subscribed desktop, the desktop's commands kept,
// "control.state" refused as unknown, and the permission taken away from one user.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ANA, CARLOS, call, control, openHub, signIn, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const frame = (type, payload, id = `c-${Math.random()}`) => ({ type, id, timestamp: new Date().toISOString(), payload });
const eventNamed = (name) => (f) => f.type === 'event' && f.payload.event === name;

describe('Teams companion', () => {
  test('reaches only a subscribed desktop, and keeps what the desktop answers', async () => {
    const { token } = await signIn(dev);
    const hub = openHub(dev, token);
    await hub.opened;
    const before = await control(dev, '/teams/request', { to: ANA, action: 'answer' });
    assert.equal(before.body.data.delivered, 0);

    hub.send(frame('subscribe', { events: ['control.request', 'control.presence'] }));
    // The subscription is taken when its frame arrives: ask until the request is delivered.
    let sent;
    for (let i = 0; i < 50 && !(sent?.delivered > 0); i += 1) {
      sent = (await control(dev, '/teams/request', { to: ANA, action: 'dtmf', digit: '5' })).body.data;
    }
    const request = await hub.nextFrame(eventNamed('control.request'));
    assert.deepEqual(request.payload.data, { action: 'dtmf', digit: '5', request_id: sent.request_id });
    await control(dev, '/teams/presence', { to: ANA, teams_online: true });
    assert.deepEqual((await hub.nextFrame(eventNamed('control.presence'))).payload.data, { teams_online: true });

    hub.send(frame('command', { command: 'control.state', params: { v: 1, seq: 1 } }, 'st-1'));
    hub.send(frame('command', { command: 'control.result', params: { request_id: sent.request_id, ok: true } }, 'rs-1'));
    hub.send(frame('command', { command: 'something.else', params: {} }, 'x-1'));
    const answer = await hub.nextFrame((f) => f.type === 'command_response' && f.id === 'st-1');
    assert.equal(answer.payload.success, true);
    await hub.nextFrame((f) => f.type === 'command_response' && f.id === 'x-1');
    const kept = (await call(dev, 'GET', `/__control/teams/commands?to=${ANA}`)).body.data;
    assert.deepEqual(kept.map((k) => [k.command, k.params]), [
      ['control.state', { v: 1, seq: 1 }],
      ['control.result', { request_id: sent.request_id, ok: true }],
    ]);
    hub.ws.close();
  });

  test('refuses "control.state" as unknown on request, and takes the permission from one user', async () => {
    const ana = await signIn(dev);
    const carlosSession = await signIn(dev, CARLOS);
    await control(dev, '/teams/state-command', { unknown: true });
    const hub = openHub(dev, ana.token);
    await hub.opened;
    hub.send(frame('command', { command: 'control.state', params: {} }, 'st-9'));
    const answer = await hub.nextFrame((f) => f.type === 'command_response' && f.id === 'st-9');
    assert.equal(answer.payload.success, false);
    assert.match(answer.payload.error, /unknown command/i);
    hub.ws.close();

    const token = (t) => call(dev, 'GET', '/api/v1/portal/control/token', { token: t });
    assert.equal((await token(ana.token)).status, 200);
    assert.equal((await token(carlosSession.token)).body.error.code, 'TEAMS_DISABLED');
    await control(dev, '/teams/permission', { to: ANA, allowed: false });
    const refused = await token(ana.token);
    assert.equal(refused.status, 403);
    assert.equal(refused.body.error.code, 'TEAMS_DISABLED');
    await control(dev, '/teams/permission', { to: ANA, allowed: true });
    assert.equal((await token(ana.token)).status, 200);
  });
});
