// The real host signed in as an agent against the stand-in over TLS (and Kamailio when there is one), for
// the benchmarks that measure a working session: the soak and the long-thread figures.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { anyPage, evaluateWithin, freePort, hostInstance, portOpen, press, typeInto, waitFor } from './host_e2e.mjs';
import { standInOverTls } from './stand_in_tls.mjs';
import { parentPid, processTree, treePss } from './tree_pss.mjs';

const root = join(import.meta.dirname, '..', '..');
export const AGENT = { email: 'ana.souza@demo.quilmo.test', password: 'Quilmo@2024', extension: '1001' };

/** Kamailio on free ports, in a process group of its own; null when it is not installed or does not start. */
export async function startSip() {
  if (spawnSync('bash', ['-c', 'command -v kamailio'], { stdio: 'ignore' }).status !== 0) return null;
  const runtime = mkdtempSync(join(tmpdir(), 'qlm-bench-sip-'));
  const [ws, sip, wss] = [await freePort(), await freePort(), await freePort()];
  const env = { ...process.env, SIP_RUNTIME_DIR: runtime, SIP_PORT: String(sip), SIP_WS_PORT: String(ws), SIP_WSS_PORT: String(wss) };
  const child = spawn('bash', [join(root, 'sip', 'start.sh')], { env, detached: true, stdio: 'ignore' });
  const stop = () => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
    rmSync(runtime, { recursive: true, force: true });
  };
  try {
    await waitFor(() => portOpen(ws), 15000, 'the SIP server');
  } catch {
    stop();
    return null;
  }
  return { url: `ws://127.0.0.1:${ws}`, stop };
}

/** The memory of the process tree of `pid`, counted within the tree (tree_pss.mjs), in MB. */
export function treeMemoryMb(pid) {
  return treePss(pid).tree_pss_kb / 1024;
}

/**
 * The web engine's renderer processes under `pid`. A renderer the zygote forked may keep the zygote's
 * command line: a "zygote" whose parent is a zygote is a renderer too.
 */
export function rendererPids(pid) {
  const type = (p) => {
    try {
      return /--type=(\w+)/.exec(readFileSync(`/proc/${p}/cmdline`, 'utf8'))?.[1] ?? null;
    } catch {
      return null;
    }
  };
  const parent = (p) => {
    try {
      return parentPid(p);
    } catch {
      return 0;
    }
  };
  return processTree(pid)
    .slice(1)
    .filter((p) => type(p) === 'renderer' || (type(p) === 'zygote' && type(parent(p)) === 'zygote'));
}

/**
 * Starts the stand-in (with `serverArgs`), the SIP server when there is one, and the host, and signs in
 * as the agent. Answers the pieces and `stop`.
 */
export async function signedInHost({ binary, artifacts, name, serverArgs = [], env = {} }) {
  const sip = await startSip();
  const server = await standInOverTls({ args: ['--quiet', ...(sip ? ['--sip-server', sip.url] : []), ...serverArgs] });
  const host = hostInstance({
    binary,
    artifacts,
    name,
    env: {
      QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim(),
      ...env,
    },
  });
  const proc = host.start();
  const page = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await waitFor(
    () => evaluateWithin(page, () => !!document.querySelector('[data-page="login"] input[aria-label="Servidor"]')),
    30000,
    'the sign-in form',
  );
  await typeInto(page, 'input[aria-label="Email"]', AGENT.email);
  await typeInto(page, 'input[aria-label="Senha"]', AGENT.password);
  await typeInto(page, 'input[aria-label="Servidor"]', server.url.replace(/^https:\/\//, ''));
  await press(
    page,
    { selector: '[data-page="login"] button[type="submit"]' },
    () =>
      evaluateWithin(page, () => !!window.__qlmSession.store.getState().accessToken && !!document.querySelector('[data-testid="session-shell"]')),
    'the signed-in shell',
    60000,
  );
  /** A stand-in control call. */
  const control = async (path, body = {}) => (await server.json(`/__control${path}`, { method: 'POST', body }))?.data;
  /** A REST call as a seeded user. */
  const as = async (email, method, path, body) =>
    (await control('/messaging/as', { email, method, path: `/api/v1/portal/chat${path}`, body }))?.body;
  async function stop() {
    page.close();
    await host.stop(`${name}-host.log`);
    await server.stop(join(artifacts, `${name}-server.log`));
    sip?.stop();
  }
  return { host, proc, page, server, sip, control, as, stop };
}

/** Sends the router to `path` the way its own links do (no reload: the session and the hub stay). */
export const go = (page, path) =>
  page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate', { state: null }));
  }, path);
