// Ten minutes of an agent's shift with the host's clock 7 minutes ahead of the server's (libfaketime, for
// the host and its engine processes) and tokens that live 60 s: an offer's countdown shows the server's
// time left and the offer is accepted; a waiting customer's time is the server's; the token is refreshed
// once per life (about every 45 s), with one hub connection per token, no message lost and no sign-out.
// Needs Xvfb, the built host binary and Debian's libfaketime; without libfaketime the run says so and passes.
//
//   node host/tests/e2e/clock_ahead_e2e.mjs <host binary> [artifacts dir]
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, evaluateWithin, exitFromPage, hostInstance, savePicture, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { signIn } from '../../../scripts/lib/host_call.mjs';
import { go } from '../../../scripts/lib/signed_in_host.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/clock_ahead_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const FAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';
if (!existsSync(FAKETIME)) {
  console.log('note: no libfaketime here; the clock-ahead run is skipped');
  process.exit(0);
}
const AHEAD_S = 7 * 60;
const SHIFT_MS = 10 * 60_000;
const TOKEN_S = 60;

const { check, finish } = checker();
const host = hostInstance({
  binary,
  artifacts,
  name: 'clock-ahead',
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim(),
    LD_PRELOAD: FAKETIME,
    FAKETIME: `+${AHEAD_S}s`,
    FAKETIME_DONT_FAKE_MONOTONIC: '1',
  },
});
const appLog = join(host.home, 'data', 'com.quilmo.desktop', 'logs', 'quilmo.log');
const logLines = (event) => (existsSync(appLog) ? readFileSync(appLog, 'utf8').split('\n').filter((l) => l.includes(event)) : []);
const text = (page, selector) => evaluateWithin(page, (s) => document.querySelector(s)?.textContent ?? null, selector);
const seconds = (hms) => (hms ? hms.split(':').reduce((a, b) => a * 60 + Number(b), 0) : NaN);

let server;
let running;
let main;
try {
  server = await standInOverTls({ args: ['--quiet'] });
  const control = async (path, body = {}) => (await server.json(`/__control${path}`, { method: 'POST', body }))?.data;
  const requests = async (path) => (await server.json(`/__control/requests?path=${encodeURIComponent(path)}`))?.data ?? [];
  await control('/config', { access_ttl_s: TOKEN_S });
  await control('/messaging/features', { offer_timeout_s: 120 });
  running = host.start();
  main = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  const ahead = Math.round(((await main.evaluate(() => Date.now())) - Date.now()) / 1000);
  check('the host runs 7 minutes ahead', Math.abs(ahead - AHEAD_S) <= 5, `${ahead} s`);
  await signIn(main, server.url.replace(/^https:\/\//, ''));
  const signedInAt = Date.now();

  // A customer waits in the queue; 25 s later the waiting list says so.
  await control('/messaging/customer', { phone: '5511988880031', name: 'Rita Moraes', text: 'Olá, alguém pode me atender?' });
  await go(main, '/social');
  await sleep(25_000);
  const waited = await waitFor(
    () =>
      evaluateWithin(
        main,
        () =>
          [...[...document.querySelectorAll('[data-waiting-session]')].find((e) => e.textContent.includes('Rita Moraes'))?.querySelectorAll('div') ?? []].find((d) =>
            d.textContent.startsWith('Aguardando há'),
          )?.textContent ?? null,
      ),
    20000,
    'the waiting list',
  ).catch(() => null);
  const waitedS = seconds(/(\d\d:\d\d:\d\d)/.exec(waited ?? '')?.[1]);
  check('a customer who waited about 25 s shows about 25 s', waitedS >= 20 && waitedS <= 60, String(waited));
  await savePicture(main, join(artifacts, 'host-clock-ahead-waiting.png'));

  // An offer with 120 s left counts down from the server's time and can be accepted.
  const offered = await control('/messaging/customer', { phone: '5511988880032', name: 'Renata Alves', text: 'Preciso de ajuda', offer_to: 'all' });
  const card = '[role="alertdialog"][aria-label="Oferta de Renata Alves"]';
  await waitFor(() => evaluateWithin(main, (s) => !!document.querySelector(s), card), 15000, 'the offer card');
  await sleep(2000);
  const left = seconds(await text(main, `${card} [title="Tempo para aceitar"]`));
  check('the offer shows the time the server gives (about 2 minutes)', left >= 100 && left <= 120, `${left} s`);
  await savePicture(main, join(artifacts, 'host-clock-ahead-offer.png'));
  await main.evaluate((s) => [...document.querySelector(s).querySelectorAll('button')].find((b) => b.textContent.includes('Aceitar')).click(), card);
  const status = async () =>
    (await server.json('/__control/messaging/state', { method: 'GET' }))?.data?.sessions?.find((x) => x.id === offered.session_id)?.status;
  const accepted = await waitFor(async () => !['offered', 'waiting', undefined].includes(await status()), 15000, 'the offer accepted').then(
    () => true,
    () => false,
  );
  check('the offer is accepted', accepted, String(await status()));

  // The rest of the shift: a colleague writes now and then; the tokens come and go.
  const sent = [];
  const list = (await control('/messaging/as', { email: 'ana.souza@demo.quilmo.test', method: 'GET', path: '/api/v1/portal/chat/conversations' })).body.data;
  const direct = list.find((c) => c.name === 'Carlos Pereira');
  let n = 0;
  while (Date.now() - signedInAt < SHIFT_MS) {
    n += 1;
    const body = `Mensagem ${n} do turno`;
    await control('/messaging/as', { email: 'carlos.pereira@demo.quilmo.test', method: 'POST', path: `/api/v1/portal/chat/conversations/${direct.id}/messages`, body: { content: body } });
    sent.push(body);
    await sleep(60_000);
  }
  const shiftS = (Date.now() - signedInAt) / 1000;
  const refreshes = await requests('/api/v1/auth/refresh');
  const connections = logLines('coordination_connected').length;
  const unauthorized = (await requests('')).filter((r) => r.status === 401 && r.path.startsWith('/api/'));
  console.log(`figure: ${refreshes.length} refreshes and ${connections} hub connections in ${Math.round(shiftS)} s of 60-s tokens, clock ${ahead} s ahead`);
  const expected = shiftS / 45;
  check('about one refresh every 45 s', refreshes.length >= expected - 2 && refreshes.length <= expected + 2, `${refreshes.length} in ${Math.round(shiftS)} s`);
  check('one hub connection per token', connections >= refreshes.length && connections <= refreshes.length + 2, `${connections} connections`);
  check('no call answered 401', unauthorized.length === 0, unauthorized.map((r) => r.path).join(', '));
  const signedIn = await evaluateWithin(main, () => !!window.__qlmSession.store.getState().accessToken && !!document.querySelector('[data-testid="session-shell"]'));
  check('the agent is still signed in', signedIn === true);

  await go(main, `/chat?open=${direct.id}`);
  await sleep(3000);
  // In the thread itself: the list's preview repeats the newest one.
  const shown = await main.evaluate(() => [...document.querySelectorAll('[data-msg-id]')].map((m) => m.textContent));
  const counts = sent.map((b) => shown.filter((t) => t.includes(b)).length);
  check("every colleague's message is there once", counts.every((c) => c === 1), JSON.stringify(counts));
  await savePicture(main, join(artifacts, 'host-clock-ahead-end.png'));

  const code = await exitFromPage(running, main);
  main = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the clock-ahead run', false, e.stack ?? e.message);
  if (main) await savePicture(main, join(artifacts, 'host-clock-ahead-failed.png')).catch(() => undefined);
} finally {
  if (running && main) await exitFromPage(running, main).catch(() => undefined);
  await host.stop('host-clock-ahead.log', {
    append: () => (existsSync(appLog) ? `\n---- quilmo.log\n${readFileSync(appLog, 'utf8')}` : ''),
  });
  await server?.stop(join(artifacts, 'host-clock-ahead-server.log'));
}
finish();
