// Prints the figures the project keeps an eye on, each beside the same figure of the empty window (the
// floor: a bare Qt WebEngine window showing a page from a custom scheme) measured in the same run, the two
// started in turn: the executable and embedded asset sizes; process start to the first paint (the page's
// first-contentful-paint entry, timed from the spawn, on both sides); start to the frame that shows the first
// key the sign-in form kept; the memory of the whole process tree once started, counted within the tree; what
// a call toast adds; the script bytes run before the first paint. The starts use a warm profile, as a user's
// are, and a second line gives the start with a fresh one. The machine's load average is printed with the
// figures. Not a test: it asserts nothing.
//
//   node scripts/bench.mjs <host binary> <floor binary>   (as root, for the memory)
//   QLM_BENCH_RUNS (11): warm starts of each; QLM_BENCH_FRESH_RUNS (5): fresh-profile starts of each;
//   QLM_BENCH_TOAST_RUNS (5): toast starts of each; QLM_BENCH_DELIVERY_ROUNDS (3): starts of each whose
//   reloads are traced for the script's delivery
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { CdpPage, listPages, waitFor } from './lib/cdp.mjs';
import { freePort } from './lib/host_e2e.mjs';
import { deliveryFigures, traceReload } from './lib/load_trace.mjs';
import { treePss } from './lib/tree_pss.mjs';

const root = join(import.meta.dirname, '..');
const [binary, floorBinary] = process.argv.slice(2);
if (!binary || !floorBinary) {
  console.error('usage: node scripts/bench.mjs <host binary> <floor binary>');
  process.exit(2);
}
const dist = join(root, 'dist');
const RUNS = Number(process.env.QLM_BENCH_RUNS ?? 11);
const TOAST_RUNS = Number(process.env.QLM_BENCH_TOAST_RUNS ?? 5);
const FRESH_RUNS = Number(process.env.QLM_BENCH_FRESH_RUNS ?? 5);
const SETTLE_MS = 3000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const memoryOf = (pid) => treePss(pid);

// ---- sizes ----
const walk = (dir) =>
  readdirSync(dir, { withFileTypes: true }).flatMap((e) => (e.isDirectory() ? walk(join(dir, e.name)) : [join(dir, e.name)]));
console.log(`executable: ${binary} (${statSync(binary).size} bytes); floor: ${statSync(floorBinary).size} bytes`);
console.log('embedded web UI (raw -> brotli):');
const totals = { raw: 0, packed: 0, js: 0, css: 0 };
for (const file of walk(dist).sort()) {
  const raw = readFileSync(file);
  const packed = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } });
  totals.raw += raw.length;
  totals.packed += packed.length;
  if (file.endsWith('.js')) totals.js += raw.length;
  if (file.endsWith('.css')) totals.css += raw.length;
  console.log(`  /${relative(dist, file)}: ${raw.length} -> ${packed.length}`);
}
console.log(`  total: ${totals.raw} -> ${totals.packed}; script ${totals.js} bytes, style sheet ${totals.css} bytes`);

// ---- one start of each ----

function environment(home, extra = {}) {
  mkdirSync(join(home, 'run'), { recursive: true, mode: 0o700 });
  return {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: join(home, 'run'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    ...extra,
  };
}

/** A home for one start (`fresh`), or the one kept for every warm start of `who`. */
const homes = {};
function homeFor(who, fresh) {
  if (fresh) return { home: mkdtempSync(join(tmpdir(), `qlm-bench-${who}-`)), done: (h) => rmSync(h, { recursive: true, force: true }) };
  homes[who] ??= mkdtempSync(join(tmpdir(), `qlm-bench-${who}-warm-`));
  return { home: homes[who], done: () => undefined };
}

/**
 * The page's first contentful paint, from the spawn: the same entry read the same way on both sides, so the
 * figure is the start a user waits for, not what each program says of itself.
 */
const paintFromSpawn = (page, started) =>
  waitFor(
    () =>
      page.evaluate(() => {
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        return paint ? performance.timeOrigin + paint.startTime : null;
      }),
    30000,
    'the first paint',
  ).then((at) => at - started);

/** The first page of `port` on the app scheme, attached as soon as it is listed. */
async function attachApp(port) {
  const target = await waitFor(async () => (await listPages(port)).find((p) => p.url.startsWith('app://')), 30000, 'the page');
  return CdpPage.attach(target.webSocketDebuggerUrl);
}

/**
 * When the sign-in form first shows a typed key: keys are typed one after another from the moment the page is
 * attached, as a user who starts typing at once would (the keys before the field has the focus are lost), and
 * the figure is when the frame that shows the first key the e-mail field kept was drawn (a task queued from that
 * frame's animation-frame callback runs after it).
 */
async function firstKeptKey(page, started) {
  const end = Date.now() + 30000;
  const field = () =>
    page.evaluate(() => {
      const input = document.querySelector('input[aria-label="Email"]');
      return input && document.activeElement === input ? input.value : null;
    });
  const shownAt = () =>
    page.evaluate(
      () =>
        new Promise((resolve) =>
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve(performance.timeOrigin + performance.now());
            channel.port2.postMessage(0);
          }),
        ),
    );
  while (Date.now() < end) {
    const before = await field().catch(() => null);
    for (const type of ['keyDown', 'keyUp'])
      await page.send('Input.dispatchKeyEvent', { type, key: 'q', code: 'KeyQ', text: type === 'keyDown' ? 'q' : undefined, windowsVirtualKeyCode: 81 });
    const after = await field().catch(() => null);
    if (after !== null && after !== before && after.endsWith('q')) return (await shownAt()) - started;
  }
  throw new Error('timed out waiting for the sign-in form to keep a typed key');
}

/** The floor: the same first paint, and the tree's memory settled after it (and after its toast). */
async function floorRun({ toast = false, fresh = false, memory = true } = {}) {
  const { home, done } = homeFor('floor', fresh);
  const port = await freePort();
  // Long enough to outlast the measurement on a busy machine; the run is ended as soon as it is measured.
  const stay = 4 * SETTLE_MS + 30000;
  const env = environment(home, {
    FLOOR_STAY_MS: String(stay),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    // The toast opens well after the memory before it is taken (reading a tree's memory takes a while on a
    // busy machine), or the 'before' figure would already hold the toast.
    ...(toast ? { FLOOR_TOAST_DELAY_MS: String(2 * SETTLE_MS + 3000) } : {}),
  });
  const started = Date.now();
  const child = spawn(floorBinary, toast ? ['--toast'] : [], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const exited = new Promise((r) => child.on('exit', r));
  let page;
  try {
    page = await attachApp(port);
    const paint = await paintFromSpawn(page, started);
    if (!memory) return { paint };
    await sleep(SETTLE_MS);
    const before = memoryOf(child.pid);
    if (!toast) return { paint, memory: before.tree_pss_kb };
    await waitFor(() => /TOAST_FIRST_PAINT_MS/.test(out), 30000, 'the floor toast');
    await sleep(SETTLE_MS);
    const after = memoryOf(child.pid);
    return { paint, toastExtra: after.tree_pss_kb - before.tree_pss_kb, toastVisible: Number(/TOAST_FIRST_PAINT_MS (\d+(?:\.\d+)?)/.exec(out)[1]) };
  } finally {
    page?.close();
    child.kill('SIGKILL');
    await Promise.race([exited, sleep(5000)]);
    done(home);
  }
}

/** The host: start to first paint and to the sign-in form keeping a key, the settled memory, a call toast's cost. */
async function hostRun({ toast = false, fresh = false, memory = true } = {}) {
  const { home, done } = homeFor('host', fresh);
  const port = await freePort();
  const env = environment(home, {
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    // The toast window is opened through the host seam, which only an end-to-end start exposes.
    ...(toast ? { QLM_E2E_HOOKS: '1' } : {}),
  });
  const started = Date.now();
  const child = spawn(binary, [], { env, stdio: 'ignore' });
  const exited = new Promise((r) => child.on('exit', r));
  let page;
  try {
    page = await attachApp(port);
    const form = await firstKeptKey(page, started);
    const paint = await paintFromSpawn(page, started);
    const result = { paint, form };
    if (!memory) return result;
    await sleep(SETTLE_MS);
    const before = memoryOf(child.pid);
    result.memory = before.tree_pss_kb;
    if (!toast) return result;
    // A call toast raised as a ringing call raises it: the main window out of sight, through the toast
    // service. Visible once its window is shown and its page has painted, whichever comes last.
    await page.evaluate(() => window.__qlmHost.pluginCall('window', 'hide', { label: 'main' }));
    // What the toast adds is counted from the hidden main window, which gives up its drawing surfaces.
    await sleep(SETTLE_MS);
    const beforeToast = memoryOf(child.pid);
    // Timed from here: a hidden page's own timers are slowed, so it is asked from outside until it answers.
    const requested = await page.evaluate(() => {
      const t0 = performance.timeOrigin + performance.now();
      void window.__qlmToast.showToastWindow({ title: 'Chamada Recebida', body: '1001', type: 'call', stillWanted: () => true });
      return t0;
    });
    const isShown = () => page.evaluate(() => window.__qlmHost.pluginCall('window', 'is_visible', { label: 'toast-call' }).catch(() => false));
    while (!(await isShown())) await sleep(5);
    const shown = { t0: requested, at: Date.now() };
    const toastTarget = await waitFor(async () => (await listPages(port)).find((p) => p.url.includes('/toast')), 15000, 'the toast');
    const toastPage = await CdpPage.attach(toastTarget.webSocketDebuggerUrl);
    const painted = await waitFor(
      () =>
        toastPage.evaluate(() => {
          const fcp = performance.getEntriesByName('first-contentful-paint')[0];
          return fcp ? performance.timeOrigin + fcp.startTime : null;
        }),
      15000,
      'the toast to paint',
    );
    toastPage.close();
    result.toastVisible = Math.max(shown.at, painted) - shown.t0;
    await waitFor(async () => (await listPages(port)).some((p) => p.url.includes('/toast')), 15000, 'the toast');
    await sleep(SETTLE_MS);
    const after = memoryOf(child.pid);
    return { ...result, toastExtra: after.tree_pss_kb - beforeToast.tree_pss_kb };
  } finally {
    page?.close();
    // A warm start must find its profile written as a user's is: the host is asked to end, as it is at a
    // shift's end, and killed only if it does not.
    child.kill(fresh ? 'SIGKILL' : 'SIGTERM');
    await Promise.race([exited, sleep(5000)]);
    child.kill('SIGKILL');
    done(home);
  }
}

/** The script bytes run by the time of the first paint: a coverage taken over a reload of the start page. */
async function scriptCoverage() {
  const home = mkdtempSync(join(tmpdir(), 'qlm-bench-coverage-'));
  const port = await freePort();
  const child = spawn(binary, [], { env: environment(home, { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` }), stdio: 'ignore' });
  let page;
  try {
    const target = await waitFor(async () => (await listPages(port)).find((p) => p.url.startsWith('app://')), 30000, 'the page');
    page = await CdpPage.attach(target.webSocketDebuggerUrl);
    await page.send('Profiler.enable');
    await page.send('Profiler.startPreciseCoverage', { callCount: true, detailed: true });
    await page.send('Page.reload', { ignoreCache: true });
    await sleep(500);
    await waitFor(() => page.evaluate(() => performance.getEntriesByName('first-contentful-paint').length > 0), 30000, 'the paint after the reload');
    const { result } = await page.send('Profiler.takePreciseCoverage');
    const script = result.find((s) => /\/assets\/index-[^/]+\.js$/.test(s.url));
    if (!script) return null;
    const file = walk(dist).find((f) => f.endsWith(script.url.split('/').pop()));
    // A binary built from another checkout (a build before a change, measured beside it) embeds a script
    // this checkout's build does not hold.
    if (!file) return null;
    const length = statSync(file).size;
    const ran = new Uint8Array(length);
    // Ranges nest outermost first: each sets what it covers to whether it ran.
    for (const fn of script.functions) for (const r of fn.ranges) ran.fill(r.count > 0 ? 1 : 0, r.startOffset, Math.min(r.endOffset, length));
    return { ran: ran.reduce((a, b) => a + b, 0), length };
  } finally {
    page?.close();
    child.kill('SIGKILL');
    await sleep(300);
    rmSync(home, { recursive: true, force: true });
  }
}

// ---- the runs, in turn ----

const loads = [loadavg()];
const host = { paint: [], form: [], memory: [], toastExtra: [], toastVisible: [], freshPaint: [], freshForm: [] };
const floor = { paint: [], memory: [], toastExtra: [], toastVisible: [], freshPaint: [] };
// One start of each that is not counted: it warms the disk caches and writes the warm profiles.
await floorRun({ memory: false });
await hostRun({ memory: false });
for (let i = 0; i < RUNS; i++) {
  const f = await floorRun();
  const h = await hostRun();
  floor.paint.push(f.paint);
  floor.memory.push(f.memory);
  host.paint.push(h.paint);
  host.form.push(h.form);
  host.memory.push(h.memory);
  console.error(`run ${i + 1}: floor paint ${Math.round(f.paint)} ms, ${f.memory} kB; host paint ${Math.round(h.paint)} ms, form ${Math.round(h.form)} ms, ${h.memory} kB`);
}
for (let i = 0; i < FRESH_RUNS; i++) {
  const f = await floorRun({ fresh: true, memory: false });
  const h = await hostRun({ fresh: true, memory: false });
  floor.freshPaint.push(f.paint);
  host.freshPaint.push(h.paint);
  host.freshForm.push(h.form);
  console.error(`fresh-profile run ${i + 1}: floor paint ${Math.round(f.paint)} ms; host paint ${Math.round(h.paint)} ms, form ${Math.round(h.form)} ms`);
}
loads.push(loadavg());
for (let i = 0; i < TOAST_RUNS; i++) {
  const f = await floorRun({ toast: true });
  const h = await hostRun({ toast: true });
  floor.toastExtra.push(f.toastExtra);
  host.toastExtra.push(h.toastExtra);
  floor.toastVisible.push(f.toastVisible);
  host.toastVisible.push(h.toastVisible);
  console.error(`toast run ${i + 1}: floor +${f.toastExtra} kB, visible in ${Math.round(f.toastVisible)} ms; host +${h.toastExtra} kB, visible in ${Math.round(h.toastVisible)} ms`);
}
const coverage = await scriptCoverage();
const delivery = await scriptDelivery();
for (const h of Object.values(homes)) rmSync(h, { recursive: true, force: true });

const row = (name, ours, theirs, unit, note = '') =>
  console.log(
    `${name.padEnd(48)} ${String(Math.round(ours)).padStart(8)} ${unit.padEnd(3)} floor ${String(Math.round(theirs)).padStart(8)} ${unit.padEnd(3)} ratio ${(ours / theirs).toFixed(2)}${note}`,
  );
const load = (l) => l.map((x) => x.toFixed(2)).join(' ');
console.log(`load average (1, 5, 15 min) before the timed starts ${load(loads[0])}, after ${load(loads[1])} (${cpus().length} cores)`);
console.log(`medians of ${RUNS} starts each with a warm profile and ${FRESH_RUNS} with a fresh one (toasts: ${TOAST_RUNS}), interleaved with the floor;`);
console.log('paint: the first-contentful-paint entry from the spawn on both sides; form: the frame that shows the first key the e-mail field kept');
row('start to first paint', median(host.paint), median(floor.paint), 'ms');
row('start to first paint, fresh profile', median(host.freshPaint), median(floor.freshPaint), 'ms');
row('start to the sign-in form showing a typed key', median(host.form), median(floor.paint), 'ms', " (against the floor's first paint)");
row('start to the form showing a key, fresh profile', median(host.freshForm), median(floor.freshPaint), 'ms', " (against the floor's first paint)");
row('memory of the process tree (tree PSS)', median(host.memory), median(floor.memory), 'kB');
row('a call toast adds (tree PSS)', median(host.toastExtra), median(floor.toastExtra), 'kB');
row('a call toast, request to visible', median(host.toastVisible), median(floor.toastVisible), 'ms', " (the floor's: its second window's first paint)");
printDelivery(delivery);
console.log('How to read these figures, and the latest ones: docs/performance.md');
if (coverage)
  console.log(`script run by the first paint: ${coverage.ran} of ${coverage.length} bytes (${((100 * coverage.ran) / coverage.length).toFixed(1)} %)`);

// ---- the script's delivery ----

/**
 * How the page's bytes reach the engine, from the engine's own trace: a running app's start page loaded
 * again, with the engine's compilation cache off so that every load compiles the script as a start does
 * (a start itself cannot be traced from its first request on: the renderer's tracing begins later). For
 * the host the one script file, from its response to the start of its compile (and split at its last byte);
 * for the floor, whose page has no script, its document from its response to the start of its parse.
 */
async function scriptDelivery() {
  const ROUNDS = Number(process.env.QLM_BENCH_DELIVERY_ROUNDS ?? 3);
  const RELOADS = 3;
  const out = { host: [], floor: [], load: [loadavg()] };
  const traced = async (who) => {
    const home = mkdtempSync(join(tmpdir(), `qlm-bench-delivery-${who}-`));
    const port = await freePort();
    const flags = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --js-flags=--no-compilation-cache`.trim();
    const env = environment(home, {
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_CHROMIUM_FLAGS: flags,
      ...(who === 'floor' ? { FLOOR_STAY_MS: '120000' } : {}),
    });
    const child = spawn(who === 'floor' ? floorBinary : binary, [], { env, stdio: 'ignore' });
    const exited = new Promise((r) => child.on('exit', r));
    let page;
    try {
      page = await attachApp(port);
      await paintFromSpawn(page, Date.now());
      await sleep(SETTLE_MS);
      for (let i = 0; i < RELOADS; i++) {
        const figures = deliveryFigures(await traceReload(page));
        out[who].push(figures);
        await sleep(500);
      }
    } finally {
      page?.close();
      child.kill('SIGKILL');
      await Promise.race([exited, sleep(5000)]);
      rmSync(home, { recursive: true, force: true });
    }
  };
  for (let r = 0; r < ROUNDS; r++) {
    await traced('floor');
    await traced('host');
  }
  out.load.push(loadavg());
  return out;
}

function printDelivery({ host, floor, load }) {
  const of = (list, key) => median(list.map((f) => f[key]).filter((x) => x !== null));
  const fmt = (x) => (Number.isNaN(x) ? 'not in the trace' : `${x.toFixed(1)} ms`);
  const l = (x) => x.map((v) => v.toFixed(2)).join(' ');
  console.log(
    `the page's bytes reaching the engine (medians of ${host.length} and ${floor.length} traced loads of the start page, compiled afresh each time; load average ${l(load[0])} before, ${l(load[1])} after):`,
  );
  console.log(
    `  the script, response to the start of its compile ${fmt(of(host, 'scriptToCompile'))} (to its last byte ${fmt(of(host, 'scriptToLastByte'))}, then ${fmt(of(host, 'lastByteToCompile'))}); floor: its document, response to its parse ${fmt(of(floor, 'documentToParse'))}`,
  );
  console.log(
    `  the document's request to the first contentful paint ${fmt(of(host, 'documentToPaint'))}; floor ${fmt(of(floor, 'documentToPaint'))}`,
  );
}
