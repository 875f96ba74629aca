// The host's own process gives back the memory it frees: after bursts of drawing in the main window (the
// browser process rasterises and composites it) mixed with the page's calls to the host (log lines and window
// questions, as a busy shift sends them), the process's heap comes back down instead of
// keeping the burst's freed memory for the rest of the run. Needs an X display (Xvfb) and the built host binary.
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

/** The resident size of the process's main heap (the [heap] mapping), in MB. */
function heapMb(pid) {
  const lines = readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n');
  let inHeap = false;
  let kb = 0;
  for (const line of lines) {
    if (/^[0-9a-f]+-[0-9a-f]+ /.test(line)) inHeap = line.trimEnd().endsWith('[heap]');
    else if (inHeap && line.startsWith('Rss:')) kb += Number(line.split(/\s+/)[1]);
  }
  return kb / 1024;
}

/** Many tiles of colour and shadow, changed every frame for `ms`, then taken away. */
const burst = (ms) =>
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
      if (performance.now() < end) requestAnimationFrame(step);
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

const host = hostInstance({ binary, artifacts, name: 'heap' });
const proc = host.start();
let main;
try {
  main = await host.attach('main', anyPage, { until: () => location.pathname === '/login' });
  await sleep(3000);
  const pid = proc.child.pid;
  const before = heapMb(pid);
  // Sampled all along: a trim may fall inside the burst, and then the burst shows less growth (without
  // trimming it grows the heap by 15 to 45 MB).
  let peak = before;
  const sampler = setInterval(() => (peak = Math.max(peak, heapMb(pid))), 100);
  for (let round = 0; round < 3; round += 1) {
    await main.evaluate(burst, 8000);
    await main.evaluate(bridgeBurst, 4000);
  }
  clearInterval(sampler);
  peak = Math.max(peak, heapMb(pid));
  const grown = peak - before;
  // Drawn through OpenGL the burst grows this heap by 15 to 45 MB; drawn without it (a machine with no
  // graphics card) the frames hardly touch it. Either way, what the burst took goes back.
  console.log(`the bursts grew the host process heap by ${grown.toFixed(0)} MB (${before.toFixed(0)} MB -> ${peak.toFixed(0)} MB)`);
  const back = await waitFor(() => heapMb(pid) < before + Math.max(5, grown / 2), 90000, 'the heap to come back down').then(
    () => true,
    () => false,
  );
  check('the heap gives back most of what the bursts took', back, `before ${before.toFixed(0)} MB, peak ${peak.toFixed(0)} MB, now ${heapMb(pid).toFixed(0)} MB`);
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
