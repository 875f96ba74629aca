// The tour: the real host, signed out and then signed in through its sign-in form as an agent and as a
// supervisor, opens every page of tour_pages.mjs against the stand-in's seeded data (and the SIP server
// of sip/, where Kamailio is installed), and fails on any console error, uncaught exception, unhandled
// rejection or policy violation on the way, and on any error line in the host's log. It keeps a picture
// of each page in the artifacts folder. As the agent it also does what only the host can get wrong: picks
// an emoji (the picker's list is a file of the app's own scheme), follows a knowledge answer's source
// (window.open, to the system's browser: a recording xdg-open stands in for it), and opens a save dialog
// (Qt's own texts, in Portuguese).
//
//   node host/tests/e2e/tour_e2e.mjs <host binary> [artifacts dir]
//
// QLM_TOUR_ONLY=/path,/other limits the tour to those pages (while a page is being built).
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
  press,
  savePicture,
  sleep,
  typeInto,
  waitFor,
  whenPressable,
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

/**
 * What the tour must never see in the host's log: any error line (nothing in the tour fails on purpose),
 * policy violations and the error hooks' catches.
 */
const badLogLines = (text) =>
  text
    .split('\n')
    .filter((l) => /^\[[^\]]+\] \[ERROR\] |\] (csp_violation|window_error|unhandled_rejection)\b/.test(l));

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

/**
 * A real mouse click on the centre of the first element `selector` matches (whose text is `text`, if given),
 * once it can take it.
 */
async function click(page, selector, text) {
  const box = await whenPressable(page, { selector, text, exact: true }, `${selector}${text ? ` "${text}"` : ''} to take a click`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, ...box, button: 'left', clickCount: 1 });
}

const shows = (page, selector, what, ms = 15000) =>
  waitFor(() => evaluateWithin(page, (s) => !!document.querySelector(s), selector, 1000), ms, what);

const hostCall = (page, command, args = {}) =>
  page.evaluate(([c, a]) => window.__qlmHost.invoke(c, a), [command, args]);

/** The emoji picker: its list is a file of the app's own scheme; its texts are Portuguese; the pick goes into the message. */
async function pickAnEmoji(page) {
  await go(page, '/chat');
  await shows(page, '[data-conversation-id]', 'the conversations');
  await click(page, '[data-conversation-id]');
  await shows(page, 'button[aria-label="Emoji"]', "the composer's emoji button");
  await click(page, 'button[aria-label="Emoji"]');
  const list = await waitFor(
    () =>
      evaluateWithin(page, () => {
        const picker = document.querySelector('.EmojiPickerReact');
        const text = picker?.textContent ?? '';
        if (/Não foi possível carregar os emojis|Could not load emojis/.test(text)) return { failed: text.slice(0, 200) };
        // The package's own list is built empty: any emoji shown came from the file.
        return picker?.querySelector('[role="gridcell"]') ? { ok: true } : null;
      }),
    20000,
    'the emoji list',
  ).catch((e) => ({ failed: e.message }));
  check('the emoji picker loads its list in the host', list.ok === true, list.failed ?? '');
  await typeInto(page, '.EmojiPickerReact input', 'coração vermelho');
  const heart = '.EmojiPickerReact [aria-label="coração vermelho"]';
  await shows(page, heart, 'the emoji found by its Portuguese name').catch(() => null);
  await savePicture(page, join(artifacts, 'tour-agent-emoji-picker.png'));
  const search = await page.evaluate(() => {
    const input = document.querySelector('.EmojiPickerReact input');
    return { placeholder: input?.placeholder, label: input?.getAttribute('aria-label') };
  });
  check(
    '… in Portuguese',
    search.placeholder === 'Buscar...' && search.label === 'Digite para buscar um emoji',
    JSON.stringify(search),
  );
  await click(page, heart);
  const message = await waitFor(
    () => evaluateWithin(page, () => document.querySelector('textarea[aria-label="Mensagem"]')?.value || null),
    5000,
    'the message',
  ).catch(() => null);
  check('… and the emoji picked goes into the message', message === '❤️', JSON.stringify(message));
}

/** A knowledge answer's source: window.open in the page, the system's browser outside. */
async function followASource(page, opened) {
  await go(page, '/knowledge');
  const box = 'textarea[aria-label="Pergunta à base de conhecimento"]';
  await shows(page, box, 'the knowledge question box');
  await page.evaluate((s) => {
    const input = document.querySelector(s);
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(input, 'Qual o prazo de entrega?');
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, box);
  await click(page, 'button[aria-label="Enviar (Enter)"]');
  await shows(page, '[data-kb-answer="found"]', 'the knowledge answer', 20000);
  await click(page, '[data-kb-answer="found"] button', 'Prazos no site');
  const url = await waitFor(() => existsSync(opened) && readFileSync(opened, 'utf8').trim(), 10000, 'the system browser').catch(
    () => '',
  );
  check("a knowledge answer's source opens in the system's browser", url === 'https://ajuda.quilmo.test/entregas', url);
  const windows = await page.evaluate(() => window.__qlmHost.pluginCall('window', 'get_all_windows'));
  check('… and opens no window of the application', JSON.stringify(windows) === '["main"]', JSON.stringify(windows));
}

/** The log export's save dialog (the tray's item): Qt's own labels, in Portuguese. */
async function openASaveDialog(page) {
  await hostCall(page, 'e2e_tray_choose', { id: 'logs:export-zip' });
  const dialogs = await waitFor(
    async () => ((await hostCall(page, 'e2e_dialogs_seen'))?.length ? hostCall(page, 'e2e_dialogs_seen') : null),
    15000,
    'the save dialog',
  );
  // Lets the dialog read its folder and draw itself before it is pictured.
  await sleep(1000);
  await hostCall(page, 'e2e_dialog_picture', { path: join(artifacts, 'tour-agent-save-dialog.png') });
  const texts = (dialogs[0]?.texts ?? []).map((t) => t.replace('&', ''));
  check(
    'the save dialog reads Portuguese ("Salvar", "Cancelar", "Nome do arquivo:")',
    ['Salvar', 'Cancelar', 'Nome do arquivo:'].every((t) => texts.includes(t)) &&
      !texts.some((t) => ['Save', 'Cancel', 'File name:', 'Look in:'].includes(t)),
    JSON.stringify(texts),
  );
  await hostCall(page, 'e2e_dialog_answers', { answers: [{}] });
}

/** Settings › Sobre, as the user reads it. */
async function aboutSection(page) {
  await go(page, '/settings');
  await shows(page, 'input[placeholder="Localizar em Configurações"]', 'the settings page');
  await click(page, 'button', 'Sobre');
  await shows(page, '[data-testid="update-status"]', 'the about section');
  await sleep(1000);
  await savePicture(page, join(artifacts, 'tour-agent-settings-about.png'));
}

/** What the agent does beyond opening pages; judged like a page: no console error, exception or error line. */
async function agentActions(host, page, seen, opened) {
  for (const [name, act] of [
    ['emoji picker', pickAnEmoji],
    ['knowledge source', (p) => followASource(p, opened)],
    ['save dialog', openASaveDialog],
    ['about section', aboutSection],
  ]) {
    try {
      await act(page);
    } catch (e) {
      check(`the agent's ${name}`, false, e.stack ?? e.message);
    }
  }
  const now = problems(page);
  const log = badLogLines(hostLogText(host));
  const fresh = [...now.slice(seen.problems), ...log.slice(seen.log)];
  check("the agent's actions: no console error, exception or error line", fresh.length === 0, fresh.join(' | '));
  seen.problems = now.length;
  seen.log = log.length;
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
  await press(
    page,
    { selector: '[data-page="login"] button[type="submit"]' },
    () =>
      evaluateWithin(page, () => {
        const s = window.__qlmSession.store.getState();
        return !!s.accessToken && !!document.querySelector('[data-testid="session-shell"]');
      }),
    `${who}'s signed-in shell`,
    30000,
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

// The system's browser: whatever the host hands to xdg-open is written down.
const bin = mkdtempSync(join(tmpdir(), 'qlm-tour-bin-'));
const opened = join(bin, 'opened.txt');
writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$@" >> '${opened}'\n`);
chmodSync(join(bin, 'xdg-open'), 0o755);
const host = hostInstance({
  binary,
  artifacts,
  name: 'tour',
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim(),
    PATH: `${bin}:${process.env.PATH}`,
  },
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
    if (who === 'agent' && !only.length) await agentActions(host, page, seen, opened);
    if (who !== 'guest') await signOut(page, who);
  }
  if (!process.env.VITE_QLM_SSO_HUB) {
    // A build given no single sign-on hub has none to ask: every sign-in page used to send requests to a
    // name that never resolves.
    const asked = networkNotes(page).filter((n) => n.includes(ssoHub));
    check('no request goes to a single sign-on hub the build was not given', asked.length === 0, asked.join(' | '));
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
  rmSync(bin, { recursive: true, force: true });
}
console.log(failures() ? `${failures()} check(s) failed` : `tour: ${pages.length} page(s), all checks passed`);
writeFileSync(join(artifacts, 'tour-result.txt'), failures() ? 'failed\n' : 'passed\n');
process.exit(failures() ? 1 : 0);
