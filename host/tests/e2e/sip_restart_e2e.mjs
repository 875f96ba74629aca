// The SIP server stopped in the middle of a call and started again 5 s later: the agent is told the call
// ended, the call's peer connection is closed, the customer (a plain phone over UDP, as from a gateway)
// receives the BYE a few seconds after the server is back, and a new call then works. Needs Xvfb, the
// built host binary and Kamailio; without Kamailio the run says so and passes.
//
//   node host/tests/e2e/sip_restart_e2e.mjs <host binary> [artifacts dir]
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, evaluateWithin, exitFromPage, freePort, hostInstance, savePicture, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { CALLER, answerInPanel, phoneState, restartSip, signIn, startSip, stopSip } from '../../../scripts/lib/host_call.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';
import { UdpSipPhone, WEBRTC_OFFER } from '../../../devserver/sipPhoneAgent.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/sip_restart_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
if (spawnSync('bash', ['-c', 'command -v kamailio'], { stdio: 'ignore' }).status !== 0) {
  console.log('note: no Kamailio here; the SIP server restart run is skipped');
  process.exit(0);
}
const NOTICE = 'A chamada terminou porque a conexão com o servidor de telefonia foi perdida.';

const { check, finish } = checker();
const host = hostInstance({
  binary,
  artifacts,
  name: 'sip-restart',
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors --use-fake-device-for-media-stream`.trim(),
  },
});

/** The customer calls Ana, Ana answers in the call panel; answers the customer's phone and its call. */
async function answeredCall(main, sipServer) {
  const far = new UdpSipPhone({ username: CALLER.user, password: CALLER.password }, sipServer.udpPort, CALLER.name);
  await far.open();
  const call = await far.call('1001', [], WEBRTC_OFFER);
  await waitFor(async () => (await phoneState(main))?.callState === 'ringing', 20000, 'the call ringing');
  await answerInPanel(main);
  const status = await far.finalAnswer(call);
  await waitFor(async () => (await phoneState(main))?.callState === 'connected', 20000, 'the call connected');
  return { far, call, status };
}

let sipServer;
let server;
let running;
let main;
const phones = [];
try {
  // The stand-in keeps the call history from the SIP server's copies of its messages.
  const tracePort = await freePort();
  sipServer = await startSip({ tracePort });
  server = await standInOverTls({ args: ['--quiet', '--sip-server', sipServer.url, '--sip-trace-port', String(tracePort)] });
  const control = async (path, body = {}) => (await server.json(`/__control${path}`, { method: 'POST', body }))?.data;
  running = host.start();
  main = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  // Every peer connection the page makes, to see what becomes of the call's.
  await main.evaluate(() => {
    const Original = window.RTCPeerConnection;
    window.__pcs = [];
    window.RTCPeerConnection = function (...args) {
      const pc = new Original(...args);
      window.__pcs.push(pc);
      return pc;
    };
    window.RTCPeerConnection.prototype = Original.prototype;
  });
  await signIn(main, server.url.replace(/^https:\/\//, ''));
  await waitFor(async () => (await phoneState(main))?.registered === true, 30000, "Ana's phone registered");

  const first = await answeredCall(main, sipServer);
  phones.push(first.far);
  check('the customer is answered', first.status === 200, String(first.status));

  const noticeShown = waitFor(() => evaluateWithin(main, (t) => document.body.innerText.includes(t), NOTICE), 20000, 'the notice').then(
    () => true,
    () => false,
  );
  const downAt = Date.now();
  let backAt = 0;
  const restarted = restartSip(sipServer, 5000, join(artifacts, 'host-sip-restart-kamailio.log')).then(() => (backAt = Date.now()));
  const shown = await noticeShown;
  check('the screen says the call ended because the telephone server was lost', shown === true);
  if (shown) await savePicture(main, join(artifacts, 'host-sip-restart-notice.png'));
  const afterLoss = await main.evaluate(() => ({ pcs: window.__pcs.map((pc) => pc.signalingState) }));
  check("the call's peer connection is closed", afterLoss.pcs.length > 0 && afterLoss.pcs.every((s) => s === 'closed'), JSON.stringify(afterLoss));
  check('the call is over for the agent', (await phoneState(main))?.callState === 'idle', JSON.stringify(await phoneState(main)));

  await restarted;
  const bye = await first.far.acceptRequest(null, 'BYE', 30000).then(
    (m) => m,
    () => null,
  );
  const byeAfterMs = Date.now() - backAt;
  console.log(`figure: the BYE reached the customer ${byeAfterMs} ms after the SIP server was back (down ${backAt - downAt} ms)`);
  check(
    'the customer receives a BYE for the lost call once the server is back',
    bye !== null && bye.includes(first.call.callId),
    bye === null ? `it heard: ${first.far.inbox.map((m) => m.split('\r\n')[0]).join(' | ')}` : '',
  );
  check('the BYE comes within a few seconds of the server being back', bye !== null && byeAfterMs < 20000, `${byeAfterMs} ms`);

  // The history row of the lost call: answered, with the time it lasted until its BYE.
  const history = async () =>
    (await control('/messaging/as', { email: 'ana.souza@demo.quilmo.test', method: 'GET', path: '/api/v1/portal/call-history' }))?.body?.data;
  const row = await waitFor(
    async () => {
      const data = await history();
      const rows = Array.isArray(data) ? data : (data?.entries ?? data?.items ?? []);
      return rows.find((r) => r.call_id === first.call.callId || (r.talk_seconds > 0 && String(r.number ?? r.remote_number ?? '').includes('1003')));
    },
    15000,
    'the call in the history',
  ).catch(() => null);
  console.log(`figure: the lost call's history row: ${JSON.stringify(row)}`);
  check("the lost call's history row shows how long it lasted", (row?.talk_seconds ?? 0) > 0, JSON.stringify(row));

  await waitFor(async () => (await phoneState(main))?.registered === true, 30000, "Ana's phone registered again");
  const second = await answeredCall(main, sipServer);
  phones.push(second.far);
  check('a new call after the restart is answered', second.status === 200, String(second.status));
  await second.far.hangUp(second.call);
  const idle = await waitFor(async () => (await phoneState(main))?.callState === 'idle', 15000, 'the call over').then(
    () => true,
    () => false,
  );
  check('the customer hanging up ends the new call', idle);

  const code = await exitFromPage(running, main);
  main = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the SIP server restart run', false, e.stack ?? e.message);
  if (main) await savePicture(main, join(artifacts, 'host-sip-restart-failed.png')).catch(() => undefined);
} finally {
  if (running && main) await exitFromPage(running, main).catch(() => undefined);
  // The app's own log lines go with the host's output.
  const appLog = join(host.home, 'data', 'com.quilmo.desktop', 'logs', 'quilmo.log');
  await host.stop('host-sip-restart.log', {
    append: () => (existsSync(appLog) ? `\n---- quilmo.log\n${readFileSync(appLog, 'utf8')}` : ''),
  });
  for (const p of phones) p.close();
  await server?.stop(join(artifacts, 'host-sip-restart-server.log'));
  stopSip(sipServer);
}
finish();
