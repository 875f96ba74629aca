// Password sign-in through the real host: a remembered password goes to the operating system's credential
// store (the Secret Service on the session bus), never to local storage or the log file, and brings the
// user back signed in after the host is started again.
//
// The host's content-security policy allows only https to other origins, so the stand-in server runs over
// TLS with a certificate made for the run, which the web view is told to accept. Needs a display (Xvfb),
// a session bus with an unlocked Secret Service, and openssl.
//
//   node host/tests/e2e/signin_e2e.mjs <host binary> [artifacts dir]
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CdpPage, listPages, waitFor } from '../../../scripts/lib/cdp.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
mkdirSync(artifacts, { recursive: true });
if (!binary) {
  console.error('usage: node host/tests/e2e/signin_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}

const ANA = 'ana.souza@demo.quilmo.test';
const PASSWORD = 'Quilmo@2024';

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the stand-in server over TLS ----
function makeCertificate(dir) {
  const key = join(dir, 'tls.key');
  const cert = join(dir, 'tls.crt');
  execFileSync(
    'openssl',
    ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
      '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
    { stdio: 'ignore' },
  );
  return { key, cert };
}

async function startServer(tls) {
  const child = spawn(
    process.execPath,
    [join(root, 'devserver/server.mjs'), '--port', '0', '--tls-cert', tls.cert, '--tls-key', tls.key],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const url = await waitFor(() => /ouvindo em (https:\/\/[\d.]+:\d+)/.exec(output)?.[1], 15000, 'the stand-in server');
  return { child, url, output: () => output };
}

/** A control or REST call to the stand-in; its certificate is the one made above. */
function call(base, path, { method = 'GET', body } = {}) {
  const u = new URL(path, base);
  const text = body === undefined ? '' : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = request(
      { host: u.hostname, port: u.port, method, path: u.pathname + u.search, rejectUnauthorized: false,
        headers: body === undefined ? {} : { 'content-type': 'application/json' } },
      (res) => {
        let data = '';
        res.on('data', (d) => (data += d));
        res.on('end', () => resolve(data ? JSON.parse(data) : null));
      },
    );
    req.on('error', reject);
    req.end(text);
  });
}

const loginRequests = async (base) =>
  ((await call(base, '/__control/requests?path=/api/v1/auth/login'))?.data ?? []).length;

// ---- the host ----
function hostEnv(work) {
  const home = join(work, 'home');
  const runtime = join(home, 'run');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const port = 9600 + Math.floor(Math.random() * 150);
  return {
    home,
    port,
    env: {
      ...process.env,
      HOME: home,
      XDG_RUNTIME_DIR: runtime,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_CHROMIUM_FLAGS: '--ignore-certificate-errors',
      QLM_E2E_HOOKS: '1',
    },
  };
}

function launch(env) {
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, exited, output: () => output };
}

async function attachMain(port) {
  await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/json/version`)).ok, 30000, 'DevTools');
  const target = await waitFor(
    async () => (await listPages(port)).find((p) => p.url.startsWith('app://')),
    30000,
    'the main page',
  );
  const page = await CdpPage.attach(target.webSocketDebuggerUrl);
  const ready = () => Promise.race([page.evaluate(() => !!window.__qlmSession), sleep(1000)]);
  await waitFor(ready, 30000, 'the session store');
  return page;
}

/** Ends the host as the tray's "Sair" would, so the web view writes its storage to disk. */
async function quit(host, page) {
  page.evaluate(() => void window.__qlmHost.pluginCall('process', 'exit', { code: 0 })).catch(() => null);
  const code = await Promise.race([host.exited, sleep(15000).then(() => 'timeout')]);
  if (code === 'timeout') host.child.kill('SIGKILL');
  page.close();
  return code;
}

const onPage = (page, fn, arg) => Promise.race([page.evaluate(fn, arg), sleep(2000).then(() => null)]);

/** Types into a controlled field the way a keyboard would reach React. */
const typeInto = (page, selector, value) =>
  page.evaluate(
    ([s, v]) => {
      const input = document.querySelector(s);
      if (!input) return false;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, v);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    },
    [selector, value],
  );

const clickLabel = (page, text) =>
  page.evaluate((t) => {
    const label = [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === t);
    const box = label?.querySelector('input[type="checkbox"]');
    if (!box || box.disabled) return false;
    box.click();
    return box.checked;
  }, text);

const session = (page) =>
  onPage(page, () => {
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
const work = mkdtempSync(join(tmpdir(), 'qlm-signin-e2e-'));
let server;
let host;
let page;
const hostLogs = [];
try {
  server = await startServer(makeCertificate(work));
  const serverField = server.url.replace(/^https:\/\//, '');
  const { home, port, env } = hostEnv(work);

  // First run: sign in with the password remembered and the automatic sign-in asked for.
  host = launch(env);
  page = await attachMain(port);
  await waitFor(() => onPage(page, () => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]')), 30000, 'the sign-in page');
  await typeInto(page, 'input[aria-label="Email"]', ANA);
  await typeInto(page, 'input[aria-label="Senha"]', PASSWORD);
  await typeInto(page, 'input[aria-label="Servidor"]', serverField);
  check('the remember switch turns on', (await clickLabel(page, 'Lembrar senha')) === true);
  check('the automatic sign-in switch turns on', (await clickLabel(page, 'Logar automaticamente na inicialização')) === true);
  await page.evaluate(() => document.querySelector('[data-page="login"] button[type="submit"]').click());
  const first = await waitFor(async () => {
    const s = await session(page);
    return s?.token ? s : null;
  }, 30000, 'the signed-in session');
  check('signed in as Ana at "/"', first.email === ANA && first.path === '/', JSON.stringify({ ...first, saved: undefined }));
  const maximized = await waitFor(
    () => onPage(page, () => window.__qlmHost.pluginCall('window', 'is_maximized', { label: 'main' })),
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
  await waitFor(() => onPage(page, () => {
    const menu = [...document.querySelectorAll('button[aria-haspopup="menu"]')].find((b) => (b.title ?? '').includes('Ana Souza'));
    menu?.click();
    const item = [...document.querySelectorAll('[role="menu"] *')].find((e) => e.textContent.trim() === 'Sair da conta' && e.closest('button, [role="menuitem"]'));
    item?.closest('button, [role="menuitem"]').click();
    return !!item;
  }), 15000, 'the sign-out item of the user menu');
  const out = await waitFor(() => onPage(page, () => {
    const input = document.querySelector('[data-page="login"] input[aria-label="Senha"]');
    return input ? { path: location.pathname, password: input.value } : null;
  }), 15000, 'the sign-in page after the sign-out');
  check('the sign-out lands on the form with the remembered password', out.path === '/login' && out.password === PASSWORD);
  await sleep(1000);
  check('the sign-out is not followed by an automatic sign-in', (await loginRequests(server.url)) === 1);
  let code = await quit(host, page);
  page = null;
  check('the first run ends with 0', code === 0, String(code));
  hostLogs.push(host.output());
  host = null;

  // Second run: the password comes back from the credential store and signs Ana in by itself.
  host = launch(env);
  page = await attachMain(port);
  const second = await waitFor(async () => {
    const s = await session(page);
    return s?.token ? s : null;
  }, 30000, 'the automatic sign-in');
  check('the next start signs in by itself', second.email === ANA, JSON.stringify({ ...second, saved: undefined }));
  check('the remembered password was read back from the credential store', second.saved === PASSWORD);
  check('the server saw exactly two sign-ins', (await loginRequests(server.url)) === 2);
  code = await quit(host, page);
  page = null;
  check('the second run ends with 0', code === 0, String(code));
  hostLogs.push(host.output());
  host = null;

  // What the host left on disk: a log file, and nowhere the password in the clear.
  const logs = logFiles(home);
  check('the host wrote its log file', logs.length > 0 && logs.some((f) => statSync(f).size > 0), logs.join(', '));
  const logText = logs.map((f) => readFileSync(f, 'utf8')).join('\n');
  // The page's own lines reach the file (so a password it logged would be there too).
  check('the log file holds the page\'s sign-out line', logText.includes('app_logout'));
  check('no log file holds the password', !logText.includes(PASSWORD));
  // The scan does see what the web view stores: the remembered e-mail address is kept in the clear.
  check('the scan of the host\'s files finds the stored e-mail address', filesHolding(home, ANA).length > 0);
  const holding = filesHolding(home, PASSWORD);
  check('no file of the host (storage, cache, logs) holds the password', holding.length === 0, holding.join(', '));
} catch (e) {
  check('password sign-in through the host', false, e.stack ?? e.message);
  if (page) {
    try {
      writeFileSync(join(artifacts, 'signin-e2e.png'), await page.screenshot());
    } catch {
      // no picture then
    }
  }
} finally {
  if (host) {
    if (page) await quit(host, page);
    else host.child.kill('SIGKILL');
    hostLogs.push(host.output());
  }
  writeFileSync(join(artifacts, 'signin-e2e-host.log'), hostLogs.join('\n----\n'));
  if (server) {
    server.child.kill('SIGTERM');
    writeFileSync(join(artifacts, 'signin-e2e-server.log'), server.output());
  }
  rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : 'password sign-in end-to-end: all checks passed');
process.exit(failures ? 1 : 0);
