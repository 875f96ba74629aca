#!/usr/bin/env node
/* global Buffer, console, document, performance, process, URL, window */
/**
 * Figures of the report PDF writer, in the host's own engine: the layout of a ten-column table at 1,000 to
 * 50,000 rows, timed inside the page of the real host (its DevTools endpoint), with the platform's own text
 * measurement. Every timed layout is cold, as a user's one export of a session is: the page is reloaded
 * before each, and the writer's code is loaded anew. Prints per size the median wall time and the page
 * thread's own CPU time (which a loaded machine disturbs less), both per 1,000 rows, and the cost per row at
 * 50,000 against that at 10,000 (linear: at most 1.1). Each file is checked with qpdf. The load average is
 * printed with the figures. Not a test: it asserts nothing.
 * Usage: node scripts/bench-pdf.mjs [--runs 5] [--host path/to/quilmo-desktop]
 *   (needs DISPLAY, or QLM_MY_DISPLAY for an Xvfb of its own; the host build of ../host/build/release or
 *   ../host/build/default by default)
 */
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { hostInstance } from '../../scripts/lib/host_e2e.mjs';
import { ensureDisplay, hostBinary, loadText, sleep, waitFor } from './lib/hostPage.mjs';

const WEB = fileURLToPath(new URL('..', import.meta.url));
const SIZES = [1000, 5000, 10000, 25000, 50000];
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const RUNS = Number(arg('--runs', 5));
const BINARY = hostBinary();
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The writer as one script the page can run: the host serves only the shipped bundle, which names nothing.
const bundled = await build({
  configFile: false,
  logLevel: 'warn',
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  build: {
    write: false,
    target: 'chrome102',
    minify: false,
    lib: { entry: join(WEB, 'src/reports/export/pdfWriter.ts'), formats: ['iife'], name: 'QlmPdfBench' },
  },
});
const writerSource = [bundled].flat()[0].output[0].code;

/** Runs in the page: the document of `n` rows, kept for `layoutOnce`. */
function makeDocument(n) {
  const columns = [
    { label: 'Fila', right: false, groupStart: false },
    ...[
      'Recebidas',
      'Atendidas',
      'Abandonadas',
      'TME',
      'TMA',
      'SLA',
      'Taxa de abandono',
      'Transferidas',
      'NPS',
    ].map((label, i) => ({ label, right: true, groupStart: i === 0 || i === 3 })),
  ];
  const doc = {
    title: 'Filas por dia — Ação',
    facts: [
      { key: 'type', strong: 'Filas', text: 'por fila e dia' },
      { key: 'period', text: 'Últimos 30 dias · 01/11/2026 a 30/11/2026' },
    ],
    generated: '01/12/2026 às 08:00:00',
    table: {
      bands: [
        { label: '', span: 1 },
        { label: 'Chamadas', span: 3 },
        { label: 'Tempos e taxas', span: 6 },
      ],
      columns,
      rows: Array.from({ length: n }, (_, i) => [
        `Fila ${i % 40} · Atendimento ${i % 7}`,
        String(100 + (i % 900)),
        String(90 + (i % 800)),
        String(i % 50),
        `00:0${i % 10}:${String(i % 60).padStart(2, '0')}`,
        `00:${String(i % 60).padStart(2, '0')}:12`,
        `${i % 100}%`,
        `${(i * 7) % 100}%`,
        String(i % 13),
        i % 5 === 0 ? '—' : `\u2212${i % 30}`,
      ]),
      total: ['Total', '1.234', '1.100', '134', '00:01:02', '00:03:04', '88%', '11%', '42', '+12'],
    },
  };
  window.__qlmPdfDoc = doc;
  return true;
}

/** Runs in the page: the kept document laid out once; answers its time, and keeps the file. */
function layoutOnce() {
  const t0 = performance.now();
  const bytes = window.QlmPdfBench.layoutPdfReport(window.__qlmPdfDoc, null, null);
  const ms = performance.now() - t0;
  window.__qlmPdfBytes = bytes;
  return { ms, size: bytes.length };
}

/** Runs in the page: the last file in Base64, to be checked outside. */
function lastFile() {
  const bytes = window.__qlmPdfBytes;
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return window.btoa(text);
}

const endDisplay = await ensureDisplay();
const work = mkdtempSync(join(tmpdir(), 'qlm-bench-pdf-'));
const host = hostInstance({ binary: BINARY, artifacts: work, name: 'bench-pdf' });
const loads = [loadText()];
const figures = new Map(SIZES.map((n) => [n, { wall: [], cpu: [], size: 0, checked: [] }]));
try {
  host.start();
  const page = await host.attach('main', () => true);
  await page.send('Performance.enable');
  const threadTime = async () =>
    (await page.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value * 1000;
  for (let r = 0; r < RUNS; r++) {
    for (const n of SIZES) {
      await page.send('Page.reload', { ignoreCache: true });
      await sleep(300);
      await waitFor(
        () => page.evaluate(() => document.readyState === 'complete'),
        30000,
        'the reloaded page',
      );
      // A comment of its own per load keeps the engine from reusing what it compiled for the last one.
      await page.evaluate(new Function(`${writerSource}\nwindow.QlmPdfBench = QlmPdfBench; //${r}-${n}`));
      await page.evaluate(makeDocument, n);
      const cpu0 = await threadTime();
      const once = await page.evaluate(layoutOnce);
      const cpu = (await threadTime()) - cpu0;
      const f = figures.get(n);
      f.wall.push(once.ms);
      f.cpu.push(cpu);
      f.size = once.size;
      if (r === 0) {
        const file = join(work, `rows-${n}.pdf`);
        writeFileSync(file, Buffer.from(await page.evaluate(lastFile), 'base64'));
        let verdict = 'qpdf: ok';
        try {
          execFileSync('qpdf', ['--check', file], { stdio: 'pipe' });
        } catch (e) {
          verdict = `qpdf: FAILED (exit ${e.status}) ${String(e.stdout).split('\n').slice(-3).join(' ')}`;
        }
        f.checked.push(verdict);
      }
      console.error(`run ${r + 1}, ${n} rows: ${once.ms.toFixed(1)} ms wall, ${cpu.toFixed(1)} ms page CPU`);
    }
  }
  page.close();
} finally {
  await host.stop();
  endDisplay();
  rmSync(work, { recursive: true, force: true });
}
loads.push(loadText());
console.log(
  `PDF layout of a ten-column table in the host's engine, cold (page reloaded before each), medians of ${RUNS} runs; ` +
    `load average (1, 5, 15 min) ${loads[0]} before, ${loads[1]} after (${cpus().length} cores)`,
);
const perRow = (n, key) => median(figures.get(n)[key]) / n;
for (const [n, f] of figures) {
  console.log(
    `  ${String(n).padStart(6)} rows: ${median(f.wall).toFixed(1).padStart(8)} ms wall (${((1000 * median(f.wall)) / n).toFixed(1)} per 1,000 rows), ` +
      `${median(f.cpu).toFixed(1).padStart(8)} ms page CPU (${((1000 * median(f.cpu)) / n).toFixed(1)} per 1,000 rows), ${(f.size / 1024).toFixed(0)} KiB, ${f.checked.join(', ')}`,
  );
}
console.log(
  `  cost per row at 50,000 against 10,000: ${(perRow(50000, 'wall') / perRow(10000, 'wall')).toFixed(2)} wall, ` +
    `${(perRow(50000, 'cpu') / perRow(10000, 'cpu')).toFixed(2)} page CPU (linear: at most 1.1)`,
);
console.log('How to read these figures, and the latest ones: docs/performance.md');
