// Prints the figures of a 10,000-message conversation read back to its start in the real host: the tree's
// and the renderer's memory at the start and at the end, each older page's time from the scroll that asks
// for it to its rows drawn, the elements in the page, and the long tasks (over 50 ms) and frames while the
// thread is scrolled through. A benchmark: it asserts nothing.
//
//   node scripts/bench-thread.mjs <host binary> [messages]   (needs an X display; as root, for the memory)
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { go, rendererPids, signedInHost, treeMemoryMb } from './lib/signed_in_host.mjs';
import { sleep, waitFor } from './lib/host_e2e.mjs';

const [binary, count = '10000'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node scripts/bench-thread.mjs <host binary> [messages]');
  process.exit(2);
}
const artifacts = join(tmpdir(), 'qlm-bench-thread');
const CARLOS = 'carlos.pereira@demo.quilmo.test';
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))] : NaN;
};
const mb = (x) => `${x.toFixed(0)} MB`;

const run = await signedInHost({ binary, artifacts, name: 'bench-thread' });
try {
  const { page, proc, control, as } = run;
  const list = await as(CARLOS, 'GET', '/conversations');
  const conv = list.data.find((c) => c.name === 'Ana Souza');
  await control('/messaging/seed', { conversation_id: conv.id, count: Number(count), text: 'Linha' });
  const memory = () => {
    const renderer = rendererPids(proc.child.pid).map((p) => treeMemoryMb(p));
    return { tree: treeMemoryMb(proc.child.pid), renderer: Math.max(0, ...renderer) };
  };
  await sleep(3000);
  const before = memory();
  await go(page, `/chat?open=${conv.id}`);
  await waitFor(
    () => page.evaluate(() => !!document.querySelector('[data-testid="message-scroller"] [data-msg-id]')),
    30000,
    'the thread',
  );
  await sleep(2000);
  const opened = memory();

  // Back to the start, one older page at a time: each from the scroll to the top until its rows are drawn.
  // A page counts once the conversation's messages have grown, read from the store: the thread's height
  // also grows when the rows just drawn at the top turn out taller than their estimates, which is no page.
  const back = await page.evaluate(async (id) => {
    const el = document.querySelector('[data-testid="message-scroller"]');
    const held = () => window.__qlmSession.store.getState().chatMessages[id]?.length ?? 0;
    const started = () => [...el.querySelectorAll('div')].some((d) => d.textContent === 'Início da conversa');
    const times = [];
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    let stall = null;
    for (let i = 0; i < 400 && !started(); i += 1) {
      const count = held();
      const t0 = performance.now();
      el.scrollTop = 0;
      const deadline = t0 + 20000;
      while (held() === count && performance.now() < deadline) await frame();
      if (held() === count) {
        const button = [...document.querySelectorAll('button')].some((b) => b.textContent === 'Carregar mensagens anteriores');
        stall = { messages: count, scrollTop: el.scrollTop, button };
        break;
      }
      await frame();
      times.push(performance.now() - t0);
    }
    return { times, messages: held(), start: started(), stall };
  }, conv.id);
  const pages = back.times;
  await sleep(2000);
  const atStart = memory();

  // Scrolled through from the start to the end at 60 px a frame, as a held key or a wheel would.
  const scroll = await page.evaluate(async () => {
    const el = document.querySelector('[data-testid="message-scroller"]');
    const long = [];
    const observer = new PerformanceObserver((l) => long.push(...l.getEntries().map((e) => e.duration)));
    observer.observe({ entryTypes: ['longtask'] });
    el.scrollTop = 0;
    const frames = [];
    let last = performance.now();
    const t0 = last;
    await new Promise((done) => {
      const step = (now) => {
        frames.push(now - last);
        last = now;
        el.scrollTop += 60;
        if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1 || now - t0 > 120000) done();
        else requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    observer.disconnect();
    return {
      seconds: (performance.now() - t0) / 1000,
      frames,
      long,
      elements: document.querySelectorAll('*').length,
      rows: el.querySelectorAll('[data-msg-id]').length,
      heap: performance.memory ? performance.memory.usedJSHeapSize / 1048576 : null,
    };
  });
  const end = memory();

  console.log(
    `messages seeded: ${count}; older pages drawn: ${pages.length}; messages held: ${back.messages}; ${back.start ? 'the start of the conversation reached' : `stopped before the start: ${JSON.stringify(back.stall)}`}`,
  );
  console.log(`memory before opening: tree ${mb(before.tree)}, renderer ${mb(before.renderer)}`);
  console.log(`memory with the thread open: tree ${mb(opened.tree)}, renderer ${mb(opened.renderer)}`);
  console.log(`memory read back to the start: tree ${mb(atStart.tree)}, renderer ${mb(atStart.renderer)}`);
  console.log(`memory after scrolling through: tree ${mb(end.tree)}, renderer ${mb(end.renderer)}`);
  console.log(
    `older page, scroll to rows drawn: median ${pct(pages, 50).toFixed(0)} ms, p95 ${pct(pages, 95).toFixed(0)} ms, max ${Math.max(...pages).toFixed(0)} ms`,
  );
  const fps = scroll.frames.length / scroll.seconds;
  console.log(
    `scrolling through: ${scroll.seconds.toFixed(1)} s, ${fps.toFixed(1)} frames a second, frame p95 ${pct(scroll.frames, 95).toFixed(1)} ms; long tasks over 50 ms: ${scroll.long.length}${scroll.long.length ? ` (max ${Math.max(...scroll.long).toFixed(0)} ms)` : ''}`,
  );
  console.log(`in the page at the end: ${scroll.elements} elements, ${scroll.rows} message rows drawn, JS heap ${scroll.heap?.toFixed(0)} MB`);
} finally {
  await run.stop();
}
console.log('How to read these figures, and the latest ones: docs/performance.md');
