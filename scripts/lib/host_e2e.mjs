// What every end-to-end run of the real host needs: a throwaway home, the host started with the page hooks
// and its DevTools endpoint, pages attached by path, and the pass/fail tally.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CdpPage, listPages, waitFor } from './cdp.mjs';

export { waitFor };

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The run's tally: `check` prints one line per expectation; `finish` ends the process with the verdict. */
export function checker() {
  let failures = 0;
  return {
    check(name, ok, detail = '') {
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
      if (!ok) failures++;
    },
    failures: () => failures,
    finish() {
      process.exit(failures ? 1 : 0);
    },
  };
}

/**
 * One host in a home of its own. `start` may be called again for the starts that follow the first (they
 * share the home, the bus and the DevTools port); `stop` ends them all and keeps the first one's output.
 */
export function hostInstance({ binary, artifacts, name = 'host', env: extra = {} }) {
  mkdirSync(artifacts, { recursive: true });
  const port = 9800 + Math.floor(Math.random() * 150);
  const home = mkdtempSync(join(tmpdir(), `qlm-e2e-${name}-`));
  const runtime = join(home, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    QLM_E2E_HOOKS: '1',
    ...extra,
  };
  const procs = [];

  function start(args = [], program = binary) {
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    const proc = { child, exited, output: () => output };
    procs.push(proc);
    return proc;
  }

  /** Attaches to the application page whose path and query are `path` ("/" for the main window). */
  async function attach(label, path = '/') {
    await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/json/version`)).ok, 30000, 'DevTools endpoint');
    const target = await waitFor(
      async () =>
        (await listPages(port)).find((p) => {
          if (!p.url.startsWith('app://localhost/')) return false;
          const url = new URL(p.url);
          return url.pathname + url.search === path;
        }),
      20000,
      `the ${label} page`,
    );
    const page = await CdpPage.attach(target.webSocketDebuggerUrl);
    // An evaluation sent while the page is still navigating may never be answered: each try has its own limit.
    const ready = () => Promise.race([page.evaluate(() => !!window.__qlmHost && !!window.__qlmWire), sleep(1000)]);
    await waitFor(ready, 20000, `the ${label} seam`);
    /** A command or plug-in operation through the page's own seam: {ok, value} or {ok: false, error}. */
    page.call = (command, args = {}) =>
      page.evaluate(
        async ([n, a]) => {
          try {
            return { ok: true, value: await window.__qlmHost.invoke(n, a) };
          } catch (e) {
            return { ok: false, error: String(e.message ?? e) };
          }
        },
        [command, args],
      );
    page.plugin = (plugin, op, args = {}) => page.call(`plugin:${plugin}|${op}`, args);
    page.wire = () => page.evaluate(() => window.__qlmWire);
    /** The payloads of the events named `event` this page heard after the first `from` events. */
    page.heard = async (event, from = 0) =>
      (await page.wire()).events
        .slice(from)
        .filter((e) => e.event === event)
        .map((e) => e.payload);
    return page;
  }

  async function stop(logName = `host-${name}.log`) {
    for (const p of procs) p.child.kill('SIGTERM');
    await Promise.race([Promise.all(procs.map((p) => p.exited)), sleep(5000)]);
    for (const p of procs) p.child.kill('SIGKILL');
    writeFileSync(join(artifacts, logName), procs[0]?.output() ?? '');
    rmSync(home, { recursive: true, force: true });
  }

  return { env, home, port, start, attach, stop };
}
