// The README's run command, tried twice in a row as a new user would: each time it prints one sign-in line
// with the scheme the stand-in really serves, the app comes up on its own display, and once the app ends,
// nothing the command started is left running (so the second start finds its ports and display free).
// Needs the host already built (the command's own build step then has nothing to do).
//
//   node host/tests/e2e/run_command_e2e.mjs [artifacts dir]
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { checker, freePort, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const artifacts = process.argv[2] ?? join(root, 'test-artifacts');
mkdirSync(artifacts, { recursive: true });
const { check, failures } = checker();

/** Every process below `pid`, with its command line. */
function descendants(pid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const walk = (p) => {
    for (const c of children.get(p) ?? []) {
      let cmd = '';
      try {
        cmd = readFileSync(`/proc/${c}/cmdline`, 'utf8').replaceAll('\0', ' ').trim();
      } catch {
        continue;
      }
      out.push({ pid: c, cmd });
      walk(c);
    }
  };
  walk(pid);
  return out;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ');
  } catch {
    return false;
  }
};

async function once(round) {
  const port = await freePort();
  const devtools = await freePort();
  const logs = mkdtempSync(join(tmpdir(), 'qlm-run-command-'));
  const env = {
    ...process.env,
    QLM_DEVSERVER_PORT: String(port),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${devtools}`,
    // Out of the way of a demo or another run on this machine.
    STACK_LOG_DIR: logs,
    SIP_RUNTIME_DIR: join(logs, 'sip'),
    SIP_PORT: String(await freePort()),
    SIP_WS_PORT: String(await freePort()),
    SIP_WSS_PORT: String(await freePort()),
    SIP_TRACE_PORT: String(await freePort()),
  };
  // As on a machine without a desktop: the command brings its own display and, where none answers, audio.
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.PULSE_SERVER;
  const child = spawn('bash', [join(root, 'scripts', 'run.sh')], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const seen = new Map();
  const remember = () => descendants(child.pid).forEach((p) => seen.set(p.pid, p.cmd));
  try {
    await waitFor(async () => {
      remember();
      const r = await fetch(`http://127.0.0.1:${devtools}/json/list`).catch(() => null);
      return r?.ok && (await r.json()).some((t) => t.url.startsWith('app://localhost/login'));
    }, 300000, `the sign-in page of run ${round}`);
    await sleep(1000);
    remember();
    const signInLines = output.split('\n').filter((l) => /login|sign in/i.test(l) && /:\/\/127\.0\.0\.1/.test(l));
    check(`run ${round}: one sign-in line, over https`, signInLines.length === 1 && signInLines[0].includes(`https://127.0.0.1:${port}`), signInLines.join(' | '));
    const r = await fetch(`http://127.0.0.1:${devtools}/json/list`);
    const pages = (await r.json()).map((t) => t.url);
    check(`run ${round}: the app shows its sign-in page`, pages.some((u) => u.startsWith('app://localhost/login')), pages.join(', '));
    // The user ends the app; the command must end with it, and take everything it started along.
    const app = [...seen].find(([pid, cmd]) => cmd.includes('quilmo-desktop') && alive(pid));
    check(`run ${round}: the app runs under the command`, !!app);
    if (app) process.kill(app[0], 'SIGTERM');
    const code = await Promise.race([exited, sleep(20000).then(() => 'still running')]);
    check(`run ${round}: the command ends when the app does`, code !== 'still running', String(code));
    await sleep(500);
    const left = [...seen].filter(([pid]) => alive(pid)).map(([pid, cmd]) => `${pid} ${cmd}`);
    check(`run ${round}: nothing it started is left running`, left.length === 0, left.join(' | '));
  } finally {
    writeFileSync(join(artifacts, `run-command-${round}.log`), output);
    rmSync(logs, { recursive: true, force: true });
    for (const [pid] of seen) if (alive(pid)) process.kill(pid, 'SIGKILL');
    if (child.exitCode === null) child.kill('SIGKILL');
  }
}

try {
  await once(1);
  await once(2);
} catch (e) {
  check('the run command, twice', false, e.stack ?? e.message);
}
console.log(failures() ? `${failures()} check(s) failed` : 'run command: all checks passed');
process.exit(failures() ? 1 : 0);
