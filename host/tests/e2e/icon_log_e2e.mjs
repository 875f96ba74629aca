// The application icon and the framework's lines in the log, through the real host: the main window carries
// the icon (its _NET_WM_ICON property, read back with xprop, holds the pixels of host/icons/32x32.png) and so
// does the tray; Qt's and the web engine's own messages reach quilmo.log only once the level is debug, and
// so do the Qt layer's own steps (windows, refused plug-in calls and scheme requests, permissions).
// Needs an X display (Xvfb) with x11-utils and the built host binary.
//
//   node host/tests/e2e/icon_log_e2e.mjs <host binary> [artifacts dir]
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { anyPage, checker, exitFromPage, hostInstance, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
const { check, failures } = checker();

/** The RGBA pixels of an 8-bit RGBA, non-interlaced PNG (what scripts/make-icons.sh writes). */
function decodePng(file) {
  const bytes = readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 6 || body[12] !== 0) throw new Error(`${file}: not 8-bit RGBA`);
    } else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? out[y * stride + x - 4] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y > 0 ? out[(y - 1) * stride + x - 4] : 0;
      const p = a + b - c;
      const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      out[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, rgba: out };
}

/**
 * How far two RGBA images are apart: the largest difference of any channel, where colour channels of
 * pixels that are (nearly) transparent in both do not count.
 */
function distance(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let worst = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    worst = Math.max(worst, Math.abs(a.rgba[i + 3] - b.rgba[i + 3]));
    if (a.rgba[i + 3] < 16 && b.rgba[i + 3] < 16) continue;
    for (let k = 0; k < 3; k++) worst = Math.max(worst, Math.abs(a.rgba[i + k] - b.rgba[i + k]));
  }
  return worst;
}

/** The 32 x 32 image of an X window's _NET_WM_ICON (a list of width, height and ARGB cardinals). */
function windowIcon(windowId, size = 32) {
  const text = execFileSync('xprop', ['-id', windowId, '-notype', '32c', '_NET_WM_ICON'], { encoding: 'utf8' });
  const values = (text.split('=')[1] ?? '').split(',').map((v) => Number(v.trim())).filter((v) => !Number.isNaN(v));
  for (let i = 0; i + 2 <= values.length; ) {
    const [w, h] = [values[i], values[i + 1]];
    if (!w || !h) break;
    if (w === size && h === size) {
      const rgba = Buffer.alloc(w * h * 4);
      values.slice(i + 2, i + 2 + w * h).forEach((argb, p) => {
        rgba[p * 4] = (argb >>> 16) & 0xff;
        rgba[p * 4 + 1] = (argb >>> 8) & 0xff;
        rgba[p * 4 + 2] = argb & 0xff;
        rgba[p * 4 + 3] = (argb >>> 24) & 0xff;
      });
      return { width: w, height: h, rgba, sizes: values.length };
    }
    i += 2 + w * h;
  }
  return null;
}

/** The ids of the X windows named `title` that carry an icon property. */
function windowsTitled(title) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  return tree
    .split('\n')
    .filter((l) => l.includes(`"${title}"`))
    .map((l) => l.trim().split(/\s+/)[0])
    .filter((id) => {
      try {
        return execFileSync('xprop', ['-id', id, '_NET_WM_ICON'], { encoding: 'utf8' }).includes('=');
      } catch {
        return false;
      }
    });
}

const host = hostInstance({ binary, artifacts, name: 'icon-log' });
const logText = () => {
  const dir = join(host.home, 'data', 'com.quilmo.desktop', 'logs');
  try {
    return readdirSync(dir)
      .filter((f) => f.endsWith('.log'))
      .map((f) => readFileSync(join(dir, f), 'utf8'))
      .join('');
  } catch {
    return '';
  }
};
const logHas = (pattern) => waitFor(() => pattern.test(logText()), 5000, String(pattern)).then(() => true, () => false);

let running;
let page;
try {
  const icon = decodePng(join(root, 'host', 'icons', '32x32.png'));
  running = host.start();
  page = await host.attach('main', anyPage, { until: () => !!document.getElementById('root')?.childElementCount });

  // The icon, as the window system and the tray have it.
  const ids = await waitFor(() => windowsTitled('Quilmo Desktop'), 10000, 'the main window with an icon').catch(() => []);
  const shown = ids.map((id) => windowIcon(id)).find(Boolean);
  check('the main window carries a 32 x 32 icon', !!shown, ids.join(', ') || 'no window with an icon');
  if (shown) check('the main window\'s icon is the application icon', distance(shown, icon) <= 2, `difference ${distance(shown, icon)}`);
  const tray = (await page.call('e2e_tray_icon')).value;
  const trayImage = tray && { width: tray.width, height: tray.height, rgba: Buffer.from(tray.rgba, 'base64') };
  check('the tray shows the application icon', !!trayImage && distance(trayImage, icon) <= 2, trayImage ? `difference ${distance(trayImage, icon)}` : 'no tray icon');

  // Framework messages at info: nothing of Qt's warning; at debug: the warning, the page's console and the
  // Qt layer's own steps.
  await page.call('e2e_qt_warning', { text: 'qlm-e2e-qt-warning-at-info' });
  await page.evaluate(() => console.warn('qlm-e2e-console-at-info'));
  await sleep(500);
  check('at info a Qt warning stays out of the log', !logText().includes('qlm-e2e-qt-warning-at-info'));
  check('at info the page\'s console stays out of the log', !logText().includes('qlm-e2e-console-at-info'));
  check('the level goes to debug', (await page.call('set_log_level', { level: 'debug' })).ok === true);
  await page.call('e2e_qt_warning', { text: 'qlm-e2e-qt-warning-at-debug' });
  check('at debug a Qt warning is in the log at its level', await logHas(/\[WARN\] qt: qlm-e2e-qt-warning-at-debug\n/));
  await page.evaluate(() => console.warn('qlm-e2e-console-at-debug'));
  check('at debug the page\'s console is in the log', await logHas(/\] js: .*qlm-e2e-console-at-debug/));

  await page.plugin('window', 'no_such_operation');
  check('a plug-in call refused is logged at debug', await logHas(/\[DEBUG\] plugin call refused: window\.no_such_operation/));
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        const script = Object.assign(document.createElement('script'), { src: '/no-such-asset.js' });
        script.onerror = script.onload = () => (script.remove(), resolve(null));
        document.head.appendChild(script);
      }),
  );
  check('a scheme request refused is logged at debug', await logHas(/\[DEBUG\] scheme request refused: app:\/\/localhost\/no-such-asset\.js/));
  await page.evaluate(() => navigator.mediaDevices.getUserMedia({ audio: true }).then((s) => s.getTracks().forEach((t) => t.stop()), () => null));
  check('a permission asked is logged with its answer', await logHas(/\[DEBUG\] permission asked: MediaAudioCapture by app:\/\/localhost.*: granted/));
  await page.plugin('webview', 'create_webview_window', { label: 'toast-77', url: '/toast?title=t&body=b', width: 300, height: 80 });
  check('a window created is logged at debug', await logHas(/\[DEBUG\] window created: toast-77/));
  const both = await waitFor(async () => {
    const found = windowsTitled('Quilmo Desktop');
    return found.length >= 2 ? found : null;
  }, 10000, 'the second window').catch(() => windowsTitled('Quilmo Desktop'));
  check(
    'a second window (a toast) carries the icon too',
    both.length >= 2 && both.every((id) => distance(windowIcon(id) ?? {}, icon) <= 2),
    both.join(', '),
  );
  await page.plugin('window', 'destroy', { label: 'toast-77' });
  check('a window destroyed is logged at debug', await logHas(/\[DEBUG\] window destroyed: toast-77/));

  const code = await exitFromPage(running, page);
  page = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('icon and framework log run', false, e.stack ?? e.message);
} finally {
  if (running && page) await exitFromPage(running, page);
  const text = logText();
  await host.stop('host-icon-log.log', { append: () => `\n--- log file ---\n${text}` });
}
console.log(failures() ? `${failures()} check(s) failed` : 'icon and framework log: all checks passed');
process.exit(failures() ? 1 : 0);
