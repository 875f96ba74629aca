// Starts the real host binary under the current X display and checks it from outside the process,
// through the page's DevTools endpoint.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, exitCode, hostInstance, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const host = hostInstance({ binary, artifacts, name: 'main' });
const { check, finish } = checker();

const first = host.start();
let page;
try {
  page = await host.attach('main', anyPage);

  await waitFor(() => page.evaluate(() => document.getElementById('root')?.childElementCount > 0), 20000, 'the UI to boot');
  check('embedded page boots in the main window', true, await page.evaluate(() => document.title));
  check('page runs the same Chromium as Qt WebEngine', /Chrome\/10\d/.test(await page.evaluate(() => navigator.userAgent)));

  const known = await page.call('get_log_level');
  check('known command answers', known.ok && known.value === 'info', JSON.stringify(known));
  const unknown = await page.call('Get_log_level');
  check(
    'unknown command is refused by name',
    !unknown.ok && unknown.error === 'Command Get_log_level not found',
    JSON.stringify(unknown),
  );

  // The log file: the start-up line, and a page's line written to it and copied back as "log://log".
  const logFile = join(host.home, 'data', 'com.quilmo.desktop', 'logs', 'quilmo.log');
  const logText = () => {
    try {
      return readFileSync(logFile, 'utf8');
    } catch {
      return '';
    }
  };
  const startLine = /^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[INFO\] Quilmo Desktop \d+\.\d+\.\d+ started$/m;
  check('start-up line is in the log file', startLine.test(logText()), logFile);
  const probe = `e2e_log_probe_${Date.now()}`;
  await page.evaluate((m) => {
    window.__qlmLogCopies = [];
    window.__qlmHost.listen('log://log', (e) => window.__qlmLogCopies.push(e.payload));
    return window.__qlmHost.pluginCall('log', 'log', { level: 3, message: m });
  }, probe);
  const copy = await waitFor(
    () => page.evaluate((m) => window.__qlmLogCopies.find((p) => p.message.endsWith(`] [INFO] ${m}`)) ?? null, probe),
    5000,
    'the log://log copy',
  ).catch(() => null);
  check('a page line comes back as log://log', copy?.level === 3, JSON.stringify(copy));
  check('a page line is written to the log file', logText().includes(`] [INFO] ${probe}\n`));

  const blocked = await page.evaluate(
    () =>
      new Promise((resolve) => {
        let violation = false;
        document.addEventListener('securitypolicyviolation', () => (violation = true), { once: true });
        const s = document.createElement('script');
        s.textContent = 'window.__qlmInjected = true;';
        document.head.appendChild(s);
        setTimeout(() => resolve({ ran: window.__qlmInjected === true, violation }), 300);
      }),
  );
  check('inline script outside the policy does not run', !blocked.ran && blocked.violation, JSON.stringify(blocked));

  const assets = await page.evaluate(async () => {
    // fetch() of a custom scheme is not offered by this engine; XHR is.
    const probe = (path) =>
      new Promise((resolve) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', path);
        xhr.onload = () => resolve(xhr.status);
        xhr.onerror = () => resolve('failed');
        xhr.send();
      });
    return { index: await probe('/index.html'), missing: await probe('/assets/no-such-file.js') };
  });
  check('known asset is served', assets.index === 200, JSON.stringify(assets));
  check('unknown asset path is not found', assets.missing !== 200, JSON.stringify(assets));

  // Microphone capture is granted to the application's own page without a prompt.
  const mic = await page.evaluate(async () => {
    try {
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      stream.getTracks().forEach((t) => t.stop());
      return 'granted';
    } catch (e) {
      return e.name;
    }
  });
  check('microphone capture is granted to the application page', mic === 'granted', mic);

  // A second start hands its arguments to the first and leaves with 0.
  await page.evaluate(() => {
    window.__qlmLinks = [];
    window.__qlmHost.listen('deep-link', (e) => window.__qlmLinks.push(e.payload));
  });
  const link = 'quilmo://open';
  const code = await exitCode(host.start([link]), 15000);
  check('second start exits with code 0', code === 0, `code ${code}`);
  const handed = await waitFor(
    async () => {
      const taken = (await page.call('take_pending_deep_links')).value ?? [];
      const heard = await page.evaluate(() => window.__qlmLinks);
      // Each "deep-link" event carries one batch: a list of links.
      return [...taken, ...heard.flat()].includes(link) ? true : null;
    },
    10000,
    'the handed-over link',
  ).catch(() => false);
  check('second start hands its arguments to the first', handed === true);

  writeFileSync(join(artifacts, 'host-main-window.png'), await page.screenshot());
  check('no console error in the page', page.consoleErrors.length === 0, page.consoleErrors.join(' | '));
} catch (e) {
  check('host end-to-end run', false, e.message);
  console.log(first.output());
} finally {
  page?.close();
  await host.stop('host-e2e.log');
}
finish();
