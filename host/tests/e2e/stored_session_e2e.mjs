// A stored session that cannot be read, in the real host: the page opens on the sign-in page, and the host's
// log file holds one line that names what was dropped (the field names, never the values).
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, hostInstance, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();

const host = hostInstance({ binary, artifacts, name: 'stored-session' });
const logDir = join(host.home, 'data', 'com.quilmo.desktop', 'logs');
const hostLog = () => {
  try {
    return readdirSync(logDir)
      .filter((f) => f.endsWith('.log'))
      .map((f) => readFileSync(join(logDir, f), 'utf8'))
      .join('');
  } catch {
    return '';
  }
};
const linesOf = (event) => hostLog().split('\n').filter((l) => l.includes(`] ${event}`));

// Every value of the wrong type, secrets among them: none may reach the log.
const WRONG_TYPES = JSON.stringify({
  state: {
    theme: 42,
    apiBaseUrl: ['https://pbx.example.com'],
    accessToken: { value: 'eyJsecret.token.value' },
    userEmail: 7,
    features: 'softphone',
    agentNumber: { n: '2001' },
  },
  version: 2,
});

host.start();
let page;
try {
  page = await host.attach('main', anyPage);
  const booted = () => page.evaluate(() => document.getElementById('root')?.childElementCount > 0);
  const at = () => page.evaluate(() => location.pathname);
  await waitFor(booted, 30000, 'the UI to boot');
  await waitFor(async () => (await at()) === '/login', 15000, 'the sign-in page');

  const cases = [
    ['garbage text', '{"state": {"accessToken": "eyJ', 'stored_session_dropped', '{"reason":"unreadable"}'],
    ['a record of values of the wrong type', WRONG_TYPES, 'stored_session_fields_dropped', null],
  ];
  for (const [name, text, event, context] of cases) {
    const before = linesOf(event).length;
    await page.evaluate((t) => {
      localStorage.setItem('qev-uc-auth', t);
      setTimeout(() => location.reload(), 0);
    }, text);
    await sleep(500);
    await waitFor(booted, 20000, 'the UI to boot again');
    await waitFor(async () => (await at()) === '/login', 15000, 'the sign-in page').catch(() => null);
    check(`${name}: the sign-in page`, (await at()) === '/login', await at());
    const form = await page.evaluate(() => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]'));
    check(`${name}: the sign-in form is shown`, form);
    await waitFor(() => linesOf(event).length > before, 10000, `the ${event} line`).catch(() => null);
    // A moment more, so that a second line would have arrived.
    await sleep(1000);
    const lines = linesOf(event).slice(before);
    check(`${name}: one log line says what was dropped`, lines.length === 1, lines.join(' | ') || hostLog().slice(-2000));
    const line = lines[0] ?? '';
    if (context) check(`${name}: … and why`, line.endsWith(`${event} ${context}`), line);
    else {
      const fields = JSON.parse(line.slice(line.indexOf('{')) || '{}').fields ?? [];
      check(
        `${name}: … naming every dropped field`,
        ['theme', 'apiBaseUrl', 'accessToken', 'userEmail', 'features', 'agentNumber'].every((f) => fields.includes(f)),
        line,
      );
    }
    check(`${name}: … and no value`, !/eyJ|pbx\.example|2001/.test(line), line);
  }
  writeFileSync(join(artifacts, 'host-stored-session.png'), await page.screenshot());
} catch (e) {
  check('stored session end-to-end run', false, e.stack ?? e.message);
} finally {
  page?.close();
  await host.stop('host-stored-session.log', { append: () => `\n--- log file ---\n${hostLog()}` });
}
finish();
