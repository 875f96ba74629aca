// The programs the real host starts (the link opener, the sound settings, a relaunched host) get the
// environment the host was started with: what the host sets for its web engine (allocator limits, drawing
// backend, engine flags) stays with the engine. Stand-ins first on the search path write down the
// environment they were given. Also the start-up line that names the drawing backend and why. Needs an X
// display (Xvfb) and the built host binary.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { checker, exitCode, hostInstance, mainWindowPage, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();

// What the host sets in its own environment for its engine.
const ENGINE_VARIABLES = [
  'GLIBC_TUNABLES',
  'QT_QUICK_BACKEND',
  'QTWEBENGINE_CHROMIUM_FLAGS',
  'QTWEBENGINE_DISABLE_SANDBOX',
  'WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS',
];

const bin = mkdtempSync(join(tmpdir(), 'qlm-child-env-'));
const seen = join(bin, 'seen');
mkdirSync(seen);
for (const program of ['xdg-open', 'gnome-control-center']) {
  writeFileSync(join(bin, program), `#!/bin/sh\nenv -0 > '${seen}/${program}-'$$\n`);
  chmodSync(join(bin, program), 0o755);
}

/** The environment the stand-in `program` was started with, once it has written it. */
async function recorded(program) {
  const file = await waitFor(() => readdirSync(seen).find((f) => f.startsWith(`${program}-`)), 15000, `${program} to start`);
  await sleep(200);
  const env = {};
  for (const entry of readFileSync(join(seen, file), 'utf8').split('\0')) {
    const eq = entry.indexOf('=');
    if (eq > 0) env[entry.slice(0, eq)] = entry.slice(eq + 1);
  }
  rmSync(join(seen, file));
  return env;
}

/** The engine variables of `env` that differ from the start environment `start`. */
const leaked = (env, start) => ENGINE_VARIABLES.filter((name) => env[name] !== start[name]).map((n) => `${n}=${env[n]}`);

/** The host's environment as its process was started (what /proc keeps of it). */
function processEnvironment(pid) {
  const env = {};
  for (const entry of readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
    const eq = entry.indexOf('=');
    if (eq > 0) env[entry.slice(0, eq)] = entry.slice(eq + 1);
  }
  return env;
}

const logLines = (host) => {
  try {
    return readFileSync(join(host.home, 'data', 'com.quilmo.desktop', 'logs', 'quilmo.log'), 'utf8').split('\n');
  } catch {
    return [];
  }
};

for (const [what, own] of [
  ['a user environment without them', { GLIBC_TUNABLES: undefined, QT_QUICK_BACKEND: undefined }],
  ['a user environment with its own', { GLIBC_TUNABLES: 'glibc.malloc.check=0', QT_QUICK_BACKEND: 'software' }],
]) {
  const host = hostInstance({
    binary,
    artifacts,
    name: 'child-env',
    env: {
      ...own,
      QTWEBENGINE_CHROMIUM_FLAGS: undefined,
      WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: undefined,
      QLM_E2E_USER_SETTING: 'do usuário',
      PATH: `${bin}:${process.env.PATH}`,
    },
  });
  const start = Object.fromEntries(Object.entries(host.env).filter(([, v]) => v !== undefined));
  const first = host.start();
  let main;
  let relaunchedPid = 0;
  try {
    main = await host.attach('main', mainWindowPage);
    const opened = await main.plugin('opener', 'open_url', { url: 'https://example.test/artigo?id=1' });
    check(`${what}: a link opens through the opener`, opened.ok, JSON.stringify(opened));
    const opener = await recorded('xdg-open');
    check(
      `${what}: the opener gets the engine's variables only as the user had them`,
      leaked(opener, start).length === 0,
      leaked(opener, start).join(' | '),
    );
    check(`${what}: the opener keeps the user's own settings`, opener.QLM_E2E_USER_SETTING === 'do usuário');

    const sound = await main.call('open_sound_settings');
    check(`${what}: the sound settings open`, sound.ok, JSON.stringify(sound));
    const settings = await recorded('gnome-control-center');
    check(
      `${what}: the sound settings get the engine's variables only as the user had them`,
      leaked(settings, start).length === 0,
      leaked(settings, start).join(' | '),
    );

    const drawing = logLines(host).filter((l) => / \[INFO\] drawing backend: /.test(l));
    console.log(`     ${drawing.join(' | ')}`);
    check(`${what}: one start-up line names the drawing backend`, drawing.length === 1, drawing.join(' | '));
    if (own.QT_QUICK_BACKEND)
      check(
        `${what}: the line says the QT_QUICK_BACKEND setting was kept`,
        drawing[0]?.endsWith('drawing backend: software (QT_QUICK_BACKEND=software kept from the environment)'),
        drawing[0],
      );
    else
      check(
        `${what}: the line gives the renderer or why the probe failed`,
        /drawing backend: (software|OpenGL) \((the OpenGL renderer .+ draws on the processor|renderer .+|the renderer could not be probed: .+)\)$/.test(
          drawing[0] ?? '',
        ),
        drawing[0],
      );

    // A relaunch starts the new copy in the environment the first one was started with.
    void main.plugin('process', 'restart').catch(() => null);
    const code = await exitCode(first, 20000);
    main.close();
    main = null;
    check(`${what}: the relaunching host ends with exit code 0`, code === 0, String(code));
    const lock = join(host.runtime, 'com.quilmo.desktop.lock');
    relaunchedPid = await waitFor(
      () => {
        const pid = existsSync(lock) ? Number(readFileSync(lock, 'utf8').split('\n')[0]) : 0;
        return pid > 0 && pid !== first.child.pid ? pid : null;
      },
      20000,
      'the relaunched host',
    );
    const relaunched = processEnvironment(relaunchedPid);
    check(
      `${what}: the relaunched host starts with the engine's variables only as the user had them`,
      leaked(relaunched, start).length === 0,
      leaked(relaunched, start).join(' | '),
    );
  } catch (e) {
    check(`${what}: child environment run`, false, e.stack ?? e.message);
  } finally {
    main?.close();
    first.child.kill('SIGKILL');
    // The relaunched copy is no child of this script: it is ended by the process id its lock file holds.
    if (relaunchedPid > 0) {
      await sleep(1000);
      try {
        process.kill(relaunchedPid, 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
    await host.stop('host-child-env.log');
  }
}
rmSync(bin, { recursive: true, force: true });
finish();
