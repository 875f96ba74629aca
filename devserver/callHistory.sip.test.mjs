// Calls between two agents through the SIP server of sip/ end up in both extensions' call history, learned from
// the SIP server's trace, with the events pushed to each agent's hub connection.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { ANA, call, control, openHub, signIn, sleep, startServer } from './fixtures.mjs';
import { sipAccounts } from './src/seed.mjs';
import { SipPhoneAgent, startSipServer } from './sipPhoneAgent.mjs';

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;
// Ten above the plain SIP server test's port: the test files run at the same time.
const WS_PORT = Number(process.env.QLM_SIP_TEST_WS_PORT ?? 27080) + 10;
const BEATRIZ = 'beatriz.lima@demo.quilmo.test';

async function signInWithCode(dev, email) {
  const first = await call(dev, 'POST', '/api/v1/auth/login', { body: { email, password: 'Quilmo@2024', client_type: 'desktop' } });
  if (!first.body.data.requires_2fa) return first.body.data;
  const code = await call(dev, 'GET', `/__control/two-factor-code?email=${encodeURIComponent(email)}`);
  const done = await call(dev, 'POST', '/api/v1/auth/verify-2fa', {
    body: { two_factor_token: first.body.data.two_factor_token, code: code.body.data.code },
  });
  return done.body.data;
}

async function historyOf(dev, token) {
  const res = await call(dev, 'GET', '/api/v1/portal/call-history?limit=5', { token });
  return res.body.data.entries;
}

/** Polls until the newest entry is not one of `known` ids (the trace reaches us a moment after the SIP). */
async function newestAfter(dev, token, known, settled = (e) => e) {
  for (let i = 0; i < 50; i += 1) {
    const [newest] = await historyOf(dev, token);
    if (newest && !known.has(newest.id) && settled(newest)) return newest;
    await sleep(100);
  }
  throw new Error('no new call history entry');
}

describe('call history from real calls', { skip: haveKamailio ? false : 'kamailio is not installed' }, () => {
  let dev;
  let proc;
  let runtime;
  let ana;
  let bea;
  let anaToken;
  let beaToken;
  let anaHub;
  const known = { ana: new Set(), bea: new Set() };

  const remember = async () => {
    for (const e of await historyOf(dev, anaToken)) known.ana.add(e.id);
    for (const e of await historyOf(dev, beaToken)) known.bea.add(e.id);
  };

  before(async () => {
    dev = await startServer({ sipTracePort: 0 });
    runtime = mkdtempSync(join(tmpdir(), 'quilmo-sip-history-'));
    proc = await startSipServer(root, runtime, WS_PORT, { SIP_TRACE_PORT: String(dev.phone.tracePort) });
    const accounts = sipAccounts();
    ana = new SipPhoneAgent(accounts.find((a) => a.extension === '1001'), WS_PORT, 'Ana Souza');
    bea = new SipPhoneAgent(accounts.find((a) => a.extension === '1003'), WS_PORT, 'Beatriz Lima');
    await Promise.all([ana.open(), bea.open()]);
    assert.equal(await ana.register(), 200);
    assert.equal(await bea.register(), 200);
    anaToken = (await signIn(dev, ANA)).token;
    beaToken = (await signInWithCode(dev, BEATRIZ)).token;
    anaHub = openHub(dev, anaToken);
    await anaHub.opened;
  });

  after(async () => {
    anaHub?.ws.close();
    ana?.close();
    bea?.close();
    proc?.kill('SIGTERM');
    await dev?.close();
    rmSync(runtime, { recursive: true, force: true });
  });

  test('an answered call gives both extensions an entry with direction, status and talk time, pushed as added then updated', async () => {
    await remember();
    const placed = await ana.call('1003');
    const ringing = await bea.incoming();
    bea.ring(ringing);
    await sleep(200);
    bea.answer(ringing);
    assert.equal(await ana.finalAnswer(placed), 200);
    const added = await anaHub.nextFrame((f) => f.payload?.event === 'call_history.added' && f.payload.data.remote_number === '1003');
    assert.equal(added.payload.data.status, 'answered');
    await sleep(1200);
    const bye = bea.acceptRequest(ringing, 'BYE');
    assert.equal(await ana.hangUp(placed), 200);
    await bye;
    const updated = await anaHub.nextFrame((f) => f.payload?.event === 'call_history.updated' && f.payload.data.id === added.payload.data.id);
    assert.ok(updated.payload.data.talk_seconds >= 1, `talk ${updated.payload.data.talk_seconds}`);

    const mine = await newestAfter(dev, anaToken, known.ana, (e) => e.talk_seconds > 0);
    assert.deepEqual(
      { direction: mine.direction, status: mine.status, number: mine.remote_number, ext: mine.remote_extension_number, name: mine.remote_name },
      { direction: 'outbound', status: 'answered', number: '1003', ext: '1003', name: 'Beatriz Lima' },
    );
    const theirs = await newestAfter(dev, beaToken, known.bea, (e) => e.talk_seconds > 0);
    assert.deepEqual(
      { direction: theirs.direction, status: theirs.status, number: theirs.remote_number, name: theirs.remote_name, talk: theirs.talk_seconds },
      { direction: 'inbound', status: 'answered', number: '1001', name: 'Ana Souza', talk: mine.talk_seconds },
    );
    assert.equal(theirs.started_at, mine.started_at);
  });

  const unanswered = [
    { how: 'given up by the caller while it rings', caller: 'no_answer', callee: 'missed', act: 'cancel' },
    { how: 'refused by the callee', caller: 'rejected', callee: 'rejected', act: 'refuse', status: 480 },
    { how: 'met by a busy callee', caller: 'busy', callee: 'missed', act: 'refuse', status: 486 },
  ];
  for (const c of unanswered) {
    test(`a call ${c.how} is ${c.caller} for the caller and ${c.callee} for the callee`, async () => {
      await remember();
      const placed = await ana.call('1003');
      const ringing = await bea.incoming();
      bea.ring(ringing);
      await sleep(150);
      if (c.act === 'cancel') {
        const cancelled = bea.acceptRequest(ringing, 'CANCEL');
        ana.cancel(placed);
        await cancelled;
        assert.equal(await ana.finalAnswer(placed), 487);
      } else {
        bea.refuse(ringing, c.status, c.status === 486 ? 'Busy Here' : 'Temporarily Unavailable');
        assert.equal(await ana.finalAnswer(placed), c.status);
      }
      const mine = await newestAfter(dev, anaToken, known.ana);
      const theirs = await newestAfter(dev, beaToken, known.bea);
      assert.deepEqual([mine.direction, mine.status, mine.talk_seconds], ['outbound', c.caller, 0]);
      assert.deepEqual([theirs.direction, theirs.status, theirs.talk_seconds], ['inbound', c.callee, 0]);
      await anaHub.nextFrame((f) => f.payload?.event === 'call_history.added' && f.payload.data.id === mine.id);
    });
  }

  test('a queue call announced by "agent.ringing" is filed under its queue for the agent', async () => {
    await remember();
    const rung = await control(dev, '/agent-ringing', { to: BEATRIZ, caller_id_num: '1001', queue_label: 'Suporte', queue_number: '8001' });
    assert.equal(rung.status, 200);
    const placed = await ana.call('1003');
    const ringing = await bea.incoming();
    bea.ring(ringing);
    const cancelled = bea.acceptRequest(ringing, 'CANCEL');
    ana.cancel(placed);
    await cancelled;
    await ana.finalAnswer(placed);
    const theirs = await newestAfter(dev, beaToken, known.bea);
    assert.deepEqual([theirs.status, theirs.via_kind, theirs.via_name, theirs.via_number], ['missed', 'queue', 'Suporte', '8001']);
    const res = await call(dev, 'GET', '/api/v1/portal/call-history?kind=missed&limit=100', { token: beaToken });
    assert.ok(res.body.data.entries.some((e) => e.id === theirs.id));
    assert.ok(res.body.data.missed_unseen >= 1);
  });

  test('only the dialler lines may ask a phone to answer by itself: the SIP server strips the request from users', async () => {
    const line = new SipPhoneAgent(sipAccounts().find((a) => a.extension === '1090'), WS_PORT);
    await line.open();
    assert.equal(await line.register(), 200);
    const ask = ['X-QEV-Auto-Answer: 1', 'Call-Info: <sip:127.0.0.1>;answer-after=0'];
    for (const [from, kept] of [
      [ana, false],
      [line, true],
    ]) {
      const placed = await from.call('1003', ask);
      const ringing = await bea.incoming();
      assert.equal(/^X-QEV-Auto-Answer: 1$/im.test(ringing.invite), kept, from.account.extension);
      assert.equal(/^Call-Info:.*answer-after=0/im.test(ringing.invite), kept, from.account.extension);
      bea.refuse(ringing, 486, 'Busy Here');
      await from.finalAnswer(placed);
    }
    line.close();
  });
});
