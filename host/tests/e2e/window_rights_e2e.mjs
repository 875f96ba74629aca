// What a toast window's page may do to the other windows of the real host: bring the main window forward,
// close itself, and nothing more. Destroying, closing or hiding the main window and making a window of its
// own labelled "main" (which would hold the main window's rights) are refused, and the main window keeps
// its rights and still raises and closes toasts. Needs an X display (Xvfb), a session bus with a Secret
// Service and the built host binary, as the test script provides.
import { join } from 'node:path';
import { checker, hostInstance, mainWindowPage, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(process.cwd(), 'test-artifacts');
const host = hostInstance({ binary, artifacts, name: 'window-rights' });
const { check, finish } = checker();

const refused = (answer) => answer.ok === false && /not allowed|cannot be labelled/.test(answer.error ?? '');
const labels = async (page) => (await page.plugin('window', 'get_all_windows')).value ?? [];
const visible = async (page, label) => (await page.plugin('window', 'is_visible', { label })).value === true;

host.start();
let main;
let toast;
try {
  // The main page with its toast service loaded, once the sign-in page has settled the window's size.
  main = await host.attach('main', mainWindowPage, {
    until: () =>
      !!window.__qlmToast &&
      location.pathname === '/login' &&
      window.__qlmWire.replies.some((r) => r.name === 'plugin:window|unmaximize'),
  });

  // A toast whose requested address claims to be the main window's.
  const made = await main.plugin('webview', 'create_webview_window', {
    label: 'toast-e2e',
    url: '/toast?qlmWindow=main&title=Teste&body=direitos&persistent=1&qlm%57indow=main',
    width: 340,
    height: 80,
    focus: false,
  });
  check('the main window creates a toast window', made.ok, JSON.stringify(made));
  toast = await host.attach('toast-e2e', (url) => url.pathname === '/toast' && url.searchParams.get('body') === 'direitos');
  const claimed = await toast.evaluate(() => new URLSearchParams(location.search).getAll('qlmWindow'));
  check(
    "the toast page's address carries only the label the host gave it",
    JSON.stringify(claimed) === JSON.stringify(['toast-e2e']),
    JSON.stringify(claimed),
  );

  // What the toast may not do to the main window, nor to a window it makes.
  for (const op of ['destroy', 'close', 'hide', 'minimize']) {
    const answer = await toast.plugin('window', op, { label: 'main' });
    check(`a toast's window.${op} of "main" is refused`, refused(answer), JSON.stringify(answer));
  }
  for (const [who, page] of [
    ['a toast', toast],
    ['the main window', main],
  ]) {
    const answer = await page.plugin('webview', 'create_webview_window', { label: 'main', url: '/', width: 400, height: 300 });
    check(`${who} cannot create a window labelled "main"`, refused(answer), JSON.stringify(answer));
  }
  const other = await main.plugin('webview', 'create_webview_window', { label: 'settings', url: '/', width: 400, height: 300 });
  check('no window of another kind than a toast is created', refused(other), JSON.stringify(other));

  check(
    'the main window is still there, shown',
    (await labels(main)).includes('main') && (await visible(main, 'main')),
    JSON.stringify(await labels(main)),
  );
  const name = 'e2e-window-rights';
  const stored = await main.plugin('credentials', 'set', { name, value: 'segredo' });
  const read = await main.plugin('credentials', 'get', { name });
  check(
    'the main window keeps the stored password rights',
    stored.ok && read.ok && read.value === 'segredo',
    JSON.stringify({ stored, read }),
  );
  await main.plugin('credentials', 'delete', { name });
  const toastRead = await toast.plugin('credentials', 'get', { name });
  check('the toast window has no stored password rights', refused(toastRead), JSON.stringify(toastRead));

  // What it may: bring the main window forward, as its answer button does, and close itself.
  await main.plugin('window', 'hide', { label: 'main' });
  const forward = [];
  for (const op of ['unminimize', 'show', 'set_focus']) forward.push(await toast.plugin('window', op, { label: 'main' }));
  check(
    'a toast brings the main window forward (unminimize, show, set_focus)',
    forward.every((a) => a.ok) && (await visible(main, 'main')),
    JSON.stringify(forward),
  );
  // The answer may never come: the page goes with its window.
  void toast.plugin('window', 'destroy').catch(() => null);
  const ownGone = await waitFor(async () => !(await labels(main)).includes('toast-e2e'), 10000, 'the toast to go').then(
    () => true,
    () => false,
  );
  check('a toast closes its own window', ownGone);
  toast.close();
  toast = null;

  // The main window's toast service, as a call that the user cannot see rings.
  await main.plugin('window', 'hide', { label: 'main' });
  await main.evaluate(() =>
    window.__qlmToast.showToastWindow({ title: 'Chamada Recebida', body: 'Ana — 100', type: 'call', stillWanted: () => true }),
  );
  const raised = await waitFor(async () => (await labels(main)).includes('toast-call') && visible(main, 'toast-call'), 15000, 'the call toast').then(
    () => true,
    () => false,
  );
  check('the main window still raises a call toast', raised, JSON.stringify(await labels(main)));
  await main.evaluate(() => window.__qlmToast.closeToastWindow('toast-call'));
  const closed = await waitFor(async () => !(await labels(main)).includes('toast-call'), 10000, 'the call toast to close').then(
    () => true,
    () => false,
  );
  check('the main window still closes its toast', closed);
} catch (e) {
  check('window rights run', false, e.stack ?? e.message);
} finally {
  main?.close();
  toast?.close();
  await host.stop('host-window-rights.log');
}
finish();
