// The host's own process gives back the memory it frees: after bursts of drawing in the main window (the
// browser process rasterises and composites it) mixed with the page's calls to the host (log lines and window
// questions, as a busy shift sends them), the process's heap comes back down instead of
// keeping the burst's freed memory for the rest of the run. The host draws through OpenGL here even where
// OpenGL is only a software rasteriser (it keeps a backend that was asked for): drawn without it, the frames
// hardly touch this heap and there would be nothing to give back. Needs an X display (Xvfb) and the built
// host binary.
//
//   node host/tests/e2e/heap_e2e.mjs <host binary> [artifacts dir]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { anyPage, checker, exitFromPage, hostInstance, sleep, waitFor } from '../../../scripts/lib/host_e2e.mjs';

const root = join(import.meta.dirname, '..', '..', '..');
const binary = process.argv[2];
const artifacts = process.argv[3] ?? join(root, 'test-artifacts');
if (!binary) {
  console.error('usage: node host/tests/e2e/heap_e2e.mjs <host binary> [artifacts dir]');
  process.exit(2);
}
const { check, finish } = checker();

/**
 * The process's main heap (the [heap] mapping) in MB: `size` how far it extends (what it ever took and has
 * not given back from its top) and `rss` what of it is resident.
 */
function heapOf(pid) {
  const lines = readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n');
  let inHeap = false;
  const kb = { Size: 0, Rss: 0 };
  for (const line of lines) {
    if (/^[0-9a-f]+-[0-9a-f]+ /.test(line)) inHeap = line.trimEnd().endsWith('[heap]');
    else if (inHeap && /^(Size|Rss):/.test(line)) kb[line.split(':')[0]] += Number(line.split(/\s+/)[1]);
  }
  return { size: kb.Size / 1024, rss: kb.Rss / 1024 };
}
const heapMb = (pid) => heapOf(pid).rss;

/**
 * Many tiles of colour and shadow, changed every frame until `frames` frames were drawn (a busy machine
 * draws fewer a second, and the frames are what grow the heap; `ms` at most), then taken away.
 */
const burst = ([frames, ms]) =>
  new Promise((done) => {
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;inset:0;z-index:99999;display:flex;flex-wrap:wrap;overflow:hidden';
    for (let i = 0; i < 1200; i += 1) {
      const tile = document.createElement('div');
      tile.style.cssText = 'width:44px;height:44px;margin:2px;border-radius:8px;box-shadow:0 4px 14px #0006';
      tile.textContent = String(i);
      box.append(tile);
    }
    document.body.append(box);
    const end = performance.now() + ms;
    let n = 0;
    const step = () => {
      n += 1;
      for (const [i, tile] of [...box.children].entries()) {
        tile.style.background = `hsl(${(i * 7 + n * 13) % 360} 70% 50%)`;
        tile.style.opacity = String(0.5 + ((i + n) % 10) / 20);
      }
      if (n < frames && performance.now() < end) requestAnimationFrame(step);
      else {
        box.remove();
        done(n);
      }
    };
    requestAnimationFrame(step);
  });

/** Host calls back to back, as a busy page's log lines and window questions are. */
const bridgeBurst = async (count) => {
  const calls = [];
  for (let i = 0; i < count; i += 1) {
    calls.push(window.__qlmHost.pluginCall('log', 'log', { level: 'info', message: `burst ${i} ${'x'.repeat(400)}` }));
    calls.push(window.__qlmHost.pluginCall('window', 'get_all_windows', {}));
    if (calls.length >= 200) await Promise.allSettled(calls.splice(0));
  }
  await Promise.allSettled(calls);
};

// A backend set by hand keeps the host from choosing its own: Qt's default, through OpenGL.
const host = hostInstance({ binary, artifacts, name: 'heap', env: { QT_QUICK_BACKEND: 'rhi', QSG_RHI_BACKEND: 'opengl' } });
const proc = host.start();
let main;
try {
  main = await host.attach('main', anyPage, { until: () => location.pathname === '/login' });
  const pid = proc.child.pid;
  // The start's own allocations over: the heap steady within 1 MB over a second.
  let settled = heapMb(pid);
  await waitFor(
    async () => {
      await sleep(1000);
      const now = heapMb(pid);
      const steady = Math.abs(now - settled) < 1;
      settled = now;
      return steady;
    },
    30000,
    'the heap to settle after the start',
  );
  const before = heapMb(pid);
  // Sampled all along: a trim may fall inside the bursts.
  let peak = before;
  const extentBefore = heapOf(pid).size;
  let extent = extentBefore;
  const sampler = setInterval(() => {
    const h = heapOf(pid);
    peak = Math.max(peak, h.rss);
    extent = Math.max(extent, h.size);
  }, 100);
  const frames = [];
  for (let round = 0; round < 3; round += 1) {
    frames.push(await main.evaluate(burst, [100, 60000]));
    await main.evaluate(bridgeBurst, 4000);
  }
  console.log(`the bursts drew ${frames.join(', ')} frames`);
  clearInterval(sampler);
  peak = Math.max(peak, heapMb(pid));
  // What the bursts took: the resident growth, or, where a trim fell within them (the resident peak is
  // then lower), how far the heap's extent grew (a trim gives back pages inside the heap, not its extent).
  // Drawn through OpenGL that was 5 to 45 MB (the least on a quiet machine); below 3 MB a heap that kept
  // it all could hardly be told from one that gave it back. A host that never trims grows by nothing here:
  // its heap still holds the start's freed room, which the bursts reuse.
  const grown = Math.max(peak - before, extent - extentBefore);
  check(
    'the bursts grow the host process heap by 3 MB or more',
    grown >= 3,
    `${grown.toFixed(0)} MB: resident ${before.toFixed(0)} MB -> ${peak.toFixed(0)} MB, extent ${extentBefore.toFixed(0)} MB -> ${extent.toFixed(0)} MB`,
  );
  const back = await waitFor(() => heapMb(pid) < before + grown / 2, 90000, 'the heap to come back down').then(
    () => true,
    () => false,
  );
  check(
    'the heap gives back at least half of what the bursts took',
    back,
    `before ${before.toFixed(0)} MB, peak ${peak.toFixed(0)} MB, now ${heapMb(pid).toFixed(0)} MB`,
  );
  const code = await exitFromPage(proc, main);
  main = null;
  check('the host ends with 0', code === 0, String(code));
} catch (e) {
  check('the run completes', false, e.message);
} finally {
  main?.close();
  await host.stop('heap-host.log');
}
finish();
