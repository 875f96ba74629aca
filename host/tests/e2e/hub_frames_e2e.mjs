// A server that sends what it should not, to the real host: hub frames with fields of the wrong type, a
// 3 MB text and messages of 10 MB, pushed while Ana is in a real call with a conversation open. The window
// never goes blank: the call can be hung up and a message sent. Prints the longest task the page ran after
// each 10 MB message. Needs Xvfb, the built host binary, Kamailio and /usr/bin/chromium; without Kamailio or
// Chromium the run says so and passes.
//
//   node host/tests/e2e/hub_frames_e2e.mjs <host binary> [artifacts dir]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, exitFromPage, hostInstance, press, savePicture, waitFor } from '../../../scripts/lib/host_e2e.mjs';
import { ANA, CHROMIUM, call, openCaller, phoneState, signIn, startSip, stopSip } from '../../../scripts/lib/host_call.mjs';
import { standInOverTls } from '../../../scripts/lib/stand_in_tls.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/hub_frames_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const have = (cmd) => spawnSync('bash', ['-c', `command -v ${cmd}`], { stdio: 'ignore' }).status === 0;
if (!have('kamailio') || !existsSync(CHROMIUM)) {
  console.log('note: no Kamailio or Chromium here; the hub-frames run is skipped');
  process.exit(0);
}
const pictures = join(artifacts, 'hub-frames');
mkdirSync(pictures, { recursive: true });
const { check, finish } = checker();

const TEN_MB = 10 * 1024 * 1024;
const FILL = '@@FILL@@';
const frame = (event, data) =>
  JSON.stringify({ type: 'event', id: `evil-${event}`, timestamp: new Date().toISOString(), payload: { event, data } });

const shown = (page, selector) => page.evaluate((s) => !!document.querySelector(s), selector);

/**
 * The page's long tasks from now on (`__hubFramesTasks`, in ms), and the main thread's stalls over 50 ms as a
 * 5 ms timer sees them (`__hubFramesStalls`): the engine's own work on the thread, such as handing a large
 * message's receive buffers back, holds the page without being listed as a long task.
 */
const watchLongTasks = (page) =>
  page.evaluate(() => {
    window.__hubFramesTasks = [];
    window.__hubFramesStalls = [];
    window.__hubFramesObserver?.disconnect();
    window.__hubFramesObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__hubFramesTasks.push(Math.round(entry.duration));
    });
    window.__hubFramesObserver.observe({ entryTypes: ['longtask'] });
    clearInterval(window.__hubFramesTimer);
    let last = performance.now();
    window.__hubFramesTimer = setInterval(() => {
      const now = performance.now();
      if (now - last > 50) window.__hubFramesStalls.push(Math.round(now - last));
      last = now;
    }, 5);
  });
const longTasks = (page) =>
  page.evaluate(() => {
    clearInterval(window.__hubFramesTimer);
    return { tasks: window.__hubFramesTasks.slice(), stalls: window.__hubFramesStalls.slice() };
  });

/** The addresses of the WebSockets the page itself holds, however it made them. */
async function pageSocketUrls(page) {
  const proto = await page.send('Runtime.evaluate', { expression: 'WebSocket.prototype' });
  const { objects } = await page.send('Runtime.queryObjects', { prototypeObjectId: proto.result.objectId });
  const urls = await page.send('Runtime.callFunctionOn', {
    objectId: objects.objectId,
    functionDeclaration: 'function () { return this.map((s) => s.url); }',
    returnByValue: true,
  });
  return urls.result.value;
}

const host = hostInstance({
  binary,
  artifacts,
  name: 'hub-frames',
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors --use-fake-device-for-media-stream`.trim(),
  },
});
let sipServer;
let server;
let caller;
let running;
let main;
try {
  sipServer = await startSip();
  server = await standInOverTls({ args: ['--quiet', '--sip-server', sipServer.url] });
  const sendRaw = async (lines, fill) => {
    const answer = await server.json('/__control/send-raw', {
      method: 'POST',
      body: { to: ANA.email, text: lines.join('\n'), ...(fill ? { fill: { mark: FILL, length: fill } } : {}) },
    });
    if (answer?.data?.delivered !== 1) throw new Error(`the frames reached no hub connection: ${JSON.stringify(answer)}`);
  };
  running = host.start();
  main = await host.attach('main', anyPage, { until: () => !!window.__qlmSession });
  await signIn(main, server.url.replace(/^https:\/\//, ''));
  await waitFor(async () => (await phoneState(main))?.registered === true, 30000, "Ana's phone registered");

  // A conversation open, then a call answered in the window.
  await main.evaluate(() => document.querySelector('nav [data-nav-key="chat"]').click());
  const carlos = await waitFor(
    () =>
      main.evaluate(() => {
        const row = [...document.querySelectorAll('[data-conversation-id]')].find((r) => r.textContent.includes('Carlos Pereira'));
        if (!row) return null;
        // The row's main button opens it (its options button stands beside it).
        row.querySelector('button').click();
        return Number(row.getAttribute('data-conversation-id'));
      }),
    30000,
    'the conversation with Carlos',
  );
  const view = 'section[aria-label="Carlos Pereira"]';
  await waitFor(() => shown(main, `${view} [data-msg-id]`), 30000, 'its messages');
  caller = await openCaller(sipServer.url);
  await call(caller);
  await waitFor(async () => (await phoneState(main))?.callState === 'ringing', 15000, 'the call ringing');
  await press(
    main,
    { selector: '[data-testid="active-call-panel"] button', text: 'Atender' },
    async () => (await phoneState(main))?.callState === 'connected',
    'the call answered',
  );

  const message = (id, extra) => ({
    id,
    conversation_id: carlos,
    sender_kind: 'agent',
    sender_name: 'Carlos Pereira',
    sender_ext_number: '1002',
    sender_ext_id: 2,
    content: 'ok',
    message_type: 'text',
    attachments: [],
    reactions: [],
    status: 'sent',
    created_at: new Date().toISOString(),
    ...extra,
  });
  await sendRaw([
    // Optional members of the wrong type are dropped alone: these two messages are drawn without them.
    frame('chat.message', message(900001, { content: 42, sender_name: { first: 'Carlos' } })),
    frame('chat.message', message(900002, { content: 'com anexo torto', attachments: 'relatorio.pdf', status_at: { read: 5 } })),
    // A message without a conversation it can be put in is dropped whole.
    frame('chat.message', message(900004, { content: 'sem conversa', conversation_id: { id: carlos } })),
    // An offer without the session it offers is dropped whole.
    frame('omni.conversation.offered', { session_id: { id: 900003 }, conversation_id: carlos, customer_name: 'Ana', queue_name: 'Suporte' }),
    frame('extension.status.changed', { extension: '1002', state: { busy: true } }),
  ]);
  await waitFor(() => shown(main, `${view} [data-msg-id="900002"]`), 15000, 'the messages with odd members').catch(() => false);
  const whole = await main.evaluate(
    (v) => ({
      shell: !!document.querySelector('[data-testid="session-shell"]'),
      call: document.querySelector('[data-testid="active-call-panel"]')?.textContent.includes('Beatriz Lima') ?? false,
      applied: !!document.querySelector(`${v} [data-msg-id="900001"]`) && !!document.querySelector(`${v} [data-msg-id="900002"]`),
      dropped: !document.querySelector(`[data-msg-id="900004"]`),
    }),
    view,
  );
  // The frames above came over the hub, and the page holds only the phone's socket: the hub's is the worker's.
  const sockets = await pageSocketUrls(main);
  const hub = server.url.replace(/^https:/, 'wss:');
  check(
    "the hub's socket is on its worker, not the page",
    sockets.some((u) => u.startsWith(sipServer.url)) && !sockets.some((u) => u.startsWith(hub)),
    JSON.stringify(sockets),
  );
  check('malformed frames leave the shell, the call panel and the conversation drawn', whole.shell && whole.call, JSON.stringify(whole));
  check('the messages with optional members of the wrong type are drawn without them', whole.applied, JSON.stringify(whole));
  check('the message without its conversation is dropped', whole.dropped);
  await savePicture(main, join(pictures, 'host-malformed-frames.png'));

  // A long text in a message the client reads arrives cut.
  await sendRaw([frame('chat.message', message(900009, { content: FILL }))], 3 * 1024 * 1024);
  const longBody = await waitFor(
    () => main.evaluate((v) => document.querySelector(`${v} [data-msg-id="900009"]`)?.textContent ?? '', view),
    60000,
    'the message with a 3 MB body',
  ).catch(() => '');
  check('a 3 MB message body is drawn cut, with the mark', longBody.length < 25000 && longBody.includes('x…'), `${longBody.length} characters`);

  // One 10 MB text per message: a message body, a sender name, an offer's preview. The client drops each
  // unread; the message after it applies.
  const figures = [];
  const oversized = [
    ['a message body', frame('chat.message', message(900010, { content: FILL }))],
    ['a sender name', frame('chat.message', message(900011, { sender_name: FILL, conversation_name: 'Carlos Pereira' }))],
    [
      'an offer preview',
      frame('omni.conversation.offered', {
        session_id: 900012,
        conversation_id: carlos,
        customer_name: 'Cliente Grande',
        queue_name: 'Suporte',
        preview: FILL,
        offer_expires_at: new Date(Date.now() + 60000).toISOString(),
        offer_timeout_seconds: 60,
      }),
    ],
  ];
  let next = 900020;
  for (const [what, line] of oversized) {
    const after = next++;
    await watchLongTasks(main);
    await sendRaw([line], TEN_MB);
    await sendRaw([frame('chat.message', message(after, { content: `depois de ${what}` }))]);
    const arrived = await waitFor(() => shown(main, `${view} [data-msg-id="${after}"]`), 60000, `the message after ${what}`).catch(() => false);
    check(`after a 10 MB message with ${what}, the next message is drawn`, arrived === true);
    await new Promise((r) => setTimeout(r, 1500));
    const { tasks, stalls } = await longTasks(main);
    figures.push({ text: what, long_tasks_ms: tasks, longest_ms: Math.max(0, ...tasks), stalls_ms: stalls });
    console.log(
      `hub frames in the host: 10 MB in ${what}: longest task ${Math.max(0, ...tasks)} ms (${tasks.length} over 50 ms), longest stall ${Math.max(0, ...stalls)} ms`,
    );
  }
  writeFileSync(join(pictures, 'host-long-tasks.json'), `${JSON.stringify(figures, null, 2)}\n`);
  const dropped = await main.evaluate(
    (v) => !document.querySelector(`${v} [data-msg-id="900010"], ${v} [data-msg-id="900011"], [role="alertdialog"]`),
    view,
  );
  check('the 10 MB messages are dropped unread', dropped);
  await savePicture(main, join(pictures, 'host-oversized-frames.png'));

  // The call can still be hung up, and a message sent.
  await main.evaluate(() =>
    [...document.querySelectorAll('[data-testid="active-call-panel"] button')].find((b) => /^Desligar/.test(b.textContent.trim())).click(),
  );
  const idle = await waitFor(async () => (await phoneState(main))?.callState === 'idle', 15000, 'the call over').catch(() => false);
  check('the call is hung up from the window', idle === true, JSON.stringify(await phoneState(main)));
  await main.evaluate(() => {
    const box = document.querySelector('textarea[aria-label="Mensagem"]');
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, 'Ainda estou aqui');
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true }));
  });
  const sent = await waitFor(
    () => main.evaluate((v) => [...document.querySelectorAll(`${v} [data-msg-id]`)].some((m) => m.textContent.includes('Ainda estou aqui')), view),
    15000,
    'the sent message',
  ).catch(() => false);
  check('a message is sent after the frames', sent === true);
  await savePicture(main, join(pictures, 'host-after-hang-up-and-send.png'));

  const code = await exitFromPage(running, main);
  main = null;
  running = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the hub-frames run', false, e.stack ?? e.message);
  if (main) await savePicture(main, join(pictures, 'host-hub-frames-failed.png')).catch(() => undefined);
} finally {
  if (running && main) await exitFromPage(running, main).catch(() => undefined);
  await host.stop('host-hub-frames.log');
  await caller?.browser.close().catch(() => undefined);
  caller?.blank.server.close();
  await server?.stop(join(artifacts, 'host-hub-frames-server.log'));
  stopSip(sipServer);
}
finish();
