// Shared pieces of the host runs that place a real call to the signed-in host: the SIP server of sip/, a
// plain SIP phone in Debian's Chromium that calls Ana's line, the sign-in through the form, the phone's state
// and a real mouse click.
import { spawn } from 'node:child_process';
import { mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { evaluateWithin, freePort, portOpen, press, sleep, typeInto, waitFor, whenPressable } from './host_e2e.mjs';

const root = join(import.meta.dirname, '..', '..');
export const CHROMIUM = '/usr/bin/chromium';
export const ANA = { email: 'ana.souza@demo.quilmo.test', password: 'Quilmo@2024' };
export const CALLER = { user: '1003', password: 'sip-1003-Pw8z', name: 'Beatriz Lima' };

/** Kamailio on free ports; with `tracePort`, a copy of every SIP message goes there (the stand-in's call history). */
export async function startSip({ tracePort = null } = {}) {
  const runtime = mkdtempSync(join(tmpdir(), 'qlm-call-sip-'));
  const [ws, sip, wss] = [await freePort(), await freePort(), await freePort()];
  const env = { ...process.env, SIP_RUNTIME_DIR: runtime, SIP_PORT: String(sip), SIP_WS_PORT: String(ws), SIP_WSS_PORT: String(wss) };
  if (tracePort) env.SIP_TRACE_PORT = String(tracePort);
  // A group of its own: Kamailio forks, and all of it goes at the end.
  const child = spawn('bash', [join(root, 'sip', 'start.sh')], { env, detached: true, stdio: 'ignore' });
  await waitFor(() => portOpen(ws), 20000, 'the SIP server');
  return { child, runtime, env, port: ws, udpPort: sip, url: `ws://127.0.0.1:${ws}` };
}

/** Stops the SIP server and starts it again on the same ports after `downMs`, as a restart of the server does. */
export async function restartSip(sipServer, downMs, logFile = null) {
  const gone = new Promise((resolve) => sipServer.child.once('exit', resolve));
  process.kill(-sipServer.child.pid, 'SIGKILL');
  await gone;
  await waitFor(async () => !(await portOpen(sipServer.port)), 10000, 'the SIP server down');
  await sleep(downMs);
  const stdio = logFile ? ['ignore', 'ignore', openSync(logFile, 'w')] : 'ignore';
  sipServer.child = spawn('bash', [join(root, 'sip', 'start.sh')], { env: sipServer.env, detached: true, stdio });
  await waitFor(() => portOpen(sipServer.port), 20000, 'the SIP server back');
}

export function stopSip(sipServer) {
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

/** The caller's phone; `args` are more flags for its browser. */
export async function openCaller(sipUrl, { args = [] } = {}) {
  const webRequire = createRequire(join(root, 'web', 'package.json'));
  const { chromium } = webRequire('@playwright/test');
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', ...args],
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

export const call = (caller) =>
  caller.page.evaluate(() => {
    const session = window.__ua.call('sip:1001@127.0.0.1', { mediaConstraints: { audio: true, video: false } });
    window.__call = session;
    session.on('confirmed', () => (window.__confirmed = true));
    session.on('ended', () => (window.__ended = true));
    session.on('failed', (e) => (window.__failed = e.cause));
  });

export async function signIn(page, serverField) {
  await waitFor(
    () => evaluateWithin(page, () => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]')),
    30000,
    'the sign-in form',
  );
  await typeInto(page, 'input[aria-label="Email"]', ANA.email);
  await typeInto(page, 'input[aria-label="Senha"]', ANA.password);
  await typeInto(page, 'input[aria-label="Servidor"]', serverField);
  await press(
    page,
    { selector: '[data-page="login"] button[type="submit"]' },
    () => evaluateWithin(page, () => !!document.querySelector('[data-testid="session-shell"]')),
    "Ana's signed-in shell",
    30000,
  );
}

export const phoneState = (page) =>
  evaluateWithin(page, () => {
    const s = window.__qlmPhone?.store.getState();
    return s ? { registered: s.registered, callState: s.callState, remoteNumber: s.remoteNumber } : null;
  });

/** Presses "Atender" of the ringing call in the page's call panel. */
export const answerInPanel = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Atender' && !b.closest('[aria-label="Na fila"]')).click(),
  );

/** A real mouse click on the centre of the element `selector` of `page`, once it can take it. */
export async function click(page, selector) {
  const box = await whenPressable(page, { selector }, `${selector} to take a click`);
  const mouse = (type) => page.send('Input.dispatchMouseEvent', { type, ...box, button: 'left', clickCount: 1 });
  await mouse('mousePressed');
  // The release closes the toast, whose page then may never answer it.
  await Promise.race([mouse('mouseReleased').catch(() => undefined), sleep(2000)]);
}

