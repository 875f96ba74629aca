// Password sign-in through the real host: a remembered password goes to the operating system's credential
// store (the Secret Service on the session bus), never to local storage or the log file, and brings the
// user back signed in after the host is started again.
//
// The host's content-security policy allows only https to other origins, so the stand-in server runs over
// TLS with a certificate made for the run, which the web view is told to accept. Needs a display (Xvfb),
// a session bus with an unlocked Secret Service, and openssl.
//
//   node host/tests/e2e/signin_e2e.mjs <host binary> [artifacts dir]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import {
  anyPage,
  checker,
  evaluateWithin,
  exitFromPage,
  hostInstance,
  press,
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
  console.error('usage: node host/tests/e2e/signin_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}

const ANA = 'ana.souza@demo.quilmo.test';
const PASSWORD = 'Quilmo@2024';

const { check, failures } = checker();

const loginRequests = async (server) =>
  ((await server.json('/__control/requests?path=/api/v1/auth/login'))?.data ?? []).length;

// ---- the host ----
const attachMain = (host) => host.attach('main', anyPage, { until: () => !!window.__qlmSession });

const clickLabel = (page, text) =>
  page.evaluate((t) => {
    const label = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === t);
    const box = label?.querySelector('input[type="checkbox"]');
    if (!box || box.disabled) return false;
    box.click();
    return box.checked;
  }, text);

const session = (page) =>
  evaluateWithin(page, () => {
    const s = window.__qlmSession.store.getState();
    return { token: !!s.accessToken, email: s.userEmail, path: location.pathname, saved: s.savedPassword };
  });

/** Every file under `dir` whose bytes hold `secret` in UTF-8 or in UTF-16 (as browser storage keeps text). */
function filesHolding(dir, secret) {
  const needles = [Buffer.from(secret, 'utf8'), Buffer.from(secret, 'utf16le')];
  const found = [];
  const walk = (d) => {
    for (const name of readdirSync(d)) {
      const path = join(d, name);
      let info;
      try {
        info = statSync(path);
      } catch {
        continue;
      }
      if (info.isDirectory()) walk(path);
      else if (info.isFile() && info.size < 64 * 1024 * 1024) {
        const bytes = readFileSync(path);
        if (needles.some((n) => bytes.includes(n))) found.push(path);
      }
    }
  };
  walk(dir);
  return found;
}

function logFiles(dir) {
  const out = [];
  const walk = (d) => {
    for (const name of readdirSync(d, { withFileTypes: true })) {
      const path = join(d, name.name);
      if (name.isDirectory()) walk(path);
      else if (name.name.endsWith('.log') && /quilmo/.test(name.name)) out.push(path);
    }
  };
  walk(dir);
  return out;
}

// ---- the run ----
const host = hostInstance({
  binary,
  artifacts,
  name: 'signin',
  env: { QTWEBENGINE_CHROMIUM_FLAGS: '--ignore-certificate-errors' },
});
let server;
let running;
let page;
try {
  server = await standInOverTls();
  const serverField = server.url.replace(/^https:\/\//, '');

  // First run: sign in with the password remembered and the automatic sign-in asked for.
  running = host.start();
  page = await attachMain(host);
  await waitFor(() => evaluateWithin(page, () => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]')), 30000, 'the sign-in page');
  await typeInto(page, 'input[aria-label="Email"]', ANA);
  await typeInto(page, 'input[aria-label="Senha"]', PASSWORD);
  await typeInto(page, 'input[aria-label="Servidor"]', serverField);
  check('the remember switch turns on', (await clickLabel(page, 'Lembrar senha')) === true);
  check('the automatic sign-in switch turns on', (await clickLabel(page, 'Logar automaticamente na inicialização')) === true);
  const first = await press(
    page,
    { selector: '[data-page="login"] button[type="submit"]' },
    async () => {
      const s = await session(page);
      return s?.token ? s : null;
    },
    'the signed-in session',
    30000,
  );
  check('signed in as Ana at "/"', first.email === ANA && first.path === '/', JSON.stringify({ ...first, saved: undefined }));
  const maximized = await waitFor(
    () => evaluateWithin(page, () => window.__qlmHost.pluginCall('window', 'is_maximized', { label: 'main' })),
    10000,
    'the window to be maximised',
  ).catch(() => false);
  check('the window is maximised after the sign-in', maximized === true);
  const vault = await page.evaluate(() => window.__qlmHost.pluginCall('credentials', 'get', { name: 'saved-password' }));
  check('the password is in the credential store', vault === PASSWORD);
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }));
  check('local storage does not hold the password', !stored.includes(PASSWORD));
  const record = JSON.parse(JSON.parse(stored)['qev-uc-auth'] ?? '{}').state ?? {};
  check(
    'local storage holds the remembered sign-in',
    record.rememberPassword === true && record.autoLogin === true && record.savedEmail === ANA,
    JSON.stringify({ rememberPassword: record.rememberPassword, autoLogin: record.autoLogin }),
  );

  // The user signs out from the header: the form waits with the remembered values, nothing signs in again.
  await waitFor(() => evaluateWithin(page, () => {
    const menu = [...document.querySelectorAll('button[aria-haspopup="menu"]')].find((b) => (b.title ?? '').includes('Ana Souza'));
    menu?.click();
    const item = [...document.querySelectorAll('[role="menu"] *')].find((e) => e.textContent.trim() === 'Sair da conta' && e.closest('button, [role="menuitem"]'));
    item?.closest('button, [role="menuitem"]').click();
    return !!item;
  }), 15000, 'the sign-out item of the user menu');
  const out = await waitFor(() => evaluateWithin(page, () => {
    const input = document.querySelector('[data-page="login"] input[aria-label="Senha"]');
    return input ? { path: location.pathname, password: input.value } : null;
  }), 15000, 'the sign-in page after the sign-out');
  check('the sign-out lands on the form with the remembered password', out.path === '/login' && out.password === PASSWORD);
  await sleep(1000);
  check('the sign-out is not followed by an automatic sign-in', (await loginRequests(server)) === 1);
  let code = await exitFromPage(running, page);
  page = null;
  check('the first run ends with 0', code === 0, String(code));
  running = null;

  // Second run: the password comes back from the credential store and signs Ana in by itself.
  running = host.start();
  page = await attachMain(host);
  const second = await waitFor(async () => {
    const s = await session(page);
    return s?.token ? s : null;
  }, 30000, 'the automatic sign-in');
  check('the next start signs in by itself', second.email === ANA, JSON.stringify({ ...second, saved: undefined }));
  check('the remembered password was read back from the credential store', second.saved === PASSWORD);
  check('the server saw exactly two sign-ins', (await loginRequests(server)) === 2);
  code = await exitFromPage(running, page);
  page = null;
  check('the second run ends with 0', code === 0, String(code));
  // The engine's own warning when a profile is released under live pages: after it, an exit can crash.
  check('the pages went before the engine profile at exit', !running.output().includes('Release of profile requested'));
  running = null;

  // What the host left on disk: a log file, and nowhere the password in the clear.
  const logs = logFiles(host.home);
  check('the host wrote its log file', logs.length > 0 && logs.some((f) => statSync(f).size > 0), logs.join(', '));
  const logText = logs.map((f) => readFileSync(f, 'utf8')).join('\n');
  // The page's own lines reach the file (so a password it logged would be there too).
  check('the log file holds the page\'s sign-out line', logText.includes('app_logout'));
  check('no log file holds the password', !logText.includes(PASSWORD));
  // The scan does see what the web view stores: the remembered e-mail address is kept in the clear.
  check('the scan of the host\'s files finds the stored e-mail address', filesHolding(host.home, ANA).length > 0);
  const holding = filesHolding(host.home, PASSWORD);
  check('no file of the host (storage, cache, logs) holds the password', holding.length === 0, holding.join(', '));
} catch (e) {
  check('password sign-in through the host', false, e.stack ?? e.message);
  if (page) await savePicture(page, join(artifacts, 'signin-e2e.png'));
} finally {
  if (running && page) await exitFromPage(running, page);
  await host.stop('signin-e2e-host.log', { every: true });
  await server?.stop(join(artifacts, 'signin-e2e-server.log'));
}
console.log(failures() ? `${failures()} check(s) failed` : 'password sign-in end-to-end: all checks passed');
process.exit(failures() ? 1 : 0);
