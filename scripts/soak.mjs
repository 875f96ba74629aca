// A compressed shift in the real host signed in as an agent, against the stand-in and the SIP server: calls
// in and out, chat messages across many conversations, hub restarts. Prints every minute the process tree's
// memory, the page's heap and counts, the toast windows open, and any message the page's store lost or holds
// twice; at the start and the end, the time of opening a fixed conversation. A benchmark: it asserts nothing.
//
//   node scripts/soak.mjs <host binary> [--minutes 20] [--warmup 2] [--unfocused] [--alternate] [--every 1] [--heap]
//                         [--agent] [--messages 100] [--calls 3] [--offer-every 1] [--restart-every 1] [--turn 5] [--presence 0]
//
// --heap: also a heap snapshot of the main page at the start and at the end, and what grew between them
// by constructor (objects and their own bytes).
// --unfocused: the main window minimised, 2 messages a second and no calls, so message toasts open; the
// largest number of them open at once is sampled twice a second.
// --alternate: the window minimised and shown in turns, five minutes each, and an offer every minute that
// the agent accepts from its card (it brings a minimised window forward; the window goes back down after).
// The pace: --messages a minute (100; 120 unfocused), --calls a minute (3: one out, two in; 0.5 is one every
// two minutes), an offer every --offer-every minutes, a hub restart every --restart-every minutes, window
// turns of --turn minutes, and --presence status changes of other extensions a second. --agent is an
// agent's own pace: 20 messages and a call every 2 minutes, an offer every 5, a hub restart every 15.
// --every N: a report every N minutes (the default, every minute). Every report also gives the toast pages
// made since the last one, how many of them told the main window they listen (so had the host's channel),
// and the longest the main page took to answer a probe sent every 100 ms over the DevTools port; and each
// renderer's memory by allocator with its mappings by size (scripts/lib/renderer_memory.mjs).
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { existsSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { evaluateWithin, sleep, startDesktop, typeInto, waitFor } from './lib/host_e2e.mjs';
import { CHROMIUM, openCaller } from './lib/host_call.mjs';
import { growth, heapSummary } from './lib/heap_summary.mjs';
import { describeBreakdown, liveSampled, rendererBreakdown, startSampling } from './lib/renderer_memory.mjs';
import { go, rendererPids, signedInHost, treeMemoryMb } from './lib/signed_in_host.mjs';

const args = process.argv.slice(2);
const VALUED = ['minutes', 'warmup', 'every', 'messages', 'calls', 'offer-every', 'restart-every', 'turn', 'presence'];
const [binary] = args.filter((a, i) => !a.startsWith('--') && !VALUED.includes(args[i - 1]?.slice(2)));
const option = (name, fallback) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const MINUTES = option('minutes', 20);
const WARMUP = option('warmup', 2);
const UNFOCUSED = args.includes('--unfocused');
const ALTERNATE = !UNFOCUSED && args.includes('--alternate');
const EVERY = option('every', 1);
const HEAP = args.includes('--heap');
const AGENT_PACE = args.includes('--agent');
const PER_MINUTE = option('messages', AGENT_PACE ? 20 : UNFOCUSED ? 120 : 100);
const CALLS = UNFOCUSED ? 0 : option('calls', AGENT_PACE ? 0.5 : 3);
const OFFER_EVERY = option('offer-every', AGENT_PACE ? 5 : 1);
const RESTART_EVERY = option('restart-every', AGENT_PACE ? 15 : 1);
const TURN = option('turn', 5);
const PRESENCE = option('presence', 0);
const paceOk = [PER_MINUTE, OFFER_EVERY, RESTART_EVERY, TURN].every((x) => x > 0) && CALLS >= 0 && PRESENCE >= 0;
if (!binary || !(MINUTES > 0) || !(WARMUP >= 0) || !(EVERY >= 1) || !paceOk) {
  console.error(
    'usage: node scripts/soak.mjs <host binary> [--minutes N] [--warmup N] [--unfocused] [--alternate] [--every N] [--heap] ' +
      '[--agent] [--messages N] [--calls N] [--offer-every N] [--restart-every N] [--turn N] [--presence N]',
  );
  process.exit(2);
}

const CARLOS = 'carlos.pereira@demo.quilmo.test';
const BEATRIZ = 'beatriz.lima@demo.quilmo.test';
const ANA_CONTACT = 100;
const GROUPS = 12;
const uptime = () => execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load/, 'load');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
const stamp = () => new Date().toISOString().slice(11, 19);
const log = (line) => console.log(`${stamp()} ${line}`);

// A display of our own with a window manager, so that the main window really has the focus.
const ownDesktop = [];
if (!process.env.QLM_SOAK_KEEP_DISPLAY) {
  let n = 300 + Math.floor(Math.random() * 200);
  while (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) n += 1;
  process.env.DISPLAY = `:${n}`;
  ownDesktop.push(...(await startDesktop(`:${n}`, process.env)));
}

const run = await signedInHost({
  binary,
  artifacts: join(tmpdir(), 'qlm-soak'),
  name: 'soak',
  // The host grants the page its microphone itself, as it does for an agent. The engine's own stand-in for
  // the permission prompt is left out: with it, the engine keeps every audio context a page made, closed or
  // not (one per call out, for its ringback), and the shift's memory grew by most of a megabyte a call.
  env: {
    QTWEBENGINE_CHROMIUM_FLAGS:
      `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --ignore-certificate-errors --use-fake-device-for-media-stream`.trim(),
  },
});
const { page, proc, control, as, host } = run;
let caller = null;
let stopping = false;
const background = [];
// A host that ends in the middle of a shift says why only on its own error output, which is gone with it.
proc.exited.then((code) => {
  if (!stopping) log(`the host ended (exit ${code ?? proc.child.signalCode}); its last output:\n${proc.output().slice(-4000)}`);
});

try {
  log(`host pid ${proc.child.pid}, DevTools on 127.0.0.1:${host.port}, ${UNFOCUSED ? 'unfocused' : 'focused'}, ${MINUTES} min after ${WARMUP} min of warm-up`);
  log(
    `pace: ${PER_MINUTE} messages and ${CALLS} calls a minute` +
      (ALTERNATE ? `, an offer every ${OFFER_EVERY} min, window turns of ${TURN} min` : '') +
      `, a hub restart every ${RESTART_EVERY} min, ${PRESENCE} presence changes a second`,
  );
  await page.send('Performance.enable');
  // From here on, the engine samples the renderer's native allocations: the live ones are read at each report.
  const sampling = await startSampling(page).then(
    () => true,
    (e) => (log(`no sampling of native allocations: ${e.message}`), false),
  );

  // The conversations: Carlos's and Beatriz's direct ones with Ana, a dozen groups of Carlos's, Mariana's
  // WhatsApp; the fixed one that is opened for the timing is Paulo's, seeded and never written to.
  const anaList = (await control('/messaging/as', { email: 'ana.souza@demo.quilmo.test', method: 'GET', path: '/api/v1/portal/chat/conversations' })).body.data;
  const byName = (name) => anaList.find((c) => c.name === name);
  const fixed = byName('Paulo Mendes');
  const watched = byName('Carlos Pereira');
  const beatriz = byName('Beatriz Lima');
  const mariana = byName('Mariana Gomes');
  await control('/messaging/seed', { conversation_id: fixed.id, count: 300, text: 'Histórico' });
  const groups = [];
  for (let i = 1; i <= GROUPS; i += 1) {
    const made = await as(CARLOS, 'POST', '/conversations', { type: 'group', name: `Turno ${String(i).padStart(2, '0')}`, participants: [ANA_CONTACT] });
    groups.push(made.data);
  }
  const writers = [
    ...(UNFOCUSED ? [] : [{ conv: watched.id, send: (text) => as(CARLOS, 'POST', `/conversations/${watched.id}/messages`, { content: text }), weight: 8 }]),
    { conv: beatriz.id, send: (text) => as(BEATRIZ, 'POST', `/conversations/${beatriz.id}/messages`, { content: text }), weight: 2 },
    ...groups.map((g) => ({ conv: g.id, send: (text) => as(CARLOS, 'POST', `/conversations/${g.id}/messages`, { content: text }), weight: 1 })),
    {
      conv: mariana.id,
      send: async (text) => {
        await control('/messaging/customer', { conversation_id: mariana.id, text });
        return null;
      },
      weight: 1,
    },
  ];
  const wheel = writers.flatMap((w) => Array(w.weight).fill(w));

  /** What the stand-in stored, by conversation: the ids and texts the soak sent. */
  const sent = new Map();
  let sentCount = 0;
  let sendFailures = 0;
  async function sendOne() {
    const w = wheel[sentCount % wheel.length];
    sentCount += 1;
    const text = `Soak ${sentCount} ${'texto de trabalho '.repeat(1 + (sentCount % 5))}`.trim();
    try {
      await w.send(text);
      if (!sent.has(w.conv)) sent.set(w.conv, []);
      sent.get(w.conv).push({ text, at: Date.now() });
    } catch {
      sendFailures += 1;
    }
  }
  const ratePerSecond = PER_MINUTE / 60;

  // The toast pages the engine makes, from its own list of targets; and the probe of the main page.
  const WebSocket = createRequire(join(import.meta.dirname, '..', 'web', 'package.json'))('ws');
  const version = await (await fetch(`http://127.0.0.1:${host.port}/json/version`)).json();
  const browser = new WebSocket(version.webSocketDebuggerUrl, { perMessageDeflate: false });
  await new Promise((resolve, reject) => (browser.once('open', resolve), browser.once('error', reject)));
  const toastTargets = new Set();
  const pageUrls = new Map();
  browser.on('message', (data) => {
    const m = JSON.parse(String(data));
    const info = m.params?.targetInfo;
    if ((m.method === 'Target.targetCreated' || m.method === 'Target.targetInfoChanged') && info?.type === 'page') {
      pageUrls.set(info.targetId, info.url);
      if (info.url.includes('/toast')) toastTargets.add(info.targetId);
    }
    // A renderer that ends takes the main page and every toast with it, and the host itself goes on.
    if (m.method === 'Target.targetCrashed')
      log(`a page's renderer ended (${m.params.status}, code ${m.params.errorCode}): ${pageUrls.get(m.params.targetId) ?? m.params.targetId}`);
  });
  browser.send(JSON.stringify({ id: 1, method: 'Target.setDiscoverTargets', params: { discover: true } }));
  let toastsCounted = 0;
  let readyFrom = await page.evaluate(() => window.__qlmWire.events.length);
  let probeLongest = 0;
  background.push(
    (async () => {
      while (!stopping) {
        const sent = Date.now();
        await page.evaluate(() => 1).catch(() => undefined);
        probeLongest = Math.max(probeLongest, Date.now() - sent);
        await sleep(100);
      }
    })(),
  );
  /** The toast pages made since the last call, and how many of them said they listen. */
  async function toastFigures() {
    const made = toastTargets.size - toastsCounted;
    toastsCounted = toastTargets.size;
    const { ready, length } = await page.evaluate((from) => {
      const events = window.__qlmWire.events;
      return { ready: events.slice(from).filter((e) => e.event === 'toast-ready').length, length: events.length };
    }, readyFrom);
    readyFrom = length;
    const missing = (proc.output().match(/host_channel_missing/g) ?? []).length;
    return { made, ready, missing };
  }
  background.push(
    (async () => {
      const t0 = Date.now();
      let n = 0;
      while (!stopping) {
        n += 1;
        await sendOne();
        const due = t0 + (n * 1000) / ratePerSecond;
        await sleep(Math.max(0, due - Date.now()));
      }
    })(),
  );

  // The page's store against what was sent: a text the store holds twice is repeated; one sent over
  // `settle` ms ago to a conversation whose cached list reaches back past it, and missing, is lost.
  async function storeCheck(convIds, settle = 10000) {
    const cached = await page.evaluate(
      (ids) =>
        Object.fromEntries(
          ids.map((id) => [id, (window.__qlmSession.store.getState().chatMessages[id] ?? []).filter((m) => m.id > 0).map((m) => [m.id, m.content])]),
        ),
      convIds,
    );
    let lost = 0;
    let repeated = 0;
    const examples = [];
    for (const id of convIds) {
      const list = cached[id] ?? [];
      const texts = new Map();
      for (const [, content] of list) texts.set(content, (texts.get(content) ?? 0) + 1);
      for (const [, count] of texts) if (count > 1) repeated += count - 1;
      const mine = sent.get(id) ?? [];
      const seqs = list.map(([, c]) => Number(/^Soak (\d+) /.exec(c ?? '')?.[1])).filter((x) => x > 0);
      if (!seqs.length) continue;
      const oldest = Math.min(...seqs);
      for (const m of mine) {
        const seq = Number(/^Soak (\d+) /.exec(m.text)[1]);
        if (seq >= oldest && Date.now() - m.at > settle && !texts.has(m.text)) {
          lost += 1;
          if (examples.length < 3) examples.push(`${id}:${seq}`);
        }
      }
    }
    return { lost, repeated, examples };
  }

  const memory = () => {
    const renderers = rendererPids(proc.child.pid).map((p) => treeMemoryMb(p));
    // The host's own process holds the engine's browser side, the GPU thread among it.
    const own = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${proc.child.pid}/status`, 'utf8'))[1]) / 1024;
    return { tree: treeMemoryMb(proc.child.pid), renderers: renderers.reduce((a, b) => a + b, 0), own };
  };
  const metrics = async () => {
    // After a collection: what the page still holds, not what it has yet to sweep.
    await page.send('HeapProfiler.collectGarbage');
    const m = Object.fromEntries((await page.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
    return { heap: m.JSHeapUsedSize / 1048576, nodes: m.Nodes, listeners: m.JSEventListeners, documents: m.Documents, layers: m.LayoutCount };
  };
  const labels = async () => (await page.plugin('window', 'get_all_windows')).value ?? [];
  const messageToasts = async () => (await labels()).filter((l) => l.startsWith('toast-') && l !== 'toast-call').length;

  const rowsOf = (id) => evaluateWithin(page, (c) => {
    const el = document.querySelector('[data-testid="message-scroller"]');
    return !!el && window.__qlmSession.store.getState().activeConversationId === c && !!el.querySelector('[data-msg-id]');
  }, id);
  async function openConversation(id) {
    await go(page, `/chat?open=${id}`);
    await waitFor(() => rowsOf(id), 30000, `conversation ${id}`);
  }
  // The fixed action: from another conversation, open Paulo's until its newest row is drawn.
  async function openTimes(times = 7) {
    const newest = (await as('ana.souza@demo.quilmo.test', 'GET', `/conversations/${fixed.id}/messages?limit=1`))?.data?.[0]?.id;
    const out = [];
    for (let i = 0; i < times; i += 1) {
      await openConversation(beatriz.id);
      await sleep(500);
      out.push(
        await page.evaluate(
          async ({ id, last }) => {
            const t0 = performance.now();
            history.pushState(null, '', `/chat?open=${id}`);
            dispatchEvent(new PopStateEvent('popstate', { state: null }));
            const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
            while (!document.querySelector(`[data-testid="message-scroller"] [data-msg-id="${last}"]`)) {
              if (performance.now() - t0 > 20000) return NaN;
              await frame();
            }
            await frame();
            return performance.now() - t0;
          },
          { id: fixed.id, last: newest },
        ),
      );
    }
    return out;
  }

  // Calls: the caller is a plain SIP phone in Chromium that answers what Ana dials.
  if (!UNFOCUSED && existsSync(CHROMIUM) && run.sip) {
    caller = await openCaller(run.sip.url);
    await caller.page.evaluate(() =>
      window.__ua.on('newRTCSession', (e) => {
        if (e.originator === 'remote') setTimeout(() => e.session.answer({ mediaConstraints: { audio: true, video: false } }), 300);
      }),
    );
  }
  const phone = () => evaluateWithin(page, () => window.__qlmPhone?.store.getState().callState ?? null);
  const clickButton = (label) =>
    page.evaluate((l) => {
      const b = document.querySelector(`button[aria-label="${l}"], button[title="${l}"]`);
      b?.click();
      return !!b;
    }, label);
  let calls = 0;
  let callFailures = 0;
  async function oneCall(incoming) {
    try {
      if (incoming) {
        await caller.page.evaluate(() => {
          window.__call = window.__ua.call('sip:1001@127.0.0.1', { mediaConstraints: { audio: true, video: false } });
        });
        await waitFor(async () => (await phone()) === 'ringing', 15000, 'ringing');
        await waitFor(() => clickButton('Atender'), 5000, 'the answer button');
      } else {
        await waitFor(() => typeInto(page, 'input[aria-label="Número"]', '1003'), 10000, 'the dialler');
        await page.evaluate(() =>
          document.querySelector('input[aria-label="Número"]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })),
        );
      }
      await waitFor(async () => (await phone()) === 'connected', 20000, 'connected');
      await sleep(3000);
      if (incoming) await caller.page.evaluate(() => window.__call.terminate());
      else await waitFor(() => clickButton('Desligar'), 5000, 'the hang-up button');
      await waitFor(async () => (await phone()) === 'idle', 15000, 'idle');
      calls += 1;
    } catch (e) {
      callFailures += 1;
      if (callFailures <= 3) log(`call ${incoming ? 'in' : 'out'} failed: ${e.message}; phone ${JSON.stringify(await evaluateWithin(page, () => window.__qlmPhone?.store.getState()))}`);
      await clickButton('Desligar').catch(() => false);
      await caller.page.evaluate(() => window.__call?.terminate?.()).catch(() => undefined);
      await sleep(2000);
    }
  }

  let restarts = 0;
  let maxToasts = 0;
  let minuteMaxToasts = 0;
  if (UNFOCUSED) {
    background.push(
      (async () => {
        while (!stopping) {
          const n = await messageToasts().catch(() => 0);
          maxToasts = Math.max(maxToasts, n);
          minuteMaxToasts = Math.max(minuteMaxToasts, n);
          await sleep(500);
        }
      })(),
    );
  }

  // An offer to every agent of the queue, accepted from its card a moment after it shows.
  const totals = { made: 0, ready: 0, longest: 0 };
  let offers = 0;
  let offersAccepted = 0;
  let minimised = false;
  async function oneOffer() {
    offers += 1;
    const name = `Cliente do turno ${offers}`;
    try {
      const made = await control('/messaging/customer', { phone: `551196660${String(offers).padStart(4, '0')}`, name, text: 'Preciso de ajuda com meu pedido', offer_to: 'all' });
      const card = `[aria-label="Oferta de ${name}"]`;
      await waitFor(() => evaluateWithin(page, (c) => !!document.querySelector(c), card), 15000, 'the offer card');
      await sleep(1500);
      await page.evaluate((c) => [...document.querySelector(c).querySelectorAll('button')].find((b) => b.textContent.trim() === 'Aceitar')?.click(), card);
      await waitFor(async () => (await run.server.json('/__control/messaging/state', { method: 'GET' }))?.data?.sessions?.find((x) => x.id === made.session_id)?.status !== 'offered', 10000, 'the accept');
      offersAccepted += 1;
      // The agent is done with the customer: the session closes, so the next offer finds room.
      await as('ana.souza@demo.quilmo.test', 'POST', `/sessions/${made.session_id}/close`, {}).catch(() => undefined);
    } catch (e) {
      log(`offer ${offers} failed: ${e.message}`);
    }
    if (minimised) await page.plugin('window', 'minimize', { label: 'main' });
  }

  // Other agents' phones changing state, as the hub tells every agent's page.
  if (PRESENCE > 0) {
    const others = ['1002', '1004', '1010', '1011', '1012'];
    const states = ['inuse', 'ringing', 'idle', 'dnd', 'unavailable'];
    background.push(
      (async () => {
        const t0 = Date.now();
        for (let n = 1; !stopping; n += 1) {
          await control('/presence', { extension: others[n % others.length], state: states[Math.floor(n / others.length) % states.length] }).catch(() => undefined);
          await sleep(Math.max(0, t0 + (n * 1000) / PRESENCE - Date.now()));
        }
      })(),
    );
  }

  /** One minute of the shift: the `n`th of the measured ones (0 in the warm-up). */
  let callsMade = 0;
  async function minute(n = 0) {
    const end = Date.now() + 60000;
    if (ALTERNATE) {
      const wanted = Math.floor(n / TURN) % 2 === 1;
      if (wanted !== minimised) {
        minimised = wanted;
        if (minimised) await page.plugin('window', 'minimize', { label: 'main' });
        else await page.call('show_main_window');
      }
    }
    if (!UNFOCUSED) {
      await go(page, '/');
      // One call out, then two in, for as many as this minute's share of the pace.
      const due = Math.floor((n + 1) * CALLS) - Math.floor(n * CALLS);
      if (caller) for (let c = 0; c < due; c += 1) await oneCall(callsMade++ % 3 !== 0);
      await openConversation(watched.id).catch(() => undefined);
      if (ALTERNATE && n % OFFER_EVERY === 0) await oneOffer();
    }
    await sleep(Math.max(0, end - 25000 - Date.now()));
    if ((n + 1) % RESTART_EVERY === 0) {
      await control('/hub/restart', { down_ms: 2000 });
      restarts += 1;
    }
    await sleep(Math.max(0, end - Date.now()));
  }

  async function report(label) {
    const m = memory();
    const x = await metrics();
    const check = await storeCheck(UNFOCUSED ? [] : [watched.id]);
    const toasts = await messageToasts();
    const made = await toastFigures();
    const longest = probeLongest;
    probeLongest = 0;
    totals.made += made.made;
    totals.ready += made.ready;
    totals.longest = Math.max(totals.longest, longest);
    log(
      `${label}: tree ${m.tree.toFixed(0)} MB (renderers ${m.renderers.toFixed(0)} MB; host process resident ${m.own.toFixed(0)} MB), JS heap ${x.heap.toFixed(1)} MB, ` +
        `${x.nodes} nodes, ${x.listeners} listeners, ${x.documents} documents; toasts open ${toasts}` +
        (UNFOCUSED ? ` (most this minute ${minuteMaxToasts})` : '') +
        `; toast pages made ${made.made}, with their channel ${made.ready}${made.missing ? `, without (logged) ${made.missing}` : ''}` +
        `; main page's longest answer to the probe ${longest} ms` +
        (ALTERNATE ? `; window ${minimised ? 'minimised' : 'shown'}, offers ${offers} (${offersAccepted} accepted)` : '') +
        `; sent ${sentCount}, calls ${calls} (${callFailures} failed), hub restarts ${restarts}` +
        (UNFOCUSED ? '' : `; open thread: lost ${check.lost}, repeated ${check.repeated}${check.examples.length ? ` (${check.examples.join(' ')})` : ''}`) +
        `; ${uptime()}`,
    );
    minuteMaxToasts = 0;
    const live = sampling ? await liveSampled(page).catch(() => null) : null;
    // The main page's renderer is the largest: the sampled live allocations are its own.
    const readings = rendererPids(proc.child.pid)
      .map((pid) => {
        try {
          return { pid, b: rendererBreakdown(pid) };
        } catch {
          return null; // ended meanwhile
        }
      })
      .filter(Boolean)
      .sort((x, y) => Object.values(y.b.kinds).reduce((a, v) => a + v, 0) - Object.values(x.b.kinds).reduce((a, v) => a + v, 0));
    readings.forEach(({ pid, b }, i) => log(`${label}: renderer ${pid} by allocator (MB): ${describeBreakdown(b, i === 0 ? live : null)}`));
    return m;
  }

  await openConversation(watched.id);
  log(`warm-up: ${WARMUP} min`);
  for (let i = 0; i < WARMUP; i += 1) await minute();
  const openStart = await openTimes();
  await openConversation(watched.id);
  if (UNFOCUSED) {
    await page.plugin('window', 'minimize', { label: 'main' });
    await sleep(2000);
  }
  const heapStart = HEAP ? await heapSummary(page) : null;
  const start = await report('start');
  let last = start;
  for (let i = 1; i <= MINUTES; i += 1) {
    await minute(i - 1);
    if (i % EVERY === 0 || i === MINUTES) last = await report(`minute ${i}`);
  }
  const heapEnd = HEAP ? await heapSummary(page) : null;
  if (UNFOCUSED || minimised) {
    await page.call('show_main_window');
    await sleep(3000);
  }
  stopping = true;
  browser.close();
  await Promise.all(background);
  const openEnd = await openTimes();

  // Every conversation written to, opened, against what the stand-in stored.
  let lost = 0;
  let repeated = 0;
  const examples = [];
  for (const id of sent.keys()) {
    await openConversation(id).catch(() => undefined);
    await sleep(1500);
    const c = await storeCheck([id], 0);
    lost += c.lost;
    repeated += c.repeated;
    examples.push(...c.examples);
  }

  const pct = (a, b) => `${(((b - a) / a) * 100).toFixed(1)} %`;
  console.log('');
  console.log(`soak ${UNFOCUSED ? 'unfocused' : 'focused'}: ${MINUTES} min after ${WARMUP} min of warm-up; ${uptime()}`);
  console.log(`messages sent ${sentCount} (${sendFailures} failed) over ${sent.size} conversations; calls ${calls} (${callFailures} failed); hub restarts ${restarts}`);
  console.log(`tree memory: ${start.tree.toFixed(0)} MB -> ${last.tree.toFixed(0)} MB (${pct(start.tree, last.tree)})`);
  console.log(
    `open a conversation (300 messages), median of 7: ${median(openStart).toFixed(0)} ms -> ${median(openEnd).toFixed(0)} ms (${pct(median(openStart), median(openEnd))})`,
  );
  if (HEAP) {
    console.log('main page heap, grown most from the start to the end:');
    for (const r of growth(heapStart, heapEnd, 15))
      console.log(`  ${(r.size / 1024).toFixed(0).padStart(7)} KB ${String(r.count).padStart(7)} objects (now ${r.now}) ${r.name}`);
  }
  if (UNFOCUSED) console.log(`message toasts open at once, most: ${maxToasts}`);
  console.log(`toast pages made ${totals.made}, with their channel ${totals.ready}; the main page's longest answer to the probe ${totals.longest} ms${ALTERNATE ? `; offers ${offers}, accepted ${offersAccepted}` : ''}`);
  console.log(`messages lost ${lost}, repeated ${repeated}${examples.length ? ` (e.g. ${examples.slice(0, 5).join(' ')})` : ''}`);
} finally {
  stopping = true;
  await Promise.allSettled(background);
  if (caller) {
    await caller.browser.close().catch(() => undefined);
    caller.blank.server.close();
  }
  await run.stop();
  for (const p of ownDesktop.reverse()) await p.end();
}
console.log('How to read these figures, and the latest ones: docs/performance.md');
