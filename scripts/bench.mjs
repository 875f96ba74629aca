// Prints the figures the project keeps an eye on: executable size, embedded asset sizes, time from process
// start to the page's first paint, and resident memory after start. Not a test: it asserts nothing.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { CdpPage, listPages, waitFor } from './lib/cdp.mjs';

const root = join(import.meta.dirname, '..');
const binary = process.argv[2] ?? join(root, 'host/build/release/quilmo-desktop');
const dist = join(root, 'dist');

console.log(`executable: ${binary}`);
console.log(`  size: ${statSync(binary).size} bytes`);

const walk = (dir) =>
  readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(join(dir, e.name)) : [join(dir, e.name)],
  );
console.log('embedded web UI (raw -> brotli):');
let rawTotal = 0;
let packedTotal = 0;
for (const file of walk(dist).sort()) {
  const raw = readFileSync(file);
  const packed = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } });
  rawTotal += raw.length;
  packedTotal += packed.length;
  console.log(`  /${relative(dist, file)}: ${raw.length} -> ${packed.length}`);
}
console.log(`  total: ${rawTotal} -> ${packedTotal}`);

const home = mkdtempSync(join(tmpdir(), 'qlm-bench-'));
mkdirSync(join(home, 'run'), { mode: 0o700 });
const port = 9800 + Math.floor(Math.random() * 100);
const started = Date.now();
const child = spawn(binary, [], {
  env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: join(home, 'run'), QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
  stdio: 'ignore',
});
try {
  const target = await waitFor(
    async () => (await listPages(port)).find((p) => p.url.startsWith('app://')),
    30000,
    'the page',
  );
  const page = await CdpPage.attach(target.webSocketDebuggerUrl);
  const paintAt = await waitFor(
    () =>
      page.evaluate(() => {
        const e = performance.getEntriesByName('first-contentful-paint')[0] ?? performance.getEntriesByName('first-paint')[0];
        return e ? performance.timeOrigin + e.startTime : null;
      }),
    30000,
    'the first paint',
  );
  console.log(`start to first paint: ${Math.round(paintAt - started)} ms`);
  await new Promise((r) => setTimeout(r, 3000));
  const rss = (pid) => {
    const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) : 0;
  };
  const descendants = (pid) => {
    let kids = [];
    try {
      kids = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
    } catch {
      /* no children */
    }
    return kids.flatMap((k) => [Number(k), ...descendants(Number(k))]);
  };
  console.log('resident memory after start:');
  console.log(`  host: ${rss(child.pid)} kB`);
  let web = 0;
  for (const pid of descendants(child.pid)) web += rss(pid);
  console.log(`  web-view processes: ${web} kB`);
  page.close();
} finally {
  child.kill('SIGTERM');
}
