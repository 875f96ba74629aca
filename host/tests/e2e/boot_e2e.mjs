// Starts the real host under the current X display and checks the UI's boot, its routes and the signed-in
// shell inside the embedded Chromium, through the page's DevTools endpoint. The stand-in server is reached
// over TLS (the page's policy allows only secure connections to other origins), and the run ends with the
// tray's quit while the server stalls the agent's queue logout.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, exitCode, hostInstance, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();

// --- the host -------------------------------------------------------------------------------------------

const host = hostInstance({
  binary,
  artifacts,
  name: 'boot',
  env: {
    // The stand-in's certificate is made up for this run.
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim(),
  },
});
const first = host.start();

function hostLog() {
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

let server;
let page;
try {
  server = await standInOverTls({ args: ['--quiet'] });
  const secure = server.url;
  const control = (path, body) =>
    server.json(`/__control${path}`, body === undefined ? {} : { method: 'POST', body });
  page = await host.attach('main', anyPage);
  const booted = () => page.evaluate(() => document.getElementById('root')?.childElementCount > 0);
  const at = () => page.evaluate(() => location.pathname);
  const reload = async () => {
    await page.evaluate(() => setTimeout(() => location.reload(), 0));
    await new Promise((r) => setTimeout(r, 500));
    await waitFor(booted, 20000, 'the UI to boot again');
  };
  const settle = () => new Promise((r) => setTimeout(r, 1500));

  // Signed out: the guard sends the start page to the sign-in page.
  await waitFor(booted, 20000, 'the UI to boot');
  check('engine is the embedded Chromium 102', /Chrome\/102\./.test(await page.evaluate(() => navigator.userAgent)));
  await waitFor(async () => (await at()) === '/login', 10000, 'the sign-in page').catch(() => null);
  check('a signed-out start lands on the sign-in page', (await at()) === '/login', await at());
  check(
    'the main page carries no toast style',
    (await page.evaluate(() => [...document.head.querySelectorAll('style')].some((s) => s.textContent.includes('#root{')))) ===
      false,
  );
  const blocked = await page.evaluate(() => {
    const p = document.createElement('p');
    p.textContent = 'texto';
    document.body.appendChild(p);
    const onText = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    p.dispatchEvent(onText);
    const input = document.createElement('input');
    document.body.appendChild(input);
    const inField = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    input.dispatchEvent(inField);
    p.remove();
    input.remove();
    return [onText.defaultPrevented, inField.defaultPrevented];
  });
  check('the context menu is kept for text fields only', blocked[0] === true && blocked[1] === false, JSON.stringify(blocked));
  // The embedded files reach the page whole, each time it asks, and a part of one as a media player asks for
  // it (a range from the middle).
  const dist = join(import.meta.dirname, '..', '..', '..', 'dist');
  const files = ['assets', 'sounds']
    .flatMap((d) => readdirSync(join(dist, d)).map((f) => `/${d}/${f}`))
    .filter((p) => /\.(js|css|mp3)$/.test(p));
  const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
  const served = await page.evaluate(async (paths) => {
    const hex = async (bytes) =>
      [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((x) => x.toString(16).padStart(2, '0')).join('');
    // The engine's fetch() does not take this scheme; a request does.
    const get = (p, headers = {}) =>
      new Promise((resolve, reject) => {
        const r = new XMLHttpRequest();
        r.open('GET', p);
        r.responseType = 'arraybuffer';
        for (const [k, v] of Object.entries(headers)) r.setRequestHeader(k, v);
        r.onload = () => resolve({ status: r.status, bytes: new Uint8Array(r.response) });
        r.onerror = () => reject(new Error(`${p} failed`));
        r.send();
      });
    const out = {};
    for (const p of paths) out[p] = await Promise.all([1, 2].map(async () => hex((await get(p)).bytes)));
    const part = await get('/sounds/ringtone.mp3', { Range: 'bytes=100000-100999' });
    out.range = { status: part.status, hash: await hex(part.bytes) };
    return out;
  }, files);
  const wrong = files.filter((p) => served[p]?.some((h) => h !== digest(readFileSync(join(dist, p)))));
  check('every script, style sheet and sound reaches the page whole', files.length >= 3 && wrong.length === 0, wrong.join(', '));
  const ringtone = readFileSync(join(dist, 'sounds', 'ringtone.mp3'));
  check(
    'a range of the ringtone is served from its middle',
    served.range.status === 206 && served.range.hash === digest(ringtone.subarray(100000, 101000)),
    JSON.stringify(served.range),
  );
  await settle();
  writeFileSync(join(artifacts, 'host-sign-in-light.png'), await page.screenshot());
  await page.evaluate(() => localStorage.setItem('qev-uc-auth', JSON.stringify({ state: { theme: 'dark' }, version: 2 })));
  await reload();
  const signInTheme = await page.evaluate(() => document.documentElement.getAttribute('data-theme'));
  check('the sign-in page follows the stored theme', signInTheme === 'dark', String(signInTheme));
  await settle();
  writeFileSync(join(artifacts, 'host-sign-in-dark.png'), await page.screenshot());

  // A stored session of an agent, as a restart after a sign-in finds it.
  const login = await server.json('/api/v1/auth/login', {
    method: 'POST',
    body: { email: 'ana.souza@demo.quilmo.test', password: 'Quilmo@2024', client_type: 'desktop' },
  });
  const context = login.data.current_context;
  const record = (theme) =>
    JSON.stringify({
      state: {
        theme,
        apiBaseUrl: secure,
        accessToken: login.data.token,
        userName: login.data.identity.display_name,
        userEmail: login.data.identity.email,
        sipExtension: '1001',
        sipServer: 'ws://127.0.0.1:8080',
        features: context.features,
        tenantFeatures: Object.keys(context.tenant_features).filter((k) => context.tenant_features[k] === true),
        agentNumber: context.agent_number,
        coordinationWS: `${secure.replace('https', 'wss')}/ws`,
      },
      version: 2,
    });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((text) => localStorage.setItem('qev-uc-auth', text), record(theme));
    await reload();
    await waitFor(
      () => page.evaluate(() => !!document.querySelector('[data-testid="session-shell"]')),
      15000,
      'the signed-in shell',
    ).catch(() => null);
    check(`a stored session opens the signed-in shell (${theme})`, (await at()) === '/', await at());
    const attribute = await page.evaluate(() => document.documentElement.getAttribute('data-theme'));
    check(`the document carries the ${theme} theme`, attribute === theme, String(attribute));
    await settle();
    writeFileSync(join(artifacts, `host-shell-${theme}.png`), await page.screenshot());
  }
  const loads = (await control('/requests?path=/api/v1/portal/contacts')).data ?? [];
  check('the shell loads through the secure front', loads.length > 0, `${loads.length} contact loads`);

  // The tray's quit while the server never answers the queue logout: the exit comes after the bound, with 0.
  await control('/fault', { path: '/api/v1/portal/agent/logout', method: 'POST', delay_ms: 60000 });
  const asked = Date.now();
  await page.evaluate(() => window.__qlmHost.emit('request-quit', null)).catch(() => null);
  const code = await exitCode(first, 15000);
  const waited = code === 'still running' ? null : Date.now() - asked;
  check('the quit exits with code 0', code === 0, `code ${code}`);
  check('the quit waits for the queue logout, bounded', waited !== null && waited >= 2800 && waited < 10000, `${waited} ms`);
  const logouts = (await control('/requests?path=/api/v1/portal/agent/logout')).data ?? [];
  check('the queue logout was sent', logouts.some((r) => r.method === 'POST'));

  check('no console error in the page', page.consoleErrors.length === 0, page.consoleErrors.join(' | '));
  const log = hostLog();
  check('the boot is in the log', log.includes('app_boot'));
  check('the quit is in the log', log.includes('app_quit_requested {"source":"tray"}'));
  const violations = log.split('\n').filter((l) => l.includes('csp_violation'));
  check('no policy violation', violations.length === 0, violations.join(' | '));
} catch (e) {
  check('boot end-to-end run', false, e.message);
  console.log(first.output());
} finally {
  page?.close();
  await host.stop('host-boot-e2e.log', {
    append: () => `\n--- log file ---\n${hostLog()}\n--- server ---\n${server?.output() ?? ''}`,
  });
  await server?.stop();
}
finish();
