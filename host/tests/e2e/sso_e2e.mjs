// Single sign-on through the real host, from the provider button to the signed-in window. The stand-in
// server plays both the company's server ("qev.test") and the hub ("sso.hub.test") over TLS on port 443;
// the host's web view reaches both names through a resolver rule. A recording stand-in for the system's URL
// handler (xdg-open) takes the authorize address, this script plays the browser, and a second start of the
// host hands the return link to the running one.
//
// Builds its own UI and host (host/build/sso-e2e), which trust the stand-in hub's test keys; the normal
// build trusts none. Needs a display (Xvfb), openssl, and the right to listen on port 443.
//
//   node host/tests/e2e/sso_e2e.mjs [artifacts dir]
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  anyPage,
  checker,
  evaluateWithin,
  exitCode,
  exitFromPage,
  hostInstance,
  savePicture,
  typeInto,
  waitFor,
} from '../../../scripts/lib/host_e2e.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const artifacts = process.argv[2] ?? join(root, 'test-artifacts');

const HUB = 'https://sso.hub.test';
const SERVER = 'qev.test';
const ANA = 'ana.souza@demo.quilmo.test';
const BEATRIZ = 'beatriz.lima@demo.quilmo.test';

const { check, failures } = checker();

// ---- the test build ----
function buildHost() {
  const keys = JSON.parse(readFileSync(join(root, 'web/src/auth/sso/testdata/hubTestKeys.json'), 'utf8'));
  const buildDir = join(root, 'host/build/sso-e2e');
  const env = [`VITE_QLM_SSO_HUB=${HUB}`, `VITE_QLM_SSO_KEY_1=${keys.keys[0].public}`, `VITE_QLM_SSO_KEY_2=${keys.keys[1].public}`];
  execFileSync(
    'cmake',
    [
      '-S', join(root, 'host'),
      '-B', buildDir,
      '-G', 'Ninja',
      '-DCMAKE_BUILD_TYPE=Debug',
      '-DQLM_BUILD_TESTS=OFF',
      `-DQLM_DIST_DIR=${join(buildDir, 'dist')}`,
      `-DQLM_WEB_BUILD_ENV=${env.join(';')}`,
    ],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
  execFileSync('cmake', ['--build', buildDir, '--target', 'quilmo-desktop'], { stdio: ['ignore', 'ignore', 'inherit'] });
  return join(buildDir, 'quilmo-desktop');
}

// ---- the stand-in server over TLS ----
let server;
const fetchAs = (url) => server.request(url);

/** Plays the browser: the hub's account chooser, the chosen account, and the quilmo: link it ends at. */
async function browse(authorizeUrl, account) {
  const page = await fetchAs(authorizeUrl);
  const href = new RegExp(`data-account="${account}" href="([^"]+)"`).exec(page.text)?.[1];
  if (!href) throw new Error(`no account ${account} on the hub's page: ${page.status} ${page.text.slice(0, 200)}`);
  const back = await fetchAs(new URL(href.replaceAll('&amp;', '&'), authorizeUrl).href);
  if (back.status !== 302 || !back.location?.startsWith('quilmo://sso?')) throw new Error(`no return link: ${back.status}`);
  return back.location;
}

// ---- the host ----
/** A host whose URL handler (xdg-open) only writes down the addresses it is asked to open, in `recorder`. */
function hostWithRecorder(binary) {
  const host = hostInstance({
    binary,
    artifacts,
    name: 'sso',
    env: { QTWEBENGINE_CHROMIUM_FLAGS: '"--host-resolver-rules=MAP *.test 127.0.0.1" --ignore-certificate-errors' },
  });
  const bin = join(host.home, 'bin');
  mkdirSync(bin, { recursive: true });
  const recorder = join(host.home, 'opened.txt');
  const opener = join(bin, 'xdg-open');
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${recorder}'\n`);
  chmodSync(opener, 0o755);
  host.env.PATH = `${bin}:${process.env.PATH}`;
  return { host, recorder };
}

const click = (page, selector) =>
  page.evaluate((s) => {
    const el = document.querySelector(s);
    if (!el || el.disabled) return false;
    el.click();
    return true;
  }, selector);

const signedIn = (page) =>
  evaluateWithin(page, () => {
    const s = window.__qlmSession.store.getState();
    return s.accessToken ? { token: true, email: s.userEmail, path: location.pathname, sso: s.lastSso } : null;
  });

async function recordedOpen(recorder, count) {
  return waitFor(
    () => {
      const lines = existsSync(recorder) ? readFileSync(recorder, 'utf8').split('\n').filter(Boolean) : [];
      return lines.length >= count ? lines[count - 1] : null;
    },
    15000,
    'the URL handler to be asked',
  );
}

/** One round: press the provider, play the browser, start the second instance with the link. */
async function round(page, host, recorder, nth, account) {
  await waitFor(() => evaluateWithin(page, () => !!document.querySelector('[data-sso="microsoft"]')), 20000, 'the Microsoft button');
  const label = await page.evaluate(() => document.querySelector('[data-sso="microsoft"]').textContent);
  check(`round ${nth}: the button reads "Entrar com Microsoft"`, label.trim() === 'Entrar com Microsoft', label);
  await click(page, '[data-sso="microsoft"]');
  const opened = await recordedOpen(recorder, nth);
  const url = new URL(opened);
  check(`round ${nth}: the URL handler got the hub's authorize page`, url.origin + url.pathname === `${HUB}/authorize`, opened);
  await waitFor(() => evaluateWithin(page, () => !!document.querySelector('[data-sso="waiting"]')), 10000, 'the waiting panel');
  const link = await browse(opened, account);
  check(`round ${nth}: the return link carries the attempt's state`, new URL(link).searchParams.get('state') === url.searchParams.get('state'));
  const code = await exitCode(host.start([link]), 15000);
  check(`round ${nth}: the second start hands the link over and exits with 0`, code === 0, String(code));
  return url;
}

// ---- the run ----
let host;
let running;
let page;
try {
  const binary = buildHost();
  server = await standInOverTls({
    names: [SERVER, 'sso.hub.test'],
    port: 443,
    args: ['--quiet', '--sso-hub', HUB, '--sso-discovery-server', `https://${SERVER}`],
  });
  await waitFor(async () => (await fetchAs(`https://${SERVER}/api/v1/auth/sso/config`)).status === 200, 15000, 'the stand-in server');
  const made = hostWithRecorder(binary);
  host = made.host;
  const recorder = made.recorder;
  running = host.start();
  page = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await waitFor(() => evaluateWithin(page, () => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]')), 30000, 'the sign-in page');

  // Round 1: the server named in the field; Ana has no second factor.
  await typeInto(page, 'input[aria-label="Servidor"]', SERVER);
  const first = await round(page, host, recorder, 1, ANA);
  check('round 1: the authorize address names the server', first.searchParams.get('server') === SERVER, first.search);
  const ana = await waitFor(() => signedIn(page), 20000, 'the signed-in session');
  check('round 1: signed in as Ana at "/" by single sign-on', ana.email === ANA && ana.path === '/' && ana.sso === 'microsoft', JSON.stringify(ana));

  // Round 2: the field emptied (the hub finds the server), and Beatriz's second factor.
  await page.evaluate(() => window.__qlmSession.store.getState().logout('e2e'));
  await waitFor(() => evaluateWithin(page, () => location.pathname === '/login' && !!document.querySelector('input[aria-label="Servidor"]')), 20000, 'the sign-in page again');
  await typeInto(page, 'input[aria-label="Servidor"]', '');
  const second = await round(page, host, recorder, 2, BEATRIZ);
  check('round 2: the discovery address names no server', !second.searchParams.has('server'), second.search);
  await waitFor(() => evaluateWithin(page, () => !!document.querySelector('[data-view="two-factor"]')), 20000, 'the second-factor step');
  const subtitle = await page.evaluate(() => document.querySelector('[data-view="two-factor"] p')?.textContent);
  check('round 2: the code step speaks of the e-mail of the user', /^Enviamos um código de 6 dígitos para o e-mail do seu usuário/.test(subtitle ?? ''), subtitle);
  const codeAnswer = await fetchAs(`https://${SERVER}/__control/two-factor-code?email=${BEATRIZ}`);
  const digits = JSON.parse(codeAnswer.text).data?.code ?? '';
  for (let i = 0; i < digits.length; i++) await typeInto(page, `input[aria-label="Dígito ${i + 1} de 6"]`, digits[i]);
  const beatriz = await waitFor(() => signedIn(page), 20000, 'the session after the code');
  check('round 2: signed in as Beatriz after the code', beatriz.email === BEATRIZ && beatriz.path === '/', JSON.stringify(beatriz));

  const requests = JSON.parse((await fetchAs(`https://${SERVER}/__control/requests?path=/api/v1/auth/sso/login`)).text).data ?? [];
  check('the server was asked twice, each time with a verifier', requests.length === 2 && requests.every((r) => typeof r.body?.code_verifier === 'string' && r.body.code_verifier.length === 43), JSON.stringify(requests.map((r) => r.status)));
} catch (e) {
  check('single sign-on round trip', false, e.stack ?? e.message);
  if (page) await savePicture(page, join(artifacts, 'sso-e2e.png'));
} finally {
  if (page) await exitFromPage(running, page, 10000);
  await host?.stop('sso-e2e-host.log');
  await server?.stop(join(artifacts, 'sso-e2e-server.log'));
}
console.log(failures() ? `${failures()} check(s) failed` : 'single sign-on end-to-end: all checks passed');
process.exit(failures() ? 1 : 0);
