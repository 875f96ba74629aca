// The main window's first size on a small laptop screen (1024 x 700, a window manager, no panel): the
// sign-in window opens inside the work area with its own window buttons on the screen, before anything
// maximises or resizes it.
import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  anyPage,
  checker,
  evaluateWithin,
  hostInstance,
  freeDisplay,
  startDesktop,
  waitFor,
} from '../../../scripts/lib/host_e2e.mjs';

const run = promisify(execFile);
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();

const SCREEN = { width: 1024, height: 700 };
const display = freeDisplay();
const host = hostInstance({ binary, artifacts, name: 'first-size', env: { DISPLAY: display } });
const xEnv = { ...process.env, DISPLAY: display, HOME: host.home };

const desktop = [];
let page;
try {
  desktop.push(...(await startDesktop(display, xEnv, `${SCREEN.width}x${SCREEN.height}`)));
  const proc = host.start();
  page = await host.attach('main', anyPage);
  await waitFor(
    () =>
      evaluateWithin(page, () => !!document.querySelector('[data-page="login"] button[aria-label="Fechar"]')),
    30000,
    'the sign-in page',
  );

  // Where the window system placed the main window (a frameless window's frame is its client area). The
  // host may hold other windows of its own (toasts), so the main one is asked for by its label.
  const call = (op) => page.evaluate((o) => window.__qlmHost.pluginCall('window', o, { label: 'main' }), op);
  const geometry = await waitFor(
    async () => {
      const [at, size] = [await call('outer_position'), await call('inner_size')];
      return at && size ? { x: at.x, y: at.y, width: size.width, height: size.height } : null;
    },
    15000,
    'the main window geometry',
  );
  // The window manager's own list agrees: the largest window of the process is where the host says.
  const { stdout } = await run('wmctrl', ['-lpG'], { env: xEnv });
  const managed = stdout
    .split('\n')
    .filter((l) => l.split(/\s+/)[2] === String(proc.child.pid))
    .map((l) => l.split(/\s+/).slice(3, 7).map(Number))
    .sort((a, b) => b[2] * b[3] - a[2] * a[3])[0];
  check(
    'the window manager places it where the host says',
    JSON.stringify(managed) === JSON.stringify([geometry.x, geometry.y, geometry.width, geometry.height]),
    `${JSON.stringify(managed)} vs ${JSON.stringify(geometry)}`,
  );
  const inside =
    geometry.x >= 0 &&
    geometry.y >= 0 &&
    geometry.x + geometry.width <= SCREEN.width &&
    geometry.y + geometry.height <= SCREEN.height;
  check('the sign-in window opens inside the 1024 x 700 screen', inside, JSON.stringify(geometry));
  check(
    'it takes the work area it has, not less',
    geometry.width === SCREEN.width && geometry.height === SCREEN.height,
    JSON.stringify(geometry),
  );

  // The page's own window buttons lie on the screen: the window's corner plus where the page draws them.
  const buttons = await page.evaluate(() =>
    ['Minimizar', 'Fechar'].map((label) => {
      const r = document
        .querySelector(`[data-page="login"] button[aria-label="${label}"]`)
        .getBoundingClientRect();
      return { label, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    }),
  );
  for (const b of buttons) {
    const onScreen =
      geometry.x + b.left >= 0 &&
      geometry.y + b.top >= 0 &&
      geometry.x + b.right <= SCREEN.width &&
      geometry.y + b.bottom <= SCREEN.height;
    check(`the sign-in page's "${b.label}" button is on the screen`, onScreen, JSON.stringify(b));
  }
  const maximized = await page.evaluate(() =>
    window.__qlmHost.pluginCall('window', 'is_maximized', { label: 'main' }),
  );
  check('nothing maximised it to get there', maximized === false, `maximised: ${maximized}`);
  writeFileSync(join(artifacts, 'first-size-1024x700.png'), await page.screenshot());
} catch (e) {
  check('the first-size run', false, e.stack ?? String(e));
} finally {
  page?.close();
  await host.stop();
  for (const p of desktop.reverse()) await p.end();
}
finish();
