#!/usr/bin/env node
/* global console, document, fetch, localStorage, performance, process, requestAnimationFrame, setTimeout, URL */
/**
 * Figure of the supervisor's dashboards under load: a 12-card dashboard signed in as the supervisor, over the
 * stand-in's load mode (200 synthetic agents and 20 queues moving every second). The figure is the frames the
 * user sees, in the host's own engine (the real host, its DevTools endpoint, against the stand-in over TLS):
 * over 60 s, the animation frames that took over 50 ms (target none) and the frames dropped against 60 Hz
 * (target at most 0.5 %), printed with the load average. Not a test: it asserts nothing.
 * With --chromium it runs instead in headless Chromium on a bench build (../dist-bench, built with
 * `npx vite build --mode bench --outDir ../dist-bench`; scripts/bench-dashboards.sh --chromium does both), which
 * also prints, from the User Timing measures only that build carries, for each supervisor feed frame the time
 * from its arrival in the page to the end of the render it causes, and the render's own part, and takes the
 * options below.
 * With --profile FILE it also records the page's CPU profile over the measured time into FILE (open it in
 * Chromium's DevTools) and prints the functions with the most self time (build with QLM_BENCH_NAMES=1 in the
 * environment to keep the functions' names). With --renders it prints, per commit of the measured time, how
 * many components of each kind drew (read from React's commits through the developer-tools hook), and in a
 * build made with QLM_BENCH_TIMES=1 (React's profiling build) also their own render time.
 * With --trace FILE it records the page's timeline into FILE and prints the main thread's time per kind of work
 * (script, style, layout, paint...). In the host it also prints, for each frame that came late, what the main
 * thread did before it, by kind; with --chromium, for the renders' tasks their wall time beside the main
 * thread's own CPU time, which tells a slow page from a busy machine. With --each it prints every render of
 * the measured time as [start ms, render and commit ms, frames it ended, their arrivals' spread ms, from the
 * first arrival to the render's start ms].
 * Usage: node scripts/bench-dashboards.mjs [--seconds 60] [--agents 200] [--queues 20] [--json] [--empty]
 *   [--host BINARY] [--trace FILE] | --chromium [--profile FILE] [--renders] [--each] [--trace FILE]
 */
import { existsSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { preview } from 'vite';
import { startDevserver } from './lib/devserver.mjs';
import { hostSignedIn, loadText, traced, waitFor } from './lib/hostPage.mjs';

const WEB = fileURLToPath(new URL('..', import.meta.url));
const OUT_DIR = fileURLToPath(new URL('../../dist-bench', import.meta.url));
const CHROMIUM = process.env.QLM_CHROMIUM ?? '/usr/bin/chromium';
const CARLOS = 'carlos.pereira@demo.quilmo.test';
const MEASURE = 'qlm-feed-update';
const RENDER_MEASURE = 'qlm-feed-render';

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
}
const SECONDS = arg('--seconds', 60);
const AGENTS = arg('--agents', 200);
const QUEUES = arg('--queues', 20);
const WARM_UP_MS = 5_000;
const RENDERS = process.argv.includes('--renders');
const TRACE = process.argv.includes('--trace') ? process.argv[process.argv.indexOf('--trace') + 1] : null;
const PROFILE = process.argv.includes('--profile')
  ? process.argv[process.argv.indexOf('--profile') + 1]
  : null;

/**
 * Installed before the page's script: counts, per commit, the components that drew. React leaves a fiber's
 * "performed work" flag set on subtrees it did not visit, so the flags are cleared after each commit.
 */
function countRenders() {
  const counts = {};
  const times = {};
  let commits = 0;
  let on = false;
  const PERFORMED_WORK = 1;
  const nameOf = (t) =>
    t.displayName ||
    t.name ||
    t.render?.displayName ||
    t.render?.name ||
    t.type?.displayName ||
    t.type?.name ||
    '?';
  // A component without a name is counted under the nearest named one above it ("?<Parent"); one drawn
  // for the first time (no earlier fiber) is counted again as "+Name".
  const walk = (fiber, count, parent) => {
    for (let f = fiber; f; f = f.sibling) {
      let name = parent;
      if (f.type && typeof f.type !== 'string') {
        const own = nameOf(f.type);
        name = own === '?' ? parent : own;
        if (count && f.flags & PERFORMED_WORK) {
          const key = own === '?' ? `?<${parent}` : own;
          counts[key] = (counts[key] ?? 0) + 1;
          if (typeof f.selfBaseDuration === 'number') times[key] = (times[key] ?? 0) + f.selfBaseDuration;
          // A card with everything in it, by its widget's type and format.
          const w = f.memoizedProps?.widget;
          if (own === 'WidgetBody' && w && typeof f.actualDuration === 'number') {
            const card = `card ${w.type}/${w.format}`;
            times[card] = (times[card] ?? 0) + f.actualDuration;
          }
          if (!f.alternate) counts[`+${key}`] = (counts[`+${key}`] ?? 0) + 1;
        }
      } else if (count && f.flags & PERFORMED_WORK && typeof f.selfBaseDuration === 'number') {
        // Elements count under the component that made them.
        times[`<${parent}>`] = (times[`<${parent}>`] ?? 0) + f.selfBaseDuration;
      }
      f.flags &= ~PERFORMED_WORK;
      if (f.alternate) f.alternate.flags &= ~PERFORMED_WORK;
      walk(f.child, count, name);
    }
  };
  globalThis.__qlmRenders = {
    start: () => {
      on = true;
    },
    read: () => ({ counts, times, commits }),
  };
  globalThis.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => {},
    onScheduleFiberRoot: () => {},
    onPostCommitFiberRoot: () => {},
    onCommitFiberUnmount: () => {},
    onCommitFiberRoot: (_id, root) => {
      if (on) commits += 1;
      walk(root.current.child, on, 'root');
    },
  };
}

/** Self time per function of a CPU profile, most first. */
function topFunctions(profile, count) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const deltas = profile.timeDeltas;
  profile.samples.forEach((nodeId, i) => {
    const { callFrame } = byId.get(nodeId);
    const key = `${callFrame.functionName || '(anonymous)'} ${callFrame.url.split('/').pop()}:${callFrame.lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (deltas[i] ?? 0) / 1000);
  });
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, count);
}

async function call(url, method, body, token) {
  const res = await fetch(url, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!json.success) throw new Error(`${method} ${url}: ${JSON.stringify(json)}`);
  return json.data;
}

let nextId = 1;
const id = () => `bench${(nextId++).toString(36)}`;
// --empty: every card of a kind no renderer knows, which shows only its notice. What the burst costs with no
// card to draw: the browser's delivery of the frames and the page's own work.
const EMPTY = process.argv.includes('--empty');
const card = (type, fields = {}) => ({
  kind: 'leaf',
  id: id(),
  widget: EMPTY
    ? { type: 'bench-empty', format: 'table', queues: [], title: '' }
    : { type, format: 'table', queues: [], title: '', ...fields },
});
const row = (children) => ({
  kind: 'split',
  id: id(),
  dir: 'row',
  sizes: children.map(() => 100 / children.length),
  children,
});

/** Twelve cards of the call and agent widgets, three rows of four. */
function benchModel() {
  const root = {
    kind: 'split',
    id: id(),
    dir: 'col',
    sizes: [30, 35, 35],
    children: [
      row([
        card('kpis', {
          format: 'cards',
          metrics: ['total', 'answered', 'abandoned', 'waiting', 'available', 'tme', 'tma', 'sl'],
          rotate: false,
        }),
        card('hero', { format: 'cards', metric: 'waiting' }),
        card('hero', { format: 'cards', metric: 'tme' }),
        card('agents', { format: 'chart', title: 'Agentes por estado' }),
      ]),
      row([
        card('queues', { format: 'both', chart: 'volume', sort: null }),
        card('callers', { sort: { key: 'wait', dir: -1 } }),
        card('agents', {
          format: 'table',
          columns: ['name', 'number', 'ext', 'queues', 'state', 'reason', 'time', 'connected'],
          sort: null,
        }),
        card('agents', { format: 'cards', sort: null }),
      ]),
      row([
        card('service', { format: 'chart' }),
        card('hourly', { format: 'chart' }),
        card('waitBands', { format: 'chart' }),
        card('agentStats', { format: 'table', sort: { key: 'total', dir: -1 } }),
      ]),
    ],
  };
  const dash = { id: id(), name: 'Carga', root };
  return { version: 1, dashboards: [dash], active: dash.id };
}

/** What the page keeps in local storage for the supervisor signed in on `url` with `model` as the dashboards. */
function storedRecords(url, session, model) {
  const auth = {
    state: {
      tabOrder: [],
      theme: 'light',
      apiBaseUrl: url,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: CARLOS,
      sipExtension: '',
      features: ['call_history', 'chat', 'contacts', 'supervisor', 'settings'],
      tenantFeatures: ['reports', 'wfm'],
      agentNumber: null,
      coordinationWS: `${url.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  const dashboards = {
    state: { byUser: { [`${url}|${CARLOS}`.toLowerCase()]: model }, unsaved: {} },
    version: 0,
  };
  return { auth, dashboards };
}

/** Runs in the page: the start time of every animation frame over the next `ms`. */
function watchFrames(ms) {
  return new Promise((resolve) => {
    const times = [];
    const end = performance.now() + ms;
    const step = (t) => {
      times.push(t);
      if (t < end) requestAnimationFrame(step);
      else resolve(times);
    };
    requestAnimationFrame(step);
  });
}

/**
 * The frames the user saw: those that took over 50 ms (from one frame's start to the next), and the frames
 * dropped against a 60 Hz display (a gap of k periods drops k - 1), as a share of the frames due.
 */
function frameFigures(times) {
  const period = 1000 / 60;
  const gaps = times.slice(1).map((t, i) => t - times[i]);
  const dropped = gaps.reduce((sum, g) => sum + Math.max(0, Math.round(g / period) - 1), 0);
  const due = Math.max(1, Math.round((times[times.length - 1] - times[0]) / period));
  const sorted = [...gaps].sort((a, b) => a - b);
  return {
    frames: times.length,
    over_50_ms: gaps.filter((g) => g > 50).length,
    longest_ms: Number((sorted[sorted.length - 1] ?? 0).toFixed(1)),
    median_ms: Number((sorted.length ? percentile(sorted, 50) : 0).toFixed(1)),
    dropped,
    dropped_pct: Number(((100 * dropped) / due).toFixed(2)),
  };
}

const frameLines = (f) => [
  `  animation frames: ${f.frames} (median ${f.median_ms} ms apart); over 50 ms: ${f.over_50_ms} (longest ${f.longest_ms} ms; target none)`,
  `  frames dropped against 60 Hz: ${f.dropped} (${f.dropped_pct} %; target at most 0.5 %)`,
];

/** The figure in the host's own engine: the real host signed in against the stand-in over TLS. */
async function hostMain() {
  const load = [loadText()];
  const model = benchModel();
  const { page, stop } = await hostSignedIn({
    email: CARLOS,
    standInArgs: ['--load-agents', String(AGENTS), '--load-queues', String(QUEUES)],
    before: (server) =>
      server.json('/__control/supervisor/dashboards', { method: 'POST', body: { user: CARLOS, model } }),
    records: (url, session) => {
      const { auth, dashboards } = storedRecords(url, session, model);
      return { 'qev-uc-auth': JSON.stringify(auth), 'quilmo-dashboards': JSON.stringify(dashboards) };
    },
    path: '/supervisor/dashboard',
    name: 'bench-dashboards',
  });
  try {
    await waitFor(
      () => page.evaluate(() => document.querySelectorAll('[data-testid="dashboard-card"]').length === 12),
      60_000,
      'the twelve cards',
    );
    if (!EMPTY)
      await waitFor(
        () => page.evaluate(() => document.body.innerText.includes('Lucas Almeida')),
        60_000,
        'the load mode agents',
      );
    await sleep(WARM_UP_MS);
    const watch = () => page.evaluate(watchFrames, SECONDS * 1000);
    let times;
    if (TRACE) {
      const { value, events, profile } = await traced(page, watch);
      times = value;
      writeFileSync(TRACE, JSON.stringify({ traceEvents: events }));
      writeFileSync(`${TRACE}.cpuprofile`, JSON.stringify(profile));
      for (const line of slowFrames(events)) console.log(line);
    } else times = await watch();
    const frames = frameFigures(times);
    load.push(loadText());
    if (process.argv.includes('--json')) console.log(JSON.stringify({ ...frames, load_average: load }));
    else {
      console.log(
        `Dashboards under load in the host's engine: ${AGENTS} agents, ${QUEUES} queues changing every second, 12 ${EMPTY ? 'empty ' : ''}cards, ${SECONDS} s; load average (1, 5, 15 min) ${load[0]} before, ${load[1]} after`,
      );
      for (const line of frameLines(frames)) console.log(line);
    }
  } finally {
    await stop();
  }
}

/**
 * From a host trace: the main thread's time per kind of work, and for each frame that came late (over 1.5
 * periods after the one before) what the main thread did between the two, by kind, so a late frame can be
 * told apart as the page's script, its style and layout, its paint, or a thread that was not running.
 */
function slowFrames(events) {
  // The page's main thread: the one that ran its animation frames (the hub's worker runs script too).
  const main = events.find((e) => e.name === 'FireAnimationFrame');
  if (!main) return ['  no animation frame in the trace'];
  const mine = events
    .filter((e) => e.ph === 'X' && e.pid === main.pid && e.tid === main.tid)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const fired = mine.filter((e) => e.name === 'FireAnimationFrame').map((e) => e.ts);
  const lines = [];
  const totals = {};
  for (const e of mine) totals[e.name] = (totals[e.name] ?? 0) + e.dur / 1000;
  lines.push(`Trace: main thread time over the run (ms), by kind of work:`);
  for (const [name, ms] of Object.entries(totals)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 14))
    lines.push(`  ${ms.toFixed(0).padStart(7)}  ${name}`);
  lines.push('Late frames: gap ms, then the work between them (kind ms, CPU ms of the outermost tasks):');
  for (let i = 1; i < fired.length; i++) {
    const gap = (fired[i] - fired[i - 1]) / 1000;
    if (gap < 25) continue;
    const within = mine.filter((e) => e.ts >= fired[i - 1] && e.ts < fired[i]);
    const kinds = {};
    let cpu = 0;
    let until = -Infinity;
    for (const e of within) {
      kinds[e.name] = (kinds[e.name] ?? 0) + e.dur / 1000;
      if (e.ts >= until && e.tdur != null) {
        cpu += e.tdur / 1000;
        until = e.ts + e.dur;
      }
    }
    const top = Object.entries(kinds)
      .filter(([name]) => name !== 'RunTask' && name !== 'ThreadControllerImpl::RunTask')
      .sort((a, b) => b[1] - a[1])
      .slice(0, 7)
      .map(([name, ms]) => `${name} ${ms.toFixed(1)}`)
      .join(', ');
    lines.push(`  ${gap.toFixed(1)} ms (CPU ${cpu.toFixed(1)}): ${top}`);
  }
  return lines;
}

const percentile = (sorted, p) =>
  sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Per render of the measured time (its "qlm-feed-render" span in the trace), the wall time and the main
 * thread's own CPU time of the tasks that ran it. The difference is time the thread was ready but not
 * running: on a shared or virtual machine, a figure of the machine rather than of the page.
 */
function renderCpu(traceEvents, main) {
  if (!main) return [];
  // A span's id is used again once it has ended: pair each end with the latest open begin of its id.
  const open = new Map();
  const spans = [];
  const marks = traceEvents.filter((e) => e.name === RENDER_MEASURE && (e.ph === 'b' || e.ph === 'e'));
  for (const m of marks.sort((x, y) => x.ts - y.ts)) {
    const id = m.id ?? m.id2?.local;
    if (m.ph === 'b') open.set(id, m.ts);
    else if (open.has(id)) {
      spans.push({ b: open.get(id), e: m.ts });
      open.delete(id);
    }
  }
  const tasks = traceEvents
    .filter((e) => e.ph === 'X' && e.pid === main.pid && e.tid === main.tid && e.tdur != null)
    // A parent and its first child can start on the same microsecond: the parent, the longer, goes first.
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const out = [];
  for (const { b, e } of spans) {
    let wall = 0;
    let thread = 0;
    let until = -Infinity;
    for (const t of tasks) {
      if (t.ts + t.dur < b || t.ts > e) continue;
      // Only the outermost events: the nested ones are already in their parents' time.
      if (t.ts < until) continue;
      until = t.ts + t.dur;
      wall += t.dur / 1000;
      thread += t.tdur / 1000;
    }
    if (wall > 0) out.push({ wall, thread });
  }
  return out;
}

async function main() {
  if (!existsSync(OUT_DIR)) throw new Error(`no bench build in ${OUT_DIR}: run scripts/bench-dashboards.sh`);
  const dev = await startDevserver(['--load-agents', String(AGENTS), '--load-queues', String(QUEUES)]);
  const server = await preview({
    root: WEB,
    build: { outDir: OUT_DIR },
    preview: { port: 0, host: '127.0.0.1' },
    logLevel: 'silent',
  });
  const base = server.resolvedUrls.local[0].replace(/\/$/, '');
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-features=LocalNetworkAccessChecks'],
  });
  try {
    const session = await call(`${dev.url}/api/v1/auth/login`, 'POST', {
      email: CARLOS,
      password: 'Quilmo@2024',
      client_type: 'desktop',
    });
    const model = benchModel();
    await call(`${dev.url}/__control/supervisor/dashboards`, 'POST', { user: CARLOS, model });
    const { auth, dashboards } = storedRecords(dev.url, session, model);
    const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.addInitScript(
      ([a, d]) => {
        localStorage.setItem('qev-uc-auth', a);
        localStorage.setItem('quilmo-dashboards', d);
      },
      [JSON.stringify(auth), JSON.stringify(dashboards)],
    );
    if (RENDERS) await page.addInitScript(countRenders);
    await page.goto(`${base}/supervisor/dashboard`);
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid="dashboard-card"]').length === 12,
      null,
      {
        timeout: 60_000,
      },
    );
    // The crowd is on screen once a synthetic agent's name is.
    if (!EMPTY) await page.getByText('Lucas Almeida', { exact: true }).first().waitFor({ timeout: 60_000 });
    await sleep(WARM_UP_MS);
    await page.evaluate(() => performance.clearMeasures());
    const cdp = PROFILE ? await page.context().newCDPSession(page) : null;
    if (cdp) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
      await cdp.send('Profiler.start');
    }
    if (RENDERS) await page.evaluate(() => globalThis.__qlmRenders.start());
    if (TRACE)
      await browser.startTracing(page, {
        path: TRACE,
        categories: ['devtools.timeline', 'blink.user_timing'],
      });
    const started = Date.now();
    const frames = frameFigures(await page.evaluate(watchFrames, SECONDS * 1000));
    if (TRACE) {
      const { traceEvents } = JSON.parse((await browser.stopTracing()).toString());
      // The page's main thread: the one its script ran on.
      const main = traceEvents.find((e) => e.name === 'FunctionCall' || e.name === 'EvaluateScript');
      const totals = {};
      for (const e of traceEvents)
        if (e.ph === 'X' && main && e.pid === main.pid && e.tid === main.tid)
          totals[e.name] = (totals[e.name] ?? 0) + e.dur / 1000;
      console.log(`Trace written to ${TRACE}; main thread time per second (ms), by kind of work:`);
      for (const [name, ms] of Object.entries(totals)
        .sort((a, b) => b[1] - a[1])
        .slice(0, 16))
        console.log(`  ${(ms / SECONDS).toFixed(1).padStart(7)}  ${name}`);
      const cpu = renderCpu(traceEvents, main);
      if (cpu.length) {
        const wall = cpu.map((c) => c.wall).sort((a, b) => a - b);
        const thread = cpu.map((c) => c.thread).sort((a, b) => a - b);
        const off =
          cpu.reduce((sum, c) => sum + c.wall - c.thread, 0) / cpu.reduce((sum, c) => sum + c.wall, 0);
        console.log(
          `  the renders' tasks (${cpu.length}): wall median ${percentile(wall, 50).toFixed(1)} ms, p95 ` +
            `${percentile(wall, 95).toFixed(1)} ms; on the CPU median ${percentile(thread, 50).toFixed(1)} ms, p95 ` +
            `${percentile(thread, 95).toFixed(1)} ms (${Math.round(off * 100)} % of their wall time off the CPU)`,
        );
      }
    }
    if (RENDERS) {
      const { counts, times, commits } = await page.evaluate(() => globalThis.__qlmRenders.read());
      console.log(`Components drawn per commit (${commits} commits):`);
      for (const [name, n] of Object.entries(counts)
        .sort((a, b) => b[1] - a[1])
        .slice(0, 40))
        console.log(`  ${(n / Math.max(1, commits)).toFixed(1).padStart(7)}  ${name}`);
      if (Object.keys(times).length) {
        console.log(`Their own render time per commit, ms (React's profiling build):`);
        for (const [name, ms] of Object.entries(times)
          .sort((a, b) => b[1] - a[1])
          .slice(0, 50))
          console.log(`  ${(ms / Math.max(1, commits)).toFixed(3).padStart(7)}  ${name}`);
      }
    }
    if (cdp) {
      const { profile } = await cdp.send('Profiler.stop');
      writeFileSync(PROFILE, JSON.stringify(profile));
      console.log(`CPU profile written to ${PROFILE}; most self time (ms):`);
      for (const [name, ms] of topFunctions(profile, 30))
        console.log(`  ${ms.toFixed(0).padStart(7)}  ${name}`);
    }
    const { durations, renders, renderTimes, each } = await page.evaluate(
      ([name, renderName]) => {
        const list = performance.getEntriesByName(name, 'measure');
        return {
          durations: list.map((e) => e.duration),
          renders: new Set(list.map((e) => e.startTime + e.duration)).size,
          renderTimes: performance.getEntriesByName(renderName, 'measure').map((e) => e.duration),
          each: performance.getEntriesByName(renderName, 'measure').map((e) => {
            const end = e.startTime + e.duration;
            const arrivals = list
              .filter((f) => Math.abs(f.startTime + f.duration - end) < 0.01)
              .map((f) => f.startTime);
            const first = Math.min(...arrivals);
            const ms = (x) => Number(x.toFixed(1));
            return [
              Math.round(e.startTime),
              ms(e.duration),
              arrivals.length,
              ms(Math.max(...arrivals) - first),
              ms(e.startTime - first),
            ];
          }),
        };
      },
      [MEASURE, RENDER_MEASURE],
    );
    if (process.argv.includes('--each')) console.log(JSON.stringify(each));
    const elapsed = (Date.now() - started) / 1000;
    const sorted = [...durations].sort((a, b) => a - b);
    const renderSorted = [...renderTimes].sort((a, b) => a - b);
    const fixed = (x) => (x == null ? null : Number(x.toFixed(2)));
    const figures = {
      agents: AGENTS,
      queues: QUEUES,
      cards: 12,
      empty_cards: EMPTY,
      seconds: Math.round(elapsed),
      frames: sorted.length,
      renders,
      median_ms: sorted.length ? Number(percentile(sorted, 50).toFixed(2)) : null,
      p95_ms: sorted.length ? Number(percentile(sorted, 95).toFixed(2)) : null,
      max_ms: sorted.length ? Number(sorted[sorted.length - 1].toFixed(2)) : null,
      render_median_ms: fixed(renderSorted.length ? percentile(renderSorted, 50) : null),
      render_p95_ms: fixed(renderSorted.length ? percentile(renderSorted, 95) : null),
      page_errors: errors,
      animation_frames: frames,
    };
    if (process.argv.includes('--json')) console.log(JSON.stringify(figures));
    else {
      console.log(
        `Dashboards under load: ${AGENTS} agents, ${QUEUES} queues changing every second, 12 ${EMPTY ? 'empty ' : ''}cards, ${figures.seconds} s`,
      );
      for (const line of frameLines(frames)) console.log(line);
      console.log(`  feed frames measured: ${figures.frames} (${renders} renders)`);
      console.log(
        `  frame arrival to end of its render: median ${figures.median_ms} ms, p95 ${figures.p95_ms} ms, max ${figures.max_ms} ms`,
      );
      console.log(
        `  of which the page's render and commit: median ${figures.render_median_ms} ms, p95 ${figures.render_p95_ms} ms`,
      );
      if (errors.length) console.log(`  page errors: ${errors.join(' | ')}`);
    }
  } finally {
    await browser.close();
    await server.close();
    dev.stop();
  }
}

(process.argv.includes('--chromium') ? main() : hostMain())
  .then(() => console.log('How to read these figures, and the latest ones: docs/performance.md'))
  .catch((e) => {
    console.error(e);
    process.exit(1);
  });
