// The host and its engine processes stopped (SIGSTOP) for 3 minutes, as a closed lid stops them, while a
// call rings out at the SIP server (which answers its caller 408) and a customer's offer lapses; then
// resumed (SIGCONT): neither rings, no call toast, no offer toast or card; a real call placed 10 s after
// waking rings and is answered. The caller is a plain SIP phone in Debian's Chromium. Needs Xvfb, the
// built host binary, Kamailio and /usr/bin/chromium; without Kamailio or Chromium the run says so and passes.
//
//   node host/tests/e2e/wake_e2e.mjs <host binary> [artifacts dir]
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, evaluateWithin, exitFromPage, hostInstance, savePicture, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { CHROMIUM, answerInPanel, call, openCaller, phoneState, signIn, startSip, stopSip } from '../../../scripts/lib/host_call.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';
import { processTree } from '../../../scripts/lib/tree_pss.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/wake_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const have = (cmd) => spawnSync('bash', ['-c', `command -v ${cmd}`], { stdio: 'ignore' }).status === 0;
if (!have('kamailio') || !existsSync(CHROMIUM)) {
  console.log('note: no Kamailio or Chromium here; the wake run is skipped');
  process.exit(0);
}
const STOPPED_MS = 180_000;

const { check, finish } = checker();
const host = hostInstance({
  binary,
  artifacts,
  name: 'wake',
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors --use-fake-device-for-media-stream`.trim(),
  },
});

const signal = (pids, name) => {
  for (const pid of pids) {
    try {
      process.kill(pid, name);
    } catch {
      // gone meanwhile
    }
  }
};

let sipServer;
let server;
let caller;
let running;
let main;
let stopped = [];
try {
  sipServer = await startSip();
  server = await standInOverTls({ args: ['--quiet', '--sip-server', sipServer.url] });
  const control = async (path, body = {}) => (await server.json(`/__control${path}`, { method: 'POST', body }))?.data;
  running = host.start();
  main = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await signIn(main, server.url.replace(/^https:\/\//, ''));
  await waitFor(async () => (await phoneState(main))?.registered === true, 30000, "Ana's phone registered");
  caller = await openCaller(sipServer.url);
  await control('/messaging/features', { offer_timeout_s: 20 });

  stopped = processTree(running.child.pid);
  signal(stopped, 'SIGSTOP');
  const stoppedAt = Date.now();
  console.log(`note: ${stopped.length} processes of the host stopped`);

  await call(caller);
  const rangOut = await waitFor(() => caller.page.evaluate(() => window.__failed ?? null), 90000, 'the call to ring out').catch(() => null);
  check('the SIP server gives the call up while the host is stopped', rangOut !== null, String(rangOut));
  await control('/messaging/customer', { phone: '5511988880077', name: 'Renata Alves', text: 'Preciso de ajuda com meu pedido', offer_to: 'all' });
  await sleep(Math.max(0, STOPPED_MS - (Date.now() - stoppedAt)));

  signal(stopped, 'SIGCONT');
  const wokeAt = Date.now();
  stopped = [];
  // Whatever waited in the host's sockets comes in now: for 10 s nothing may ring, toast or show.
  const seen = { ringing: false, toasts: new Set(), card: false };
  while (Date.now() - wokeAt < 10_000) {
    const state = await phoneState(main).catch(() => null);
    if (state?.callState && state.callState !== 'idle') seen.ringing = state.callState;
    // The toasts' pages carry what they show in their address.
    const pages = await fetch(`http://127.0.0.1:${host.port}/json/list`).then((r) => r.json()).catch(() => []);
    for (const p of pages) if (p.url.includes('/toast')) seen.toasts.add(p.url);
    if (await evaluateWithin(main, () => !!document.querySelector('[role="alertdialog"][aria-label^="Oferta de"]')).catch(() => false)) seen.card = true;
    await sleep(250);
  }
  check('the stale call does not ring after waking', seen.ringing === false, String(seen.ringing));
  // The customer's message that came in meanwhile raises its toast ("… — Mensagem") as any message does;
  // neither the call nor the offer (titled with the customer and the queue) may.
  const toasts = [...seen.toasts].map((u) => Object.fromEntries(new URL(u).searchParams));
  const offerToast = (t) => (t.title ?? '').startsWith('Renata Alves — ') && !(t.title ?? '').endsWith(' — Mensagem');
  const offending = toasts.filter((t) => t.type === 'call' || offerToast(t));
  console.log(`note: toasts after waking: ${JSON.stringify(toasts.map((t) => t.title))}`);
  check('no call toast and no offer toast open', offending.length === 0, JSON.stringify(toasts));
  check('the lapsed offer shows no card', seen.card === false);
  await savePicture(main, join(artifacts, 'host-wake-after.png'));

  await caller.page.evaluate(() => {
    window.__failed = undefined;
    window.__confirmed = undefined;
  });
  await call(caller);
  const rang = await waitFor(async () => (await phoneState(main))?.callState === 'ringing', 20000, 'the real call ringing').then(
    () => true,
    () => false,
  );
  check('a real call 10 s after waking rings', rang, JSON.stringify(await phoneState(main)));
  if (rang) {
    await answerInPanel(main);
    const confirmed = await waitFor(() => caller.page.evaluate(() => window.__confirmed === true), 20000, 'the caller connected').then(
      () => true,
      () => false,
    );
    check('and is answered', confirmed, String(await caller.page.evaluate(() => window.__failed ?? '')));
    await caller.page.evaluate(() => window.__call.terminate());
    await waitFor(async () => (await phoneState(main))?.callState === 'idle', 15000, 'the call over').catch(() => undefined);
  }

  const code = await exitFromPage(running, main);
  main = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the wake run', false, e.stack ?? e.message);
  if (main) await savePicture(main, join(artifacts, 'host-wake-failed.png')).catch(() => undefined);
} finally {
  signal(stopped, 'SIGCONT');
  if (running && main) await exitFromPage(running, main).catch(() => undefined);
  // The app's own log lines go with the host's output.
  const appLog = join(host.home, 'data', 'com.quilmo.desktop', 'logs', 'quilmo.log');
  await host.stop('host-wake.log', {
    append: () => (existsSync(appLog) ? `\n---- quilmo.log\n${readFileSync(appLog, 'utf8')}` : ''),
  });
  await caller?.browser.close().catch(() => undefined);
  caller?.blank.server.close();
  await server?.stop(join(artifacts, 'host-wake-server.log'));
  stopSip(sipServer);
}
finish();
