// What every end-to-end run of the real host needs: a throwaway home, the host started with the page hooks
// and its DevTools endpoint, pages attached by path, and the pass/fail tally.
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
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
 * A child process whose output is kept. `end` asks it to stop and kills it if it has not within `ms`.
 */
export function launch(program, args = [], env = process.env) {
  const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  async function end(ms = 5000) {
    child.kill('SIGTERM');
    await Promise.race([exited, sleep(ms)]);
    child.kill('SIGKILL');
  }
  return { child, exited, output: () => output, end };
}

/** The exit code of `proc`, or 'still running' if it has not ended within `ms`. */
/** A TCP port nobody listens on at the moment of asking. */
export const freePort = () =>
  new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

/** Whether something accepts connections on `port` of this machine. */
export const portOpen = (port) =>
  new Promise((resolve) => {
    const c = connect(port, '127.0.0.1');
    c.once('connect', () => (c.destroy(), resolve(true)));
    c.once('error', () => resolve(false));
  });

const run = promisify(execFile);

/** The TCP ports something on this machine listens on now, from the kernel's tables. */
function listeningPorts() {
  const ports = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text = '';
    try {
      text = readFileSync(table, 'utf8');
    } catch {
      continue;
    }
    for (const line of text.split('\n').slice(1)) {
      const [, local, , state] = line.trim().split(/\s+/);
      if (state === '0A' && local) ports.add(parseInt(local.split(':').pop(), 16));
    }
  }
  return ports;
}

/**
 * An X display number nobody holds at the moment of asking (no socket, no lock file), as ":N". Runs that
 * share the machine pick from a wide range, so two of them rarely even try the same one.
 */
export function freeDisplay() {
  for (;;) {
    const n = 500 + Math.floor(Math.random() * 4000);
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return `:${n}`;
  }
}

/**
 * A private X display with a window manager (openbox), once both answer; `env` carries DISPLAY and HOME;
 * `screen` is its size.
 * Answers the processes, to be ended last first.
 */
export async function startDesktop(display, env, screen = '1920x1080') {
  const procs = [launch('Xvfb', [display, '-screen', '0', `${screen}x24`, '-nolisten', 'tcp'], env)];
  const answers = (program, args) => () => run(program, args, { env }).then(() => true, () => null);
  await waitFor(answers('xdpyinfo', []), 30000, 'the X display');
  procs.push(launch('openbox', ['--sm-disable'], env));
  await waitFor(answers('wmctrl', ['-m']), 30000, 'the window manager');
  return procs;
}

export const exitCode = (proc, ms) => Promise.race([proc.exited, sleep(ms).then(() => 'still running')]);

/**
 * Ends the host from its page, as the tray's "Sair" does in the end, so the web view writes its storage to
 * disk; kills it if it has not ended within `ms`. Closes the page and answers what `exitCode` answers.
 */
export async function exitFromPage(proc, page, ms = 15000) {
  // The page goes away with the process, so its answer never comes: do not wait for it.
  page.evaluate(() => void window.__qlmHost?.pluginCall('process', 'exit', { code: 0 })).catch(() => null);
  const code = await exitCode(proc, ms);
  if (code === 'still running') proc.child.kill('SIGKILL');
  page.close();
  return code;
}

/** `page.evaluate` that answers null after `ms` (an evaluation sent while the page navigates may never be). */
export const evaluateWithin = (page, fn, arg, ms = 2000) =>
  Promise.race([page.evaluate(fn, arg), sleep(ms).then(() => null)]);

/** Types into a controlled field the way a keyboard would reach React. */
export const typeInto = (page, selector, value) =>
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

/** Saves the page's picture to `file` where the page still gives one: a failed run's picture is only an aid. */
export async function savePicture(page, file) {
  try {
    writeFileSync(file, await page.screenshot());
  } catch {
    // no picture then
  }
}

/** For `attach`: whichever application page there is, wherever its router has taken it. */
export const anyPage = () => true;

/** For `attach`: the main window's page, wherever its router has taken it (other windows name theirs). */
export const mainWindowPage = (url) => !url.searchParams.has('qlmWindow');

/**
 * One host in a home of its own. `start` may be called again for the starts that follow the first (they
 * share the home, the bus and the DevTools port); `stop` ends them all and keeps the first one's output.
 */
export function hostInstance({ binary, artifacts, name = 'host', env: extra = {} }) {
  mkdirSync(artifacts, { recursive: true });
  // QLM_DEVTOOLS_PORT_BASE keeps the hosts of runs that share a machine on ports of their own; within the
  // range, a port another host already listens on is never taken (its pages would be attached instead).
  const base = Number(process.env.QLM_DEVTOOLS_PORT_BASE ?? 9800);
  const taken = listeningPorts();
  let port;
  do port = base + Math.floor(Math.random() * 150);
  while (taken.has(port) && taken.size < 150);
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
    const proc = launch(program, args, env);
    procs.push(proc);
    return proc;
  }

  /**
   * Attaches to the application page whose path and query are `path` ("/" for the main window), or, for a
   * function, the first whose URL it accepts. With `until`, also waits for that to be true in the page.
   */
  async function attach(label, path = '/', { until } = {}) {
    // A window other than the main one carries its label in its address: a path names the page without it.
    const ownPart = (url) => {
      const query = url.search.slice(1).split('&').filter((kv) => kv && !kv.startsWith('qlmWindow='));
      return url.pathname + (query.length ? `?${query.join('&')}` : '');
    };
    const wanted = typeof path === 'function' ? path : (url) => ownPart(url) === path;
    await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/json/version`)).ok, 30000, 'DevTools endpoint');
    const target = await waitFor(
      async () => (await listPages(port)).find((p) => p.url.startsWith('app://localhost/') && wanted(new URL(p.url))),
      20000,
      `the ${label} page`,
    );
    const page = await CdpPage.attach(target.webSocketDebuggerUrl);
    // An evaluation sent while the page is still navigating may never be answered: each try has its own limit.
    const ready = () => evaluateWithin(page, () => !!window.__qlmHost && !!window.__qlmWire, null, 1000);
    await waitFor(ready, 20000, `the ${label} seam`);
    if (until) await waitFor(() => evaluateWithin(page, until, null, 1000), 30000, `the ${label} page to be ready`);
    /** A command or plug-in operation through the page's own seam: {ok, value} or {ok: false, error}. */
    page.call = (command, args = {}) =>
      page.evaluate(
        async ([n, a]) => {
          try {
            return { ok: true, value: await window.__qlmHost.invoke(n, a) };
          } catch (e) {
            return { ok: false, error: String(e?.message ?? e) };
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

  /**
   * Ends every start and writes the first one's output to `logName` (with `every`, all of them in order);
   * `append` is called once they have ended, before the home goes, and what it answers is added.
   */
  async function stop(logName = `host-${name}.log`, { every = false, append } = {}) {
    await Promise.all(procs.map((p) => p.end()));
    const outputs = (every ? procs : procs.slice(0, 1)).map((p) => p.output());
    writeFileSync(join(artifacts, logName), outputs.join('\n----\n') + (append ? append() : ''));
    rmSync(home, { recursive: true, force: true });
  }

  return { env, home, runtime, port, start, attach, stop };
}

/**
 * Runs in the page: the first element matching `selector` whose text contains `text` (or is it, with
 * `exact`), scrolled into view, once it is laid out, enabled and the element at its own centre (no overlay,
 * no animation still covering it). Answers {state: 'ready', x, y} (its centre; with `press`, it has been
 * pressed: state 'pressed'), or the state that keeps it from being pressed yet.
 */
async function targetInPage({ selector, text, exact, press }) {
  const matches = (el) => text == null || (exact ? el.textContent.trim() === text : el.textContent.includes(text));
  const el = [...document.querySelectorAll(selector)].find(matches);
  if (!el) return { state: 'not there' };
  el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  // A frame drawn since it appeared; a window out of sight draws none, so not for long.
  await Promise.race([new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))), new Promise((r) => setTimeout(r, 100))]);
  const r = el.getBoundingClientRect();
  if (r.width === 0 || r.height === 0 || getComputedStyle(el).visibility === 'hidden') return { state: 'not drawn' };
  if (el.disabled || el.getAttribute('aria-disabled') === 'true') return { state: 'disabled' };
  const [x, y] = [r.x + r.width / 2, r.y + r.height / 2];
  const hit = document.elementFromPoint(x, y);
  if (!hit || !(hit === el || el.contains(hit))) return { state: `covered by ${hit ? hit.tagName.toLowerCase() : 'nothing'}` };
  if (!press) return { state: 'ready', x, y };
  el.click();
  return { state: 'pressed', x, y };
}

/** One look at `target` ({selector, text, exact}); with `press`, pressed if it can take it. */
const lookAt = async (page, target, press) =>
  (await evaluateWithin(page, targetInPage, { ...target, press })) ?? { state: 'no answer from the page' };

/**
 * Waits until what `target` ({selector, text, exact}) names can take a press, and answers its centre {x, y}
 * (for a real mouse click there). Throws naming `what` and its last state after `ms`.
 */
export async function whenPressable(page, target, what, ms = 20000) {
  const end = Date.now() + ms;
  let last = { state: 'never looked at' };
  while (Date.now() < end) {
    last = await lookAt(page, target, false);
    if (last.state === 'ready') return { x: last.x, y: last.y };
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (it was ${last.state})`);
}

/**
 * Presses what `target` ({selector, text, exact}) names once, as soon as it can take the press; answers
 * when (Date.now()) it was pressed. Throws naming `what` and its last state after `ms`.
 */
export async function pressOnce(page, target, what, ms = 20000) {
  const end = Date.now() + ms;
  let last = { state: 'never looked at' };
  while (Date.now() < end) {
    const at = Date.now();
    last = await lookAt(page, target, true);
    if (last.state === 'pressed') return at;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (it was ${last.state})`);
}

/**
 * Presses what `target` ({selector, text, exact}) names once it can take the press, and waits for the state
 * the press brings (`until`, checked from here, truthy when reached; its value is answered). A press made
 * before the page could act on it (the button drawn before its call was ready) is made again while the
 * button is still there to press; the state, not the press, ends the wait. Throws naming `what` and the
 * button's last state after `ms`.
 */
export async function press(page, target, until, what, ms = 20000) {
  const end = Date.now() + ms;
  let last = { state: 'never looked at' };
  while (Date.now() < end) {
    last = await lookAt(page, target, true);
    const settle = Date.now() + (last.state === 'pressed' ? 3000 : 200);
    do {
      const reached = await Promise.resolve()
        .then(until)
        .catch(() => null);
      if (reached) return reached;
      await sleep(100);
    } while (Date.now() < settle && Date.now() < end);
  }
  throw new Error(`timed out waiting for ${what} (the button was ${last.state})`);
}
