// Toast windows of the real host, raised by the main page's own toast service: where they land, how they
// look to the window system, and what their buttons send back to the main window. Needs an X display
// (Xvfb) and the built host binary.
import { join } from 'node:path';
import {
  anyPage,
  checker,
  hostInstance,
  savePicture,
  sleep,
  waitFor,
  whenPressable,
} from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const { check, finish } = checker();
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const TOAST = { width: 340, height: 80 };

/**
 * The main page with its toast service loaded, on the sign-in page once that has put the window back to
 * its normal size (which would show a hidden window again).
 */
async function mainPage(host) {
  return host.attach('main', anyPage, {
    until: () =>
      !!window.__qlmToast &&
      location.pathname === '/login' &&
      window.__qlmWire.replies.some((r) => r.name === 'plugin:window|unmaximize'),
  });
}

const labels = async (main) => (await main.plugin('window', 'get_all_windows')).value ?? [];
const visible = async (main, label) => (await main.plugin('window', 'is_visible', { label })).value === true;

/** Asks the main page's toast service for a toast; `ringing` stands for the call the toast is about. */
const raise = (main, request) =>
  main.evaluate((r) => {
    window.__e2eRinging = true;
    const stillWanted = r.type === 'call' ? () => window.__e2eRinging : undefined;
    return window.__qlmToast.showToastWindow({ ...r, stillWanted }).then(() => true);
  }, request);

/** The toast page whose query carries `body`, once its window is shown. */
async function toastPage(host, main, label, body) {
  const page = await host.attach(
    label,
    (url) => url.pathname === '/toast' && url.searchParams.get('body') === body,
    {
      until: () => !!document.querySelector('[data-testid="toast-window"]'),
    },
  );
  await waitFor(() => visible(main, label), 10000, `${label} to be shown`);
  return page;
}

/** A real mouse click on the centre of the element `selector` of `page`, once it can take it. */
async function click(page, selector) {
  const box = await whenPressable(page, { selector }, `${selector} to take a click`);
  const mouse = (type) =>
    page.send('Input.dispatchMouseEvent', { type, ...box, button: 'left', clickCount: 1 });
  await mouse('mousePressed');
  // The release may close the toast, whose page then never answers it: what it did is checked by the caller.
  await Promise.race([mouse('mouseReleased').catch(() => undefined), sleep(2000)]);
}

const gone = (main, label) =>
  waitFor(async () => !(await labels(main)).includes(label), 10000, `${label} to close`);

// Run 1: scale 1. Where toasts land, replacement of the call toast, answer, reject, close and the timers.
{
  const host = hostInstance({ binary, artifacts, name: 'toast' });
  host.start();
  let main;
  let toast;
  try {
    main = await mainPage(host);
    const monitor = (await main.plugin('window', 'current_monitor')).value;
    check(
      'the main window reports its monitor in physical pixels',
      same(monitor?.size, { width: 1920, height: 1080 }) && monitor?.scaleFactor === 1,
      JSON.stringify(monitor),
    );

    // Out of sight, so the main window is neither active nor seen.
    await main.plugin('window', 'hide', { label: 'main' });
    await raise(main, {
      title: 'Chamada Recebida',
      body: 'Ana — 100',
      type: 'call',
    });
    toast = await toastPage(host, main, 'toast-call', 'Ana — 100');
    const where = (await main.plugin('window', 'outer_position', { label: 'toast-call' })).value;
    const size = (await main.plugin('window', 'inner_size', { label: 'toast-call' })).value;
    check(
      'the call toast sits 12 px from the right and 12 + 48 px from the bottom of the screen',
      same(where, { x: 1920 - 340 - 12, y: 1080 - 80 - 12 - 48 }),
      JSON.stringify(where),
    );
    check('the toast is 340 × 80', same(size, TOAST), JSON.stringify(size));
    const traits = {};
    for (const op of ['is_always_on_top', 'is_decorated', 'is_resizable'])
      traits[op] = (await main.plugin('window', op, { label: 'toast-call' })).value;
    check(
      'the toast is always on top, borderless and of a fixed size',
      same(traits, {
        is_always_on_top: true,
        is_decorated: false,
        is_resizable: false,
      }),
      JSON.stringify(traits),
    );
    const inside = await toast.evaluate(() => ({
      x: window.screenX,
      y: window.screenY,
      width: innerWidth,
      height: innerHeight,
      title: document.title,
      buttons: [...document.querySelectorAll('button')].map((b) => b.title),
    }));
    check(
      'the toast page fills its window and offers reject then answer',
      inside.width === TOAST.width &&
        inside.height === TOAST.height &&
        same(inside.buttons, ['Recusar', 'Atender']),
      JSON.stringify(inside),
    );
    await savePicture(toast, join(artifacts, 'host-toast-call.png'));

    // A newer call replaces the older toast: one "toast-call", showing the newer call.
    await raise(main, {
      title: 'Chamada Recebida',
      body: 'Bia — 200',
      type: 'call',
      queueLabel: 'Suporte',
    });
    toast.close();
    toast = await toastPage(host, main, 'toast-call', 'Bia — 200');
    const calls = (await labels(main)).filter((l) => l === 'toast-call');
    const lines = await toast.evaluate(
      () => document.querySelector('[data-testid="toast-window"]').innerText,
    );
    check(
      'a second call toast replaces the first',
      calls.length === 1 && lines.includes('Bia — 200') && lines.includes('Fila: Suporte'),
      JSON.stringify({ calls, lines }),
    );

    // Answer: the main window hears it and comes forward; the toast is gone.
    let from = (await main.wire()).events.length;
    await click(toast, 'button[title="Atender"]');
    await gone(main, 'toast-call');
    await waitFor(() => visible(main, 'main'), 10000, 'the main window to come forward');
    check(
      '"Atender" sends "toast-answer" to the main window',
      same(await main.heard('toast-answer', from), [null]),
    );
    check('"Atender" brings the main window forward and closes the toast', await visible(main, 'main'));
    toast.close();

    // Reject: heard, the toast closes, and the main window stays where it was.
    await main.plugin('window', 'hide', { label: 'main' });
    await raise(main, {
      title: 'Chamada Recebida',
      body: 'Caio — 300',
      type: 'call',
    });
    toast = await toastPage(host, main, 'toast-call', 'Caio — 300');
    from = (await main.wire()).events.length;
    await click(toast, 'button[title="Recusar"]');
    await gone(main, 'toast-call');
    check(
      '"Recusar" sends "toast-reject" to the main window',
      same(await main.heard('toast-reject', from), [null]),
    );
    check('"Recusar" leaves the main window hidden', !(await visible(main, 'main')));
    check(
      'neither button makes the main window hear the other event',
      same(await main.heard('toast-answer', from), []),
    );
    toast.close();

    // The call toast closes by itself once the main window gains the focus.
    await raise(main, {
      title: 'Chamada Recebida',
      body: 'Davi — 400',
      type: 'call',
    });
    toast = await toastPage(host, main, 'toast-call', 'Davi — 400');
    await main.call('show_main_window');
    const autoClosed = await gone(main, 'toast-call').then(
      () => true,
      () => false,
    );
    check('the call toast closes when the main window gains the focus', autoClosed);
    toast.close();

    // A call answered before its toast is shown never shows it.
    await main.plugin('window', 'hide', { label: 'main' });
    await raise(main, {
      title: 'Chamada Recebida',
      body: 'Eva — 500',
      type: 'call',
    });
    await main.evaluate(() => (window.__e2eRinging = false));
    await sleep(2000);
    check(
      'a call toast no longer wanted when due is destroyed unseen',
      !(await labels(main)).includes('toast-call'),
    );

    // Other toasts: numbered, closed by their button or after 8 s.
    await raise(main, { title: 'Nova mensagem', body: 'Oi' });
    toast = await toastPage(host, main, 'toast-1', 'Oi');
    const closeButtons = await toast.evaluate(
      () => document.querySelectorAll('[data-testid="toast-close"]').length,
    );
    check('a chat toast is labelled "toast-1" and has one close button', closeButtons === 1);
    await click(toast, '[data-testid="toast-close"]');
    await gone(main, 'toast-1');
    check(
      'the close button closes the toast and leaves the main window hidden',
      !(await visible(main, 'main')),
    );
    toast.close();

    await raise(main, {
      title: 'Correio de Voz',
      body: 'Você tem 1 mensagem nova',
      type: 'voicemail',
    });
    toast = await toastPage(host, main, 'toast-2', 'Você tem 1 mensagem nova');
    const started = Date.now();
    await waitFor(async () => !(await labels(main)).includes('toast-2'), 15000, 'toast-2 to close by itself');
    const after = Date.now() - started;
    check('a toast that is not persistent closes by itself after about 8 s', after > 6000, `${after} ms`);
    toast.close();

    // A burst of messages across six conversations, raised at once as the hub delivers them: never more
    // than three message toasts are open, and one call toast rings through it all.
    await raise(main, {
      title: 'Chamada Recebida',
      body: 'Fabi — 600',
      type: 'call',
    });
    let most = 0;
    let callKept = true;
    const burst = main.evaluate(() =>
      Promise.all(
        Array.from({ length: 18 }, (_, i) =>
          window.__qlmToast.showToastWindow({
            title: `Cliente ${i % 6} — Mensagem`,
            body: `rajada ${i}`,
            key: `chat:${i % 6}`,
          }),
        ),
      ).then(() => true),
    );
    const watchUntil = Date.now() + 6000;
    let burstDone = false;
    void burst.then(() => (burstDone = true));
    while (!burstDone || Date.now() < watchUntil) {
      const open = await labels(main);
      most = Math.max(most, open.filter((l) => l.startsWith('toast-') && l !== 'toast-call').length);
      callKept &&= open.includes('toast-call');
      await sleep(50);
    }
    check(
      'a burst across six conversations never has more than three message toasts open',
      most > 0 && most <= 3,
      `${most}`,
    );
    check('the call toast stays open through the burst', callKept);
    // Raised while the call rings, the message toasts leave the call toast's answer and reject buttons free.
    const box = async (label) => {
      const at = (await main.plugin('window', 'outer_position', { label })).value;
      const size = (await main.plugin('window', 'inner_size', { label })).value;
      return { top: at.y, bottom: at.y + size.height };
    };
    const callBox = await box('toast-call');
    const messageBoxes = [];
    for (const l of (await labels(main)).filter((l) => l.startsWith('toast-') && l !== 'toast-call'))
      messageBoxes.push(await box(l).catch(() => null));
    check(
      'no message toast raised during the call lies over the call toast',
      messageBoxes.length > 0 && messageBoxes.every((b) => !b || b.bottom <= callBox.top),
      JSON.stringify({ call: callBox, messages: messageBoxes }),
    );
    await main.evaluate(() => (window.__e2eRinging = false));
    await main.evaluate(() => window.__qlmToast.closeToastWindow('toast-call'));

    // The same conversation again: its open toast shows the newer message instead of a second window.
    await raise(main, {
      title: 'Gabi — Mensagem',
      body: 'primeira',
      key: 'chat:gabi',
    });
    toast = await host.attach(
      'the toast of the first message',
      (url) => url.pathname === '/toast' && url.searchParams.get('body') === 'primeira',
      { until: () => !!document.querySelector('[data-testid="toast-window"]') },
    );
    const countBefore = (await labels(main)).length;
    await raise(main, {
      title: 'Gabi — Mensagem',
      body: 'segunda',
      key: 'chat:gabi',
    });
    const replaced = await waitFor(
      () =>
        toast.evaluate(() =>
          document.querySelector('[data-testid="toast-window"]')?.innerText.includes('segunda'),
        ),
      10000,
      'the toast to show the newer message',
    ).then(
      () => true,
      () => false,
    );
    check(
      'a newer message of the same conversation replaces the open toast content, in the same window',
      replaced && (await labels(main)).length === countBefore,
      JSON.stringify(await labels(main)),
    );
    await savePicture(toast, join(artifacts, 'host-toast-replaced.png'));
    toast.close();

    // The host's load deadline: a toast page that cannot load goes; one that loaded stays past it.
    const created = Date.now();
    for (const [label, url] of [
      ['toast-broken', '/missing.html'],
      ['toast-loaded', '/toast?title=ok&body=carregado&persistent=1'],
    ])
      await main.plugin('webview', 'create_webview_window', {
        label,
        url,
        width: 340,
        height: 80,
        visible: false,
        loadTimeout: 15000,
      });
    const loadedPage = await host.attach('toast-loaded', (u) => u.searchParams.get('body') === 'carregado', {
      until: () => !!document.querySelector('[data-testid="toast-window"]'),
    });
    loadedPage.close();
    const brokenGone = await waitFor(
      async () => !(await labels(main)).includes('toast-broken'),
      40000,
      'toast-broken to close',
    ).then(
      () => true,
      () => false,
    );
    await sleep(Math.max(0, created + 16000 - Date.now()));
    check('the host closes a toast window whose page did not load in time', brokenGone);
    check(
      'the host keeps a toast window whose page loaded in time',
      (await labels(main)).includes('toast-loaded'),
    );
  } catch (e) {
    if (toast) await savePicture(toast, join(artifacts, 'host-toast-failed.png'));
    check('toast run', false, e.stack ?? e.message);
  } finally {
    main?.close();
    toast?.close();
    await host.stop('host-toast.log');
  }
}

// Run 2: the same screen at scale 2. The toast is placed in logical pixels, from the physical monitor.
{
  const host = hostInstance({
    binary,
    artifacts,
    name: 'toast-scaled',
    env: { QT_SCALE_FACTOR: '2' },
  });
  host.start();
  let main;
  let toast;
  try {
    main = await mainPage(host);
    const monitor = (await main.plugin('window', 'current_monitor')).value;
    check(
      'at scale 2 the monitor is still 1920 × 1080 physical pixels, with scale factor 2',
      same(monitor?.size, { width: 1920, height: 1080 }) && monitor?.scaleFactor === 2,
      JSON.stringify(monitor),
    );
    await main.plugin('window', 'hide', { label: 'main' });
    await raise(main, {
      title: 'Nova mensagem',
      body: 'escala',
      persistent: true,
    });
    toast = await toastPage(host, main, 'toast-1', 'escala');
    const where = (await main.plugin('window', 'outer_position', { label: 'toast-1' })).value;
    const inside = await toast.evaluate(() => ({
      width: innerWidth,
      height: innerHeight,
      ratio: devicePixelRatio,
    }));
    check(
      'at scale 2 the toast keeps its logical spot: physical position twice the logical one',
      same(where, { x: 2 * (960 - 340 - 12), y: 2 * (540 - 80 - 12 - 48) }),
      JSON.stringify(where),
    );
    check(
      'at scale 2 the toast is 340 × 80 logical pixels',
      inside.width === TOAST.width && inside.height === TOAST.height && inside.ratio === 2,
      JSON.stringify(inside),
    );
  } catch (e) {
    check('scaled toast run', false, e.stack ?? e.message);
  } finally {
    main?.close();
    toast?.close();
    await host.stop('host-toast-scaled.log');
  }
}

finish();
