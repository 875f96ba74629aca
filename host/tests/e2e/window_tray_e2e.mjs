// The main window, the tray and the deep-link hand-over of the real host, checked from outside the process
// through the pages' DevTools endpoints. Needs an X display (Xvfb), Debian's trayer (a real tray on it) and
// the built host binary; the last run, on a display of its own with a window manager, has no tray at first.
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  checker,
  exitCode,
  freeDisplay,
  hostInstance,
  launch,
  mainWindowPage,
  sleep,
  startDesktop,
  waitFor,
} from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');

const { check, finish } = checker();
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// A tray on `env`'s display (Debian's trayer), once it has put up its panel. Answers the process.
async function startTray(env) {
  const tray = launch('trayer', [], env);
  const answers = () =>
    promisify(execFile)('xwininfo', ['-name', 'panel'], { env }).then(
      () => true,
      () => null,
    );
  await waitFor(answers, 30000, 'the tray');
  return tray;
}

// One running instance in a throwaway home, with the starts that follow it; its pages tell whether a
// window is visible.
function instance(env = {}) {
  const host = hostInstance({ binary, artifacts, name: 'window', env });
  const holdsLock = () => existsSync(join(host.runtime, 'com.quilmo.desktop.lock'));
  async function attach(label, path) {
    const page = await host.attach(label, path);
    page.visible = async (l) => (await page.plugin('window', 'is_visible', { label: l })).value === true;
    return page;
  }
  return { ...host, holdsLock, attach };
}

// What a page was handed as deep links: the answers of its takes and the "deep-link" batches, in order.
async function linksReceived(page) {
  const wire = await page.wire();
  return {
    taken: wire.replies.filter((r) => r.name === 'take_pending_deep_links' && r.ok).map((r) => r.value),
    emitted: wire.events.filter((e) => e.event === 'deep-link').map((e) => e.payload),
  };
}

const expectedMenu = [
  { kind: 'item', id: 'show', label: 'Mostrar', enabled: true, shortcut: '' },
  {
    kind: 'submenu',
    label: 'Logs',
    children: [
      {
        kind: 'item',
        id: 'logs:open-folder',
        label: 'Abrir pasta de logs',
        enabled: true,
        shortcut: '',
      },
      {
        kind: 'item',
        id: 'logs:export-zip',
        label: 'Exportar logs (.zip)',
        enabled: true,
        shortcut: '',
      },
      {
        kind: 'item',
        id: 'logs:copy-diagnostic',
        label: 'Copiar diagnóstico',
        enabled: true,
        shortcut: '',
      },
      {
        kind: 'item',
        id: 'logs:clear',
        label: 'Limpar logs',
        enabled: true,
        shortcut: '',
      },
      { kind: 'separator' },
      {
        kind: 'submenu',
        label: 'Nível de log',
        children: [
          {
            kind: 'check',
            id: 'logs:level:info',
            label: 'Info (recomendado)',
            enabled: true,
            shortcut: '',
            checked: true,
          },
          {
            kind: 'check',
            id: 'logs:level:debug',
            label: 'Debug',
            enabled: true,
            shortcut: '',
            checked: false,
          },
          {
            kind: 'check',
            id: 'logs:level:trace',
            label: 'Trace',
            enabled: true,
            shortcut: '',
            checked: false,
          },
        ],
      },
    ],
  },
  { kind: 'separator' },
  { kind: 'item', id: 'quit', label: 'Sair', enabled: true, shortcut: '' },
];
// Its centre lands on the main window's bottom-right corner, so it covers the point probed there.
const toastAtCorner = {
  label: 'toast-9',
  url: '/toast?e2e=1',
  width: 360,
  height: 160,
  x: 0,
  y: 0,
  focus: true,
};

// Run 1: links, close and show, the tray's own items, the visibility probe, and the quit request.
{
  const host = instance();
  let tray;
  let first;
  let main;
  let toast;
  try {
    tray = await startTray(process.env);
    first = host.start(['QUILMO://open?from=start']);
    // Started as soon as the first holds its lock, long before its page can ask for links: the running
    // instance has to keep the link until the page's take.
    await waitFor(host.holdsLock, 20000, 'the first start to hold its lock');
    const early = host.start(['quilmo://dial?number=111']);
    const earlyCode = await exitCode(early, 20000);
    check(
      'a start while the first is still starting exits with code 0',
      earlyCode === 0,
      `code ${earlyCode}`,
    );
    main = await host.attach('main', mainWindowPage);

    const booted = await waitFor(
      async () => {
        const { taken } = await linksReceived(main);
        return taken.length ? taken : null;
      },
      20000,
      "the page's take",
    );
    check(
      'links of the first start and of a start before the take reach the page by its take, in order',
      same(booted, [['quilmo://open?from=start', 'quilmo://dial?number=111']]),
      JSON.stringify(booted),
    );

    // After the take: one batch, emitted to the page, and the hidden window comes forward.
    await main.plugin('window', 'hide', { label: 'main' });
    const late = host.start(['quilmo://dial?number=222']);
    check('a later start with a link exits with code 0', (await exitCode(late, 20000)) === 0);
    const batches = await waitFor(
      async () => {
        const { emitted } = await linksReceived(main);
        return emitted.length ? emitted : null;
      },
      10000,
      'the emitted link',
    );
    check(
      'a link after the take arrives as one "deep-link" batch',
      same(batches, [['quilmo://dial?number=222']]),
      JSON.stringify(batches),
    );
    check('the later start brought the main window back', await main.visible('main'));
    const plain = host.start([]);
    check('a later start without a link exits with code 0', (await exitCode(plain, 20000)) === 0);
    const again = await main.call('take_pending_deep_links');
    check('a second take is empty', again.ok && same(again.value, []), JSON.stringify(again));

    // A close request hides the window; the process lives on and show_main_window brings it back.
    await main.plugin('window', 'close', { label: 'main' });
    await sleep(300);
    check('closing the main window hides it', !(await main.visible('main')));
    check('the process lives on after the close', (await exitCode(first, 500)) === 'still running');
    check('show_main_window answers null', (await main.call('show_main_window')).value === null);
    check('show_main_window brings it back', await main.visible('main'));

    const menu = (await main.call('e2e_tray_menu')).value;
    check(
      'the tray menu holds the items, submenus and check marks as built',
      same(menu, expectedMenu),
      JSON.stringify(menu),
    );
    for (const [how, action] of [
      ['"Mostrar"', () => main.call('e2e_tray_choose', { id: 'show' })],
      ['a left click on the icon', () => main.call('e2e_tray_click', { button: 'left' })],
    ]) {
      await main.plugin('window', 'hide', { label: 'main' });
      await action();
      check(`${how} shows the main window`, await main.visible('main'));
    }
    await main.plugin('window', 'hide', { label: 'main' });
    await main.call('e2e_tray_click', { button: 'right' });
    check('a right click on the icon leaves the main window hidden', !(await main.visible('main')));
    await main.call('show_main_window');

    // Seen by the user: a main window that is not active, with a toast over its bottom-right corner, is not.
    const box = await main.evaluate(() => ({
      x: window.screenX,
      y: window.screenY,
      w: window.outerWidth,
      h: window.outerHeight,
    }));
    await main.plugin('webview', 'create_webview_window', {
      ...toastAtCorner,
      x: box.x + box.w - toastAtCorner.width / 2,
      y: box.y + box.h - toastAtCorner.height / 2,
    });
    toast = await host.attach('toast-9', toastAtCorner.url);
    await toast.plugin('window', 'set_focus', { label: 'toast-9' });
    await sleep(300);
    const seenCovered = await main.call('main_window_seen');
    check(
      'main_window_seen is false while a toast covers the bottom-right corner',
      seenCovered.value === false,
      JSON.stringify(seenCovered),
    );
    await toast.plugin('window', 'hide', { label: 'toast-9' });
    await sleep(300);
    const seenClear = await main.call('main_window_seen');
    check(
      'main_window_seen is true once the corner is clear',
      seenClear.value === true,
      JSON.stringify(seenClear),
    );
    await main.plugin('window', 'hide', { label: 'main' });
    const seenHidden = await main.call('main_window_seen');
    check(
      'main_window_seen is false while the main window is hidden',
      seenHidden.value === false,
      JSON.stringify(seenHidden),
    );
    await main.call('show_main_window');
    // A page that was hidden and shown again may not hand out a frame at once; the picture is only an aid.
    const shot = await Promise.race([main.screenshot(), sleep(3000).then(() => null)]);
    if (shot) writeFileSync(join(artifacts, 'host-window-tray.png'), shot);

    // "Sair" with the main window present only asks the pages, and the application root of the main window
    // then ends the process. To hear what every window is sent, the main window first shows a page without
    // that root (the toast page), so nothing ends before both have reported over their DevTools connections.
    const heard = { main: [], toast: [] };
    const report = (page, into) =>
      page.ws.on('message', (data) => {
        const msg = JSON.parse(String(data));
        const text = msg.method === 'Runtime.consoleAPICalled' ? msg.params.args[0]?.value : undefined;
        if (typeof text === 'string' && text.startsWith('qlm-heard ')) into.push(JSON.parse(text.slice(10)));
      });
    report(main, heard.main);
    report(toast, heard.toast);
    const listenForQuit = () =>
      window.__qlmHost.listen('request-quit', (e) => console.log('qlm-heard ' + JSON.stringify(e.payload)));
    await main.evaluate(() => location.assign('/toast?title=Quilmo&body=main'));
    await waitFor(
      () => main.evaluate(() => location.pathname === '/toast' && !!window.__qlmHost).catch(() => false),
      15000,
      'the main window to show the toast page',
    );
    await main.evaluate(listenForQuit);
    await toast.evaluate(listenForQuit);
    await toast.call('e2e_tray_choose', { id: 'quit' });
    await waitFor(() => heard.main.length > 0 && heard.toast.length > 0, 10000, 'both windows to hear "request-quit"').catch(
      () => null,
    );
    check(
      '"Sair" sends "request-quit" with a null payload to every window',
      same(heard, { main: [null], toast: [null] }),
      JSON.stringify(heard),
    );
    // Back on the application root, "Sair" ends the process; it is chosen again until the root listens.
    await main.evaluate(() => location.assign('/'));
    let code = 'still running';
    for (let i = 0; i < 10 && code === 'still running'; i++) {
      void toast.call('e2e_tray_choose', { id: 'quit' }).catch(() => null);
      code = await exitCode(first, 2000);
    }
    check('the page ends the process with code 0 after "request-quit"', code === 0, `code ${code}`);
  } catch (e) {
    check('window, tray and deep-link run', false, e.stack ?? e.message);
  } finally {
    main?.close();
    toast?.close();
    await host.stop('host-window-tray.log');
    await tray?.end();
  }
}

// Run 2: with no main window left, the log items still reach the other windows and "Sair" ends the process.
// The main page is gone, so nothing answers the log items with dialogs.
{
  const host = instance();
  const first = host.start([]);
  let main;
  let toast;
  try {
    main = await host.attach('main', mainWindowPage);

    // The scheme counts as registered only once the set-up has installed this executable as its handler.
    const unregistered = await main.call('deep_link_registered');
    check(
      'deep_link_registered is false before the desktop entry is installed',
      unregistered.value === false,
      JSON.stringify(unregistered),
    );
    execFileSync(
      join(import.meta.dirname, '..', '..', '..', 'scripts', 'install-desktop-entry.sh'),
      [binary],
      {
        env: host.env,
        stdio: 'ignore',
      },
    );
    const after = await main.call('deep_link_registered');
    check('deep_link_registered is true once it is', after.value === true, JSON.stringify(after));

    await main.plugin('webview', 'create_webview_window', toastAtCorner);
    toast = await host.attach('toast-9', toastAtCorner.url);
    // Only the main window itself may remove it; its page goes with it, and may never answer.
    void main.plugin('window', 'destroy', { label: 'main' }).catch(() => null);
    await waitFor(
      async () => !(await toast.plugin('window', 'get_all_windows')).value.includes('main'),
      5000,
      'the main window to go',
    );

    const ids = [
      'logs:open-folder',
      'logs:export-zip',
      'logs:copy-diagnostic',
      'logs:clear',
      'logs:level:info',
      'logs:level:debug',
      'logs:level:trace',
    ];
    const before = (await toast.wire()).events.length;
    for (const id of ids) await toast.call('e2e_tray_choose', { id });
    const heard = await waitFor(
      async () => {
        const h = await toast.heard('tray-logs-action', before);
        return h.length >= ids.length ? h : null;
      },
      5000,
      'the log items',
    ).catch(() => null);
    check(
      'every log item sends exactly its id as "tray-logs-action"',
      same(heard, ids),
      JSON.stringify(heard),
    );

    void toast.call('e2e_tray_choose', { id: 'quit' });
    const code = await exitCode(first, 10000);
    check('"Sair" without a main window ends the process with code 0', code === 0, `code ${code}`);
  } catch (e) {
    check('tray without a main window', false, e.stack ?? e.message);
  } finally {
    main?.close();
    toast?.close();
    await host.stop('host-window-tray-no-main.log');
  }
}
// Run 3: a desktop with no tray (GNOME's default, a bare window manager): closing the main window minimises
// it, and it comes back; a tray that appears later is used, and when it goes away again, a window hidden to
// it comes back minimised.
{
  const display = freeDisplay();
  const host = instance({ DISPLAY: display });
  const xEnv = { ...process.env, DISPLAY: display, HOME: host.home };
  const desktop = [];
  let tray;
  let first;
  let main;
  const logText = () => {
    const dir = join(host.home, 'data', 'com.quilmo.desktop', 'logs');
    return existsSync(dir) ? readdirSync(dir).map((f) => readFileSync(join(dir, f), 'utf8')).join('') : '';
  };
  const state = async () => ({
    visible: await main.visible('main'),
    minimized: (await main.plugin('window', 'is_minimized', { label: 'main' })).value === true,
  });
  try {
    desktop.push(...(await startDesktop(display, xEnv)));
    first = host.start();
    main = await host.attach('main', mainWindowPage);
    // A close is only ever asked of a window the window manager has taken on (its close button is the
    // manager's); one asked earlier meets a window whose minimised state the manager has not yet read.
    const managed = () =>
      promisify(execFile)('wmctrl', ['-l', '-p'], { env: xEnv }).then(
        ({ stdout }) => (stdout.split('\n').some((l) => l.split(/\s+/)[2] === String(first.child.pid)) ? true : null),
        () => null,
      );
    await waitFor(managed, 10000, 'the window manager to take on the main window');

    await main.plugin('window', 'close', { label: 'main' });
    const closed = await waitFor(
      async () => ((await state()).minimized ? state() : null),
      5000,
      'the window to minimise',
    ).catch(() => state());
    check('with no tray, closing the main window minimises it', closed.visible && closed.minimized, JSON.stringify(closed));
    // The page's close button says what closing does from what the host answers here.
    const noTray = await main.plugin('tray', 'get_by_id', { id: 'main' });
    check('… and the host answers that there is no tray icon', noTray.ok && noTray.value === null, JSON.stringify(noTray));
    check('… and logs "app_window_minimized_no_tray"', logText().includes('app_window_minimized_no_tray'));
    check('… and the process lives on', (await exitCode(first, 500)) === 'still running');
    // The sign-in page asks for "unmaximize" as it mounts, which may come after the minimise. A window
    // brought back changes its state in the request itself (the window manager follows later), so the
    // state asked for after its answer tells.
    await main.plugin('window', 'unmaximize', { label: 'main' });
    const afterUnmaximize = await state();
    check('"unmaximize" leaves the minimised window minimised', afterUnmaximize.minimized, JSON.stringify(afterUnmaximize));
    await main.call('show_main_window');
    const back = await waitFor(
      async () => (!(await state()).minimized ? state() : null),
      5000,
      'the window to come back',
    ).catch(() => state());
    check('… and the window comes back', back.visible && !back.minimized, JSON.stringify(back));

    tray = await startTray(xEnv);
    // The tray's panel may take a moment to be seen by the host; the close is retried until it hides.
    const hidden = await waitFor(
      async () => {
        await main.call('show_main_window');
        await main.plugin('window', 'close', { label: 'main' });
        await sleep(300);
        return (await main.visible('main')) ? null : true;
      },
      10000,
      'a close to hide the window',
    ).catch(() => false);
    check('once a tray is there, closing hides the window to it', hidden === true);
    const withTray = await main.plugin('tray', 'get_by_id', { id: 'main' });
    check('… and the host answers its tray icon', withTray.ok && withTray.value === 'main', JSON.stringify(withTray));

    await tray.end();
    tray = null;
    const lost = await waitFor(
      async () => ((await state()).visible ? state() : null),
      10000,
      'the window to come back',
    ).catch(() => state());
    check(
      'when the tray goes away, the window hidden to it comes back, minimised',
      lost.visible && lost.minimized,
      JSON.stringify(lost),
    );
    check('… and logs "app_window_shown_tray_lost"', logText().includes('app_window_shown_tray_lost'));
    await main.call('show_main_window');
    check('… from where it is brought forward', !(await state()).minimized);
  } catch (e) {
    check('no tray', false, e.stack ?? e.message);
  } finally {
    main?.close();
    await host.stop('host-window-no-tray.log');
    await tray?.end();
    for (const p of desktop.reverse()) await p.end();
  }
}
finish();
