// A real incoming call to the signed-in host while its main window is minimised: the call toast opens, and
// its "Atender" answers the call in the main window. The caller is a plain SIP phone in Debian's Chromium
// on the SIP server of sip/. Needs Xvfb, the built host binary, Kamailio and /usr/bin/chromium; without
// Kamailio or Chromium the run says so and passes.
//
//   node host/tests/e2e/incoming_call_e2e.mjs <host binary> [artifacts dir]
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, exitFromPage, hostInstance, savePicture, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { CHROMIUM, call, click, openCaller, phoneState, signIn, startSip, stopSip } from '../../../scripts/lib/host_call.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/incoming_call_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const have = (cmd) => spawnSync('bash', ['-c', `command -v ${cmd}`], { stdio: 'ignore' }).status === 0;
if (!have('kamailio') || !existsSync(CHROMIUM)) {
  console.log('note: no Kamailio or Chromium here; the incoming-call run is skipped');
  process.exit(0);
}

const { check, finish } = checker();

const host = hostInstance({
  binary,
  artifacts,
  name: 'incoming-call',
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors --use-fake-device-for-media-stream`.trim(),
  },
});
let sipServer;
let server;
let caller;
let running;
let main;
try {
  sipServer = await startSip();
  server = await standInOverTls({ args: ['--quiet', '--sip-server', sipServer.url] });
  running = host.start();
  main = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await signIn(main, server.url.replace(/^https:\/\//, ''));
  await waitFor(async () => (await phoneState(main))?.registered === true, 30000, "Ana's phone registered");
  caller = await openCaller(sipServer.url);

  await main.plugin('window', 'minimize', { label: 'main' });
  await waitFor(async () => (await main.plugin('window', 'is_minimized', { label: 'main' })).value === true, 10000, 'a minimised main window');
  await call(caller);

  const toast = await host.attach('toast-call', (url) => url.pathname === '/toast' && url.searchParams.get('type') === 'call', {
    until: () => !!document.querySelector('[data-testid="toast-window"] button[title="Atender"]'),
  });
  await waitFor(async () => (await phoneState(main))?.callState === 'ringing', 15000, 'the call ringing in the main window');
  const toastText = await toast.evaluate(() => document.querySelector('[data-testid="toast-window"]').textContent);
  check('the call toast names the call and the caller', /Chamada Recebida/.test(toastText) && /Beatriz Lima/.test(toastText), toastText);
  await savePicture(toast, join(artifacts, 'host-incoming-call-toast.png'));

  await click(toast, '[data-testid="toast-window"] button[title="Atender"]');
  const answered = await waitFor(async () => (await phoneState(main))?.callState === 'connected', 20000, 'the call answered').catch(() => false);
  check('"Atender" in the toast answers the call in the main window', answered === true, JSON.stringify(await phoneState(main)));
  const confirmed = await waitFor(() => caller.page.evaluate(() => window.__confirmed === true), 20000, 'the caller connected').catch(() => false);
  check('the caller is connected to Ana', confirmed === true, String(await caller.page.evaluate(() => window.__failed ?? '')));
  // The answer went with the host candidates in before the engine's gathering ended: the media path is made
  // from them.
  const iceState = () => caller.page.evaluate(() => window.__call?.connection?.iceConnectionState ?? null);
  const media = await waitFor(async () => ['connected', 'completed'].includes(await iceState()), 20000, 'the media path').catch(() => false);
  check("the caller's media reaches Ana's candidates", media === true, String(await iceState()));
  const shown = await waitFor(async () => (await main.plugin('window', 'is_minimized', { label: 'main' })).value === false, 10000, 'the main window back').catch(() => false);
  check('answering brings the main window back', shown === true);
  await savePicture(main, join(artifacts, 'host-incoming-call-answered.png'));

  await caller.page.evaluate(() => window.__call.terminate());
  const idle = await waitFor(async () => (await phoneState(main))?.callState === 'idle', 15000, 'the call over').catch(() => false);
  check('the caller hanging up ends the call in the host', idle === true);

  const code = await exitFromPage(running, main);
  main = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the incoming-call run', false, e.stack ?? e.message);
  if (main) await savePicture(main, join(artifacts, 'host-incoming-call-failed.png')).catch(() => undefined);
} finally {
  if (running && main) await exitFromPage(running, main).catch(() => undefined);
  await host.stop('host-incoming-call.log');
  await caller?.browser.close().catch(() => undefined);
  caller?.blank.server.close();
  await server?.stop(join(artifacts, 'host-incoming-call-server.log'));
  stopSip(sipServer);
}
finish();
