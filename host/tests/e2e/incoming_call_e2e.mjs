// A real incoming call to the signed-in host while its main window is minimised: the call toast opens, and
// its "Atender" answers the call in the main window. The caller is a plain SIP phone in Debian's Chromium
// on the SIP server of sip/. Needs Xvfb, the built host binary, Kamailio and /usr/bin/chromium; without
// Kamailio or Chromium the run says so and passes.
//
//   node host/tests/e2e/incoming_call_e2e.mjs <host binary> [artifacts dir]
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  anyPage,
  checker,
  evaluateWithin,
  exitFromPage,
  freePort,
  hostInstance,
  portOpen,
  savePicture,
  sleep,
  typeInto,
  waitFor,
} from '../../../scripts/lib/host_e2e.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/incoming_call_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const CHROMIUM = '/usr/bin/chromium';
const have = (cmd) => spawnSync('bash', ['-c', `command -v ${cmd}`], { stdio: 'ignore' }).status === 0;
if (!have('kamailio') || !existsSync(CHROMIUM)) {
  console.log('note: no Kamailio or Chromium here; the incoming-call run is skipped');
  process.exit(0);
}

const ANA = { email: 'ana.souza@demo.quilmo.test', password: 'Quilmo@2024' };
const CALLER = { user: '1003', password: 'sip-1003-Pw8z', name: 'Beatriz Lima' };
const { check, finish } = checker();

async function startSip() {
  const runtime = mkdtempSync(join(tmpdir(), 'qlm-call-sip-'));
  const [ws, sip, wss] = [await freePort(), await freePort(), await freePort()];
  const env = { ...process.env, SIP_RUNTIME_DIR: runtime, SIP_PORT: String(sip), SIP_WS_PORT: String(ws), SIP_WSS_PORT: String(wss) };
  // A group of its own: Kamailio forks, and all of it goes at the end.
  const child = spawn('bash', [join(root, 'sip', 'start.sh')], { env, detached: true, stdio: 'ignore' });
  await waitFor(() => portOpen(ws), 20000, 'the SIP server');
  return { child, runtime, port: ws, url: `ws://127.0.0.1:${ws}` };
}

function stopSip(sipServer) {
  if (!sipServer) return;
  try {
    process.kill(-sipServer.child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
  rmSync(sipServer.runtime, { recursive: true, force: true });
}

/** The SIP library as one script for a blank page, built with the web build's own tool. */
async function sipLibraryScript() {
  const webRequire = createRequire(join(root, 'web', 'package.json'));
  const { build } = await import(webRequire.resolve('vite'));
  const outDir = mkdtempSync(join(tmpdir(), 'qlm-call-lib-'));
  await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: { entry: webRequire.resolve('jssip'), name: 'JsSIP', formats: ['iife'], fileName: () => 'jssip.js' },
    },
  });
  const text = readFileSync(join(outDir, 'jssip.js'), 'utf8');
  rmSync(outDir, { recursive: true, force: true });
  return text;
}

/** A loopback page for the caller: a secure context, so the fake microphone may be opened. */
function blankPageServer() {
  return new Promise((resolve) => {
    const server = createServer((_req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><html><body><audio id="far" autoplay></audio></body></html>');
    }).listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

async function openCaller(sipUrl) {
  const webRequire = createRequire(join(root, 'web', 'package.json'));
  const { chromium } = webRequire('@playwright/test');
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
  });
  const blank = await blankPageServer();
  const page = await browser.newPage();
  await page.goto(blank.url);
  await page.addScriptTag({ content: await sipLibraryScript() });
  await page.evaluate(
    ({ caller, sipUrl }) => {
      const ua = new window.JsSIP.UA({
        sockets: [new window.JsSIP.WebSocketInterface(sipUrl)],
        uri: `sip:${caller.user}@127.0.0.1`,
        password: caller.password,
        display_name: caller.name,
        register: true,
        session_timers: false,
      });
      window.__ua = ua;
      ua.start();
    },
    { caller: CALLER, sipUrl },
  );
  await waitFor(() => page.evaluate(() => window.__ua.isRegistered()), 20000, 'the caller registered');
  return { browser, page, blank };
}

const call = (caller) =>
  caller.page.evaluate(() => {
    const session = window.__ua.call('sip:1001@127.0.0.1', { mediaConstraints: { audio: true, video: false } });
    window.__call = session;
    session.on('confirmed', () => (window.__confirmed = true));
    session.on('ended', () => (window.__ended = true));
    session.on('failed', (e) => (window.__failed = e.cause));
  });

async function signIn(page, serverField) {
  await waitFor(
    () => evaluateWithin(page, () => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]')),
    30000,
    'the sign-in form',
  );
  await typeInto(page, 'input[aria-label="Email"]', ANA.email);
  await typeInto(page, 'input[aria-label="Senha"]', ANA.password);
  await typeInto(page, 'input[aria-label="Servidor"]', serverField);
  await page.evaluate(() => document.querySelector('[data-page="login"] button[type="submit"]').click());
  await waitFor(
    () => evaluateWithin(page, () => !!document.querySelector('[data-testid="session-shell"]')),
    30000,
    "Ana's signed-in shell",
  );
}

const phoneState = (page) =>
  evaluateWithin(page, () => {
    const s = window.__qlmPhone?.store.getState();
    return s ? { registered: s.registered, callState: s.callState, remoteNumber: s.remoteNumber } : null;
  });

/** A real mouse click on the centre of the element `selector` of `page`. */
async function click(page, selector) {
  const box = await page.evaluate((s) => {
    const r = document.querySelector(s)?.getBoundingClientRect();
    return r ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null;
  }, selector);
  if (!box) throw new Error(`nothing to click at ${selector}`);
  const mouse = (type) => page.send('Input.dispatchMouseEvent', { type, ...box, button: 'left', clickCount: 1 });
  await mouse('mousePressed');
  // The release closes the toast, whose page then may never answer it.
  await Promise.race([mouse('mouseReleased').catch(() => undefined), sleep(2000)]);
}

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
