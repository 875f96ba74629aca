/* global document, process, URL, window */
// The real host signed in against the stand-in server over TLS, for the benchmarks whose figure is what a
// user sees: they run in the host's own engine (its DevTools endpoint), not in the tests' newer Chromium.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { hostInstance, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const WEB = fileURLToPath(new URL('../..', import.meta.url));
export { sleep, waitFor };

/** `--host PATH`, or the release build, or the default one. */
export function hostBinary() {
  const i = process.argv.indexOf('--host');
  const binary =
    i >= 0
      ? process.argv[i + 1]
      : [
          join(WEB, '../host/build/release/quilmo-desktop'),
          join(WEB, '../host/build/default/quilmo-desktop'),
        ].find(existsSync);
  if (!binary) throw new Error('no host build: run scripts/build.sh release (or pass --host)');
  return binary;
}

/** DISPLAY, or an Xvfb of its own on QLM_MY_DISPLAY; answers what ends it. */
export async function ensureDisplay() {
  if (process.env.DISPLAY) return () => undefined;
  const display = process.env.QLM_MY_DISPLAY ?? ':79';
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: 'ignore',
  });
  process.env.DISPLAY = display;
  await sleep(1000);
  return () => xvfb.kill();
}

/** The machine's load average as printed beside every figure. */
export const loadText = () =>
  loadavg()
    .map((x) => x.toFixed(2))
    .join(' ');

/**
 * Starts the stand-in (with `standInArgs`) and the host, signs `email` in by the records `records(url, session)`
 * answers (local-storage key to value), and opens `path`. Answers the attached page, the stand-in, the session
 * and `stop`. `before(server)`, when given, runs once the stand-in is up, before the host starts.
 */
export async function hostSignedIn({ email, standInArgs = [], records, path, name = 'bench', before }) {
  const endDisplay = await ensureDisplay();
  const server = await standInOverTls({ args: ['--quiet', ...standInArgs] });
  const work = mkdtempSync(join(tmpdir(), `qlm-${name}-`));
  const host = hostInstance({
    binary: hostBinary(),
    artifacts: work,
    name,
    env: {
      QTWEBENGINE_CHROMIUM_FLAGS:
        `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim(),
    },
  });
  const stop = async () => {
    await host.stop();
    await server.stop();
    rmSync(work, { recursive: true, force: true });
    endDisplay();
  };
  try {
    const session = (
      await server.json('/api/v1/auth/login', {
        method: 'POST',
        body: { email, password: 'Quilmo@2024', client_type: 'desktop' },
      })
    ).data;
    await before?.(server);
    host.start();
    const page = await host.attach('main', () => true);
    await page.evaluate(
      (r) => {
        for (const [k, v] of Object.entries(r)) window.localStorage.setItem(k, v);
      },
      records(server.url, session),
    );
    await page.send('Page.navigate', { url: `app://localhost${path}` });
    await sleep(500);
    await waitFor(
      () => page.evaluate(() => document.readyState === 'complete' && !!window.__qlmHost),
      30000,
      'the signed-in page',
    );
    return { page, server, session, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}

/** The page's timeline while `during` runs, through the page's own DevTools session. */
export async function traced(page, during) {
  const events = [];
  let done;
  const complete = new Promise((resolve) => (done = resolve));
  const listen = (data) => {
    const msg = JSON.parse(String(data));
    if (msg.method === 'Tracing.dataCollected') events.push(...msg.params.value);
    else if (msg.method === 'Tracing.tracingComplete') done();
  };
  page.ws.on('message', listen);
  await page.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: {
      includedCategories: [
        'devtools.timeline',
        'disabled-by-default-devtools.timeline',
        'disabled-by-default-devtools.timeline.stack',
        'blink.user_timing',
        'v8.execute',
      ],
    },
  });
  await page.send('Profiler.enable');
  await page.send('Profiler.setSamplingInterval', { interval: 100 });
  await page.send('Profiler.start');
  const value = await during();
  const { profile } = await page.send('Profiler.stop');
  await page.send('Tracing.end');
  await complete;
  page.ws.off('message', listen);
  return { value, events, profile };
}
