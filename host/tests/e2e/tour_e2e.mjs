// The tour: the real host, signed out and then signed in through its sign-in form as an agent and as a
// supervisor, opens every page of tour_pages.mjs against the stand-in's seeded data (and the SIP server
// of sip/, where Kamailio is installed), and fails on any console error, uncaught exception, unhandled
// rejection or policy violation on the way. It keeps a picture of each page in the artifacts folder.
//
//   node host/tests/e2e/tour_e2e.mjs <host binary> [artifacts dir]
//
// QLM_TOUR_ONLY=/path,/other limits the tour to those pages (while a page is being built).
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
import { TOUR_PAGES } from './tour_pages.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = join(process.argv[3] ?? join(root, 'test-artifacts'), 'tour');
if (!binary) {
  console.error('usage: node host/tests/e2e/tour_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
mkdirSync(artifacts, { recursive: true });
const { check, failures } = checker();

const PASSWORD = 'Quilmo@2024';
const USERS = {
  agent: { email: 'ana.souza@demo.quilmo.test', name: 'Ana Souza' },
  supervisor: { email: 'carlos.pereira@demo.quilmo.test', name: 'Carlos Pereira' },
};
const only = (process.env.QLM_TOUR_ONLY ?? '').split(',').filter(Boolean);
const pages = TOUR_PAGES.filter((p) => !only.length || only.includes(p.path));

// ---- the SIP server (optional: without it the phone stays unregistered, which the pages must bear) ----

async function startSip() {
  if (spawnSync('bash', ['-c', 'command -v kamailio'], { stdio: 'ignore' }).status !== 0) return null;
  const runtime = mkdtempSync(join(tmpdir(), 'qlm-tour-sip-'));
  const ws = await freePort();
  // UDP and the secure WebSocket are not used by the pages; free TCP ports are good enough for both.
  const [sip, wss] = [await freePort(), await freePort()];
  const env = { ...process.env, SIP_RUNTIME_DIR: runtime, SIP_PORT: String(sip), SIP_WS_PORT: String(ws), SIP_WSS_PORT: String(wss) };
  // A group of its own: Kamailio forks, and all of it goes at the end.
  const child = spawn('bash', [join(root, 'sip', 'start.sh')], { env, detached: true, stdio: 'ignore' });
  try {
    await waitFor(() => portOpen(ws), 15000, 'the SIP server');
  } catch (e) {
    console.log(`note: no SIP server for the tour (${e.message})`);
    stopSip({ child, runtime });
    return null;
  }
  return { child, runtime, url: `ws://127.0.0.1:${ws}` };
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

// ---- the page ----

/** Sends the router to `path` the way its own links do (no reload: the session and the hub stay). */
const go = (page, path) =>
  page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate', { state: null }));
  }, path);

const where = (page) => evaluateWithin(page, () => location.pathname + location.search);

/** What went wrong in the page so far: console errors, exceptions and the console's own error entries. */
function problems(page) {
  const logged = (page.logEntries ?? [])
    .filter((e) => e.level === 'error' && e.source !== 'network')
    .map((e) => `${e.source}: ${e.text}${e.url ? ` (${e.url})` : ''}`);
  return [...page.consoleErrors, ...logged];
}

/** Failed loads are listed, not failed: a refused request may be what the page expects (403 of a feature). */
function networkNotes(page) {
  return (page.logEntries ?? []).filter((e) => e.source === 'network').map((e) => `${e.text} ${e.url ?? ''}`.trim());
}

function hostLogText(host) {
  const dir = join(host.home, 'data', 'com.quilmo.desktop', 'logs');
  try {
    return readdirSync(dir)
      .filter((f) => f.endsWith('.log'))
      .map((f) => readFileSync(join(dir, f), 'utf8'))
      .join('');
  } catch {
    return '';
  }
}

/** The UI's own lines for what the tour must never see: policy violations and the error hooks' catches. */
const badLogLines = (text) =>
  text.split('\n').filter((l) => /\] (csp_violation|window_error|unhandled_rejection)\b/.test(l));

const slug = (who, path) => `${who}-${path.split('?')[0].slice(1).replace(/[^a-z0-9]+/gi, '-') || 'home'}`;

async function visit(host, page, who, entry, seen) {
  const name = `${who} ${entry.path}`;
  await go(page, entry.path);
  const signedIn = who !== 'guest';
  const ready = entry.ready ?? (signedIn ? '[data-testid="session-shell"]' : '#root > *');
  const shown = await waitFor(
    () => evaluateWithin(page, (s) => !!document.querySelector(s), ready, 1000),
    15000,
    `${name} to show ${ready}`,
  ).catch(() => false);
  // Lets the page's loads answer and its effects settle before it is judged and pictured.
  await sleep(1500);
  const at = await where(page);
  const wanted = entry.at ?? entry.path.split('?')[0];
  const landed = typeof wanted === 'string' ? at?.split('?')[0] === wanted : wanted.test(at ?? '');
  const file = join(artifacts, `tour-${slug(who, entry.path)}.png`);
  await savePicture(page, file);

  const now = problems(page);
  const fresh = now.slice(seen.problems);
  seen.problems = now.length;
  const log = badLogLines(hostLogText(host));
  const freshLog = log.slice(seen.log);
  seen.log = log.length;
  const notes = networkNotes(page);
  for (const n of notes.slice(seen.network)) console.log(`     note: ${name}: ${n}`);
  seen.network = notes.length;

  check(`${name}: shows`, shown === true && landed, `at ${at}`);
  check(`${name}: no console error, exception or policy violation`, fresh.length === 0 && freshLog.length === 0, [...fresh, ...freshLog].join(' | '));
}

async function signIn(page, who, serverField) {
  const { email } = USERS[who];
  await go(page, '/login');
  await waitFor(
    () => evaluateWithin(page, () => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]')),
    20000,
    'the sign-in form',
  );
  await typeInto(page, 'input[aria-label="Email"]', email);
  await typeInto(page, 'input[aria-label="Senha"]', PASSWORD);
  await typeInto(page, 'input[aria-label="Servidor"]', serverField);
  await page.evaluate(() => document.querySelector('[data-page="login"] button[type="submit"]').click());
  await waitFor(
    () =>
      evaluateWithin(page, () => {
        const s = window.__qlmSession.store.getState();
        return !!s.accessToken && !!document.querySelector('[data-testid="session-shell"]');
      }),
    30000,
    `${who}'s signed-in shell`,
  );
}

async function signOut(page, who) {
  const { name } = USERS[who];
  await waitFor(
    () =>
      evaluateWithin(
        page,
        (n) => {
          const menu = [...document.querySelectorAll('button[aria-haspopup="menu"]')].find((b) => (b.title ?? '').includes(n));
          menu?.click();
          const item = [...document.querySelectorAll('[role="menu"] *')].find(
            (e) => e.textContent.trim() === 'Sair da conta' && e.closest('button, [role="menuitem"]'),
          );
          item?.closest('button, [role="menuitem"]').click();
          return !!item;
        },
        name,
      ),
    15000,
    `${who}'s sign-out item`,
  );
  await waitFor(async () => (await where(page))?.startsWith('/login'), 15000, 'the sign-in page after the sign-out');
}

// ---- the run ----

const host = hostInstance({
  binary,
  artifacts,
  name: 'tour',
  env: { QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim() },
});
let sipServer;
let server;
let running;
let page;
try {
  sipServer = await startSip();
  server = await standInOverTls({ args: ['--quiet', ...(sipServer ? ['--sip-server', sipServer.url] : [])] });
  const serverField = server.url.replace(/^https:\/\//, '');
  running = host.start();
  page = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  page.logEntries = [];
  page.ws.on('message', (data) => {
    const msg = JSON.parse(String(data));
    if (msg.method === 'Log.entryAdded') page.logEntries.push(msg.params.entry);
  });
  await page.send('Log.enable');
  // Nothing at start may leave the machine: a contact centre's closed network would make the start wait on it.
  const startLoads = await page.evaluate(() => [
    location.href,
    ...performance.getEntriesByType('resource').map((e) => e.name),
  ]);
  // The configured servers: the contact-centre server and the single sign-on hub the build names (a build
  // without one names an address that never resolves).
  const ssoHub = process.env.VITE_QLM_SSO_HUB || 'https://sso.tolm.invalid';
  const outside = startLoads.filter((u) => !u.startsWith('app://') && !u.startsWith(server.url) && !u.startsWith(ssoHub));
  check('at start the page loads only from the app and the configured server', outside.length === 0, JSON.stringify(outside));
  const seen = { problems: 0, log: 0, network: 0 };
  for (const who of ['guest', 'agent', 'supervisor']) {
    const mine = pages.filter((p) => p.as.includes(who));
    if (!mine.length) continue;
    if (who !== 'guest') await signIn(page, who, serverField);
    for (const entry of mine) await visit(host, page, who, entry, seen);
    if (who !== 'guest') await signOut(page, who);
  }
  const code = await exitFromPage(running, page);
  page = null;
  running = null;
  check('the host ends with 0 after the tour', code === 0, String(code));
} catch (e) {
  check('the tour', false, e.stack ?? e.message);
  if (page) await savePicture(page, join(artifacts, 'tour-failed.png'));
} finally {
  if (running && page) await exitFromPage(running, page);
  const logText = hostLogText(host);
  await host.stop('tour-e2e-host.log', { append: () => `\n--- log file ---\n${logText}` });
  await server?.stop(join(artifacts, 'tour-e2e-server.log'));
  stopSip(sipServer);
}
console.log(failures() ? `${failures()} check(s) failed` : `tour: ${pages.length} page(s), all checks passed`);
writeFileSync(join(artifacts, 'tour-result.txt'), failures() ? 'failed\n' : 'passed\n');
process.exit(failures() ? 1 : 0);
