// The README's run command, tried as a new user would: each time it prints one sign-in line with the scheme
// the stand-in really serves, the app comes up on its own display, and once the app ends, nothing the
// command started is left running (so the next start finds its ports and display free). The second run
// goes on from the first: the supervisor signed in there is still signed in, with the reports the first
// run saved, and the app writes no error line; a third, with --fresh, starts from nothing again.
// Needs the host already built (the command's own build step then has nothing to do).
//
//   node host/tests/e2e/run_command_e2e.mjs [artifacts dir]
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CdpPage, listPages } from '../../../scripts/lib/cdp.mjs';
import { checker, freePort, press, savePicture, sleep, typeInto, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { processTree } from '../../../scripts/lib/tree_pss.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const artifacts = process.argv[2] ?? join(root, 'test-artifacts');
mkdirSync(artifacts, { recursive: true });
const { check, failures } = checker();

/** Every process below `pid`, with its command line. */
function descendants(pid) {
  const out = [];
  for (const p of processTree(pid).slice(1)) {
    try {
      out.push({ pid: p, cmd: readFileSync(`/proc/${p}/cmdline`, 'utf8').replaceAll('\0', ' ').trim() });
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// The servers' ports, the same in every run as a user's are (out of the way of a demo on this machine), and
// the demo's folder, shared by the runs as a user's is, and gone at the end.
const ports = {
  QLM_DEVSERVER_PORT: String(await freePort()),
  SIP_PORT: String(await freePort()),
  SIP_WS_PORT: String(await freePort()),
  SIP_WSS_PORT: String(await freePort()),
  SIP_TRACE_PORT: String(await freePort()),
};
// Made by the first run itself, as a user's is: --fresh deletes only a folder the demo made.
const demoParent = mkdtempSync(join(tmpdir(), 'qlm-run-command-demo-'));
const demoDir = join(demoParent, 'demo');
const CARLOS = { email: 'carlos.pereira@demo.quilmo.test', password: 'Quilmo@2024' };

/** The lines of the app's own log files, by file: in the demo's folder, or in the user's data folder. */
function appLogs() {
  const found = new Map();
  const walk = (dir) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      if (e.isDirectory()) walk(join(dir, e.name));
      else if (/^quilmo.*\.log$/.test(e.name)) found.set(join(dir, e.name), readFileSync(join(dir, e.name), 'utf8').split('\n'));
    }
  };
  for (const dir of [join(demoDir, 'app'), join(process.env.HOME ?? '/', '.local', 'share', 'com.quilmo.desktop')])
    if (existsSync(dir)) walk(dir);
  return found;
}

/** The error lines written since `before` (what `appLogs` answered then). */
function errorsSince(before) {
  return [...appLogs()].flatMap(([file, lines]) => lines.slice(before.get(file)?.length ?? 0).filter((l) => / \[ERROR\] /.test(l)));
}

/**
 * Whether the app's local storage on the disk holds every one of `keys`. The engine writes it a few
 * seconds after a change, and a run ended before that starts the next without it.
 */
function storedOnDisk(keys) {
  const texts = [];
  const walk = (dir) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      if (e.isDirectory()) walk(join(dir, e.name));
      else if (dir.endsWith(join('Local Storage', 'leveldb')) && /\.(log|ldb)$/.test(e.name)) texts.push(readFileSync(join(dir, e.name), 'latin1'));
    }
  };
  if (existsSync(join(demoDir, 'app'))) walk(join(demoDir, 'app'));
  return keys.every((k) => texts.some((t) => t.includes(k)));
}

const savedReports = (page) =>
  page.evaluate(() =>
    document.querySelector('[data-testid="reports-page"]')
      ? document.querySelectorAll('nav[aria-label="Relatórios salvos"] button').length
      : null,
  );

/** The router taken to `path` the way its own links do. */
const go = (page, path) =>
  page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate', { state: null }));
  }, path);

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ');
  } catch {
    return false;
  }
};

/**
 * One run of the command. `during` works the app through its page once it shows `expected` ("login", the
 * sign-in page, or "shell", signed in); answers what `during` answers.
 */
async function once(round, { args = [], expected = 'login', during = async () => undefined } = {}) {
  const devtools = await freePort();
  const logs = mkdtempSync(join(tmpdir(), 'qlm-run-command-'));
  const env = {
    ...process.env,
    ...ports,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${devtools}`,
    // Out of the way of a demo or another run on this machine.
    STACK_LOG_DIR: logs,
    SIP_RUNTIME_DIR: join(logs, 'sip'),
  };
  const port = Number(ports.QLM_DEVSERVER_PORT);
  // As on a machine without a desktop: the command brings its own display and, where none answers, audio.
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.PULSE_SERVER;
  env.QLM_DEMO_DIR = demoDir;
  const child = spawn('bash', [join(root, 'scripts', 'run.sh'), ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const seen = new Map();
  const remember = () => descendants(child.pid).forEach((p) => seen.set(p.pid, p.cmd));
  let page = null;
  let result;
  try {
    // The page as the app settles it: the sign-in page, or the shell of the remembered session.
    const settled = async () => {
      remember();
      const pages = await listPages(devtools).catch(() => []);
      const main = pages.find((t) => t.url.startsWith('app://localhost/'));
      if (!main) return null;
      page ??= await CdpPage.attach(main.webSocketDebuggerUrl);
      return page.evaluate(() =>
        document.querySelector('[data-testid="session-shell"]')
          ? 'shell'
          : document.querySelector('[data-page="login"] input[aria-label="Servidor"]')
            ? 'login'
            : null,
      );
    };
    const shown = await waitFor(settled, 300000, `the first page of run ${round}`);
    remember();
    const signInLines = output.split('\n').filter((l) => /login|sign in/i.test(l) && /:\/\/127\.0\.0\.1/.test(l));
    check(`run ${round}: one sign-in line, over https`, signInLines.length === 1 && signInLines[0].includes(`https://127.0.0.1:${port}`), signInLines.join(' | '));
    check(`run ${round}: the app shows ${expected === 'login' ? 'its sign-in page' : 'the remembered session'}`, shown === expected, shown);
    await savePicture(page, join(artifacts, `run-command-${round}-start.png`));
    result = await during(page, port);
    // The user ends the app; the command must end with it, and take everything it started along.
    const app = [...seen].find(([pid, cmd]) => cmd.includes('quilmo-desktop') && alive(pid));
    check(`run ${round}: the app runs under the command`, !!app);
    if (app) process.kill(app[0], 'SIGTERM');
    const code = await Promise.race([exited, sleep(20000).then(() => 'still running')]);
    check(`run ${round}: the command ends when the app does`, code !== 'still running', String(code));
    await sleep(500);
    const left = [...seen].filter(([pid]) => alive(pid)).map(([pid, cmd]) => `${pid} ${cmd}`);
    check(`run ${round}: nothing it started is left running`, left.length === 0, left.join(' | '));
    return result;
  } finally {
    page?.close();
    writeFileSync(join(artifacts, `run-command-${round}.log`), output);
    rmSync(logs, { recursive: true, force: true });
    for (const [pid] of seen) if (alive(pid)) process.kill(pid, 'SIGKILL');
    if (child.exitCode === null) child.kill('SIGKILL');
  }
}

/** The supervisor's saved reports, once the reports page has settled on a list (the first visit seeds it). */
async function reportsListed(page, round) {
  await go(page, '/supervisor/history');
  const count = await waitFor(async () => ((await savedReports(page)) ?? 0) > 0 && savedReports(page), 60000, `the reports of run ${round}`).catch(
    () => 0,
  );
  await savePicture(page, join(artifacts, `run-command-${round}-reports.png`));
  return count;
}

/**
 * `--fresh` with QLM_DEMO_DIR naming a folder the demo did not make (a mistyped home folder, say): refused
 * before anything is set up, and nothing in it deleted.
 */
async function freshRefused() {
  const other = mkdtempSync(join(tmpdir(), 'qlm-run-command-not-demo-'));
  writeFileSync(join(other, 'documento.txt'), 'do usuário');
  try {
    const child = spawn('bash', [join(root, 'scripts', 'run.sh'), '--fresh'], {
      env: { ...process.env, ...ports, QLM_DEMO_DIR: other },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    const code = await Promise.race([new Promise((r) => child.on('exit', r)), sleep(60000).then(() => 'still running')]);
    if (code === 'still running') child.kill('SIGKILL');
    check(
      '--fresh on a folder the demo did not make is refused, in Portuguese',
      code === 1 && output.includes(`--fresh recusado: a pasta ${other} não foi criada pela demonstração`),
      `${code}: ${output.trim().slice(0, 300)}`,
    );
    check(
      '--fresh refused deletes nothing',
      existsSync(join(other, 'documento.txt')) && readdirSync(other).length === 1,
      readdirSync(other).join(),
    );
  } finally {
    rmSync(other, { recursive: true, force: true });
  }
}

try {
  await freshRefused();
  const first = await once(1, {
    during: async (page, port) => {
      await typeInto(page, 'input[aria-label="Email"]', CARLOS.email);
      await typeInto(page, 'input[aria-label="Senha"]', CARLOS.password);
      await typeInto(page, 'input[aria-label="Servidor"]', `127.0.0.1:${port}`);
      await press(
        page,
        { selector: '[data-page="login"] button[type="submit"]' },
        () => page.evaluate(() => !!document.querySelector('[data-testid="session-shell"]')),
        'the signed-in shell',
        60000,
      );
      const listed = await reportsListed(page, 1);
      // As a user who works a while before quitting: the remembered session and the reports' seeding are
      // on the disk when the run ends.
      await waitFor(() => storedOnDisk(['qev-uc-auth', 'quilmo-reports']), 60000, "the app's storage on the disk").catch(() => null);
      return listed;
    },
  });
  check('run 1: the supervisor signs in and the reports page lists the reports it saved', first > 0, String(first));
  check("run 1: the demo's folder holds the demo's marker", existsSync(join(demoDir, '.quilmo-desktop-demo')));
  const logsBefore = appLogs();
  const second = await once(2, {
    expected: 'shell',
    during: async (page) => ({
      listed: await reportsListed(page, 2),
      signedIn: await page.evaluate(() => !!document.querySelector('[data-testid="session-shell"]')),
      closeTitle: await page.evaluate(() => document.querySelector('button[aria-label^="Fechar ("]')?.title ?? null),
    }),
  });
  check('run 2: the reports the first run saved are still listed', second.listed > 0 && second.listed >= first, `${second.listed} of ${first}`);
  check('run 2: the remembered session still holds once the app has worked with it', second.signedIn);
  // The command's own display has no tray: closing the window minimises it, and its button says so.
  check('run 2: the close button says that closing minimises the window', second.closeTitle === 'Fechar (minimiza a janela)', second.closeTitle);
  const errors = errorsSince(logsBefore);
  check('run 2: the app writes no error line', errors.length === 0, errors.map((l) => l.slice(0, 200)).join(' | '));
  await once(3, { args: ['--fresh'] });
} catch (e) {
  check('the run command, three times', false, e.stack ?? e.message);
} finally {
  rmSync(demoParent, { recursive: true, force: true });
}
console.log(failures() ? `${failures()} check(s) failed` : 'run command: all checks passed');
process.exit(failures() ? 1 : 0);
