// Over-long texts from the server, in the real host: a message of 4,000,000 characters posted into Ana's
// conversation with Carlos comes back in every REST answer of that conversation, and one of 3.9 MB comes as
// a hub frame just under the hub's bound. Each is drawn cut to a message's length, with the mark, however it
// came: on the push, and after the conversation is opened again three times. Prints the longest task the
// page ran while it reopened the conversation, sent a message after it and took the 3.9 MB frame, with the
// machine's load average (the figures follow the load; nothing here asserts a time).
//
//   node host/tests/e2e/long_texts_e2e.mjs <host binary> [artifacts dir]
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { anyPage, checker, exitFromPage, hostInstance, savePicture, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { ANA, signIn } from '../../../scripts/lib/host_call.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/long_texts_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const pictures = join(artifacts, 'long-texts');
mkdirSync(pictures, { recursive: true });
const { check, finish } = checker();

const CARLOS = 'carlos.pereira@demo.quilmo.test';
// A message's body is kept to this many characters, and the mark after them.
const BODY = 20_000;
const FILL = '@@FILL@@';
const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');

/** The page's long tasks from now on, in ms, as the browser reports them. */
const watchLongTasks = (page) =>
  page.evaluate(() => {
    window.__longTexts = [];
    window.__longTextsObserver?.disconnect();
    window.__longTextsObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTexts.push(Math.round(entry.duration));
    });
    window.__longTextsObserver.observe({ entryTypes: ['longtask'] });
  });
const longTasks = async (page) => {
  // What the engine has not reported yet comes with the next frames.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 100))));
  return page.evaluate(() => {
    for (const e of window.__longTextsObserver.takeRecords()) window.__longTexts.push(Math.round(e.duration));
    return window.__longTexts.slice();
  });
};

/** The text of message `id` in the open thread and in the store, or null while it is not drawn. */
const drawn = (page, id, conversation) =>
  page.evaluate(
    ([m, c]) => {
      const bubble = document.querySelector(`[data-msg-id="${m}"]`);
      if (!bubble) return null;
      const stored = window.__qlmSession.store.getState().chatMessages[c]?.find((x) => x.id === m);
      return { shown: bubble.textContent.length, cutShown: bubble.textContent.includes('x…'), stored: stored?.content.length ?? -1 };
    },
    [id, conversation],
  );

const openConversation = (page, name) =>
  page.evaluate((n) => {
    const row = [...document.querySelectorAll('[data-conversation-id]')].find((r) => r.textContent.includes(n));
    if (!row) return null;
    // The row's main button opens it (its options button stands beside it).
    row.querySelector('button').click();
    return Number(row.getAttribute('data-conversation-id'));
  }, name);

const host = hostInstance({
  binary,
  artifacts,
  name: 'long-texts',
  env: { QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors`.trim() },
});
let server;
let running;
let main;
const figures = [];
const figure = (what, tasks) => {
  const longest = Math.max(0, ...tasks);
  figures.push({ what, longest_task_ms: longest, long_tasks_ms: tasks, load_average: load() });
  console.log(`long texts in the host: ${what}: longest task ${longest} ms (${tasks.length} over 50 ms), load average ${load()}`);
};
try {
  server = await standInOverTls({ args: ['--quiet'] });
  running = host.start();
  main = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await signIn(main, server.url.replace(/^https:\/\//, ''));
  await main.evaluate(() => document.querySelector('nav [data-nav-key="chat"]').click());
  const carlos = await waitFor(() => openConversation(main, 'Carlos Pereira'), 30000, 'the conversation with Carlos');
  await waitFor(() => main.evaluate(() => !!document.querySelector('section[aria-label="Carlos Pereira"] [data-msg-id]')), 30000, 'its messages');

  // Carlos sends 4,000,000 characters: stored whole by the server, pushed over the hub, in every page of it.
  const posted = await server.json('/__control/messaging/as', {
    method: 'POST',
    body: {
      email: CARLOS,
      method: 'POST',
      path: `/api/v1/portal/chat/conversations/${carlos}/messages`,
      body: { content: 'x'.repeat(4_000_000) },
    },
  });
  const longId = posted?.data?.body?.data?.id;
  if (!Number.isInteger(longId)) throw new Error(`the long message was not stored: ${JSON.stringify(posted).slice(0, 300)}`);
  const pushed = await waitFor(() => drawn(main, longId, carlos), 60000, 'the pushed long message').catch(() => null);
  check(
    'the 4,000,000-character message pushed by the hub is drawn and kept cut, with the mark',
    !!pushed && pushed.shown < BODY + 2000 && pushed.cutShown && pushed.stored === BODY + 1,
    JSON.stringify(pushed),
  );

  // Opened again three times: each open reads the conversation's REST answer, which holds the whole text.
  await watchLongTasks(main);
  for (let round = 1; round <= 3; round += 1) {
    await waitFor(() => openConversation(main, 'Paulo Mendes'), 10000, 'another conversation');
    await waitFor(() => main.evaluate(() => !!document.querySelector('section[aria-label="Paulo Mendes"]')), 10000, 'it open');
    // The answers of the conversation's messages the page has received in full.
    const answered = () =>
      main.evaluate(
        (c) => performance.getEntriesByType('resource').filter((e) => e.name.includes(`/conversations/${c}/messages`)).length,
        carlos,
      );
    const before = await answered();
    await openConversation(main, 'Carlos Pereira');
    // Its newest page answered again, and the message drawn from it.
    await waitFor(async () => (await answered()) > before, 30000, `the newest page answered, open ${round}`);
    const again = await waitFor(() => drawn(main, longId, carlos), 30000, `the long message, open ${round}`).catch(() => null);
    await main.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 300))));
    const after = await drawn(main, longId, carlos);
    check(
      `open ${round}: the message from the REST answer is drawn and kept cut, with the mark`,
      !!again && !!after && after.shown < BODY + 2000 && after.cutShown && after.stored === BODY + 1,
      JSON.stringify(after),
    );
  }
  figure('the conversation opened again three times', await longTasks(main));
  await savePicture(main, join(pictures, 'host-long-message-reopened.png'));

  // A message sent right after.
  await watchLongTasks(main);
  await main.evaluate(() => {
    const box = document.querySelector('textarea[aria-label="Mensagem"]');
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, 'Recebi, obrigada');
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true }));
  });
  const sent = await waitFor(
    () => main.evaluate(() => [...document.querySelectorAll('section[aria-label="Carlos Pereira"] [data-msg-id]')].some((m) => m.textContent.includes('Recebi, obrigada') && Number(m.getAttribute('data-msg-id')) > 0)),
    15000,
    'the sent message',
  ).catch(() => false);
  check('a message is sent after it', sent === true);
  figure('a message sent after it', await longTasks(main));

  // A hub frame of 3.9 MB, just under the hub's bound, in the open conversation.
  await watchLongTasks(main);
  const frameId = longId + 1_000_000;
  const frame = JSON.stringify({
    type: 'event',
    id: 'long-frame',
    timestamp: new Date().toISOString(),
    payload: {
      event: 'chat.message',
      data: {
        id: frameId,
        conversation_id: carlos,
        sender_kind: 'agent',
        sender_name: 'Carlos Pereira',
        sender_ext_number: '1002',
        content: FILL,
        message_type: 'text',
        status: 'sent',
        created_at: new Date().toISOString(),
      },
    },
  });
  const raw = await server.json('/__control/send-raw', {
    method: 'POST',
    body: { to: ANA.email, text: frame, fill: { mark: FILL, length: 3_900_000 } },
  });
  check('the 3.9 MB frame reached the hub connection', raw?.data?.delivered === 1, JSON.stringify(raw));
  const big = await waitFor(() => drawn(main, frameId, carlos), 60000, 'the 3.9 MB message').catch(() => null);
  check(
    'the 3.9 MB frame is drawn and kept cut, with the mark',
    !!big && big.shown < BODY + 2000 && big.cutShown && big.stored === BODY + 1,
    JSON.stringify(big),
  );
  figure('a 3.9 MB hub frame in the open conversation', await longTasks(main));
  await savePicture(main, join(pictures, 'host-long-frame.png'));
  writeFileSync(join(pictures, 'host-long-tasks.json'), `${JSON.stringify(figures, null, 2)}\n`);

  const code = await exitFromPage(running, main);
  main = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the long-texts run', false, e.stack ?? e.message);
  if (main) await savePicture(main, join(pictures, 'host-long-texts-failed.png')).catch(() => undefined);
} finally {
  if (running && main) await exitFromPage(running, main).catch(() => undefined);
  await host.stop('host-long-texts.log');
  await server?.stop(join(artifacts, 'host-long-texts-server.log'));
}
finish();
