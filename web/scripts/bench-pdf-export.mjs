#!/usr/bin/env node
/* global console, performance, PerformanceObserver, process, requestAnimationFrame, setTimeout, window */
/**
 * "Baixar → PDF" of a large report, timed in Chromium with the reports page's own export code: from the press
 * to the host's save dialog, and from the dialog's answer to the file handed to the host. The host is a
 * stand-in that answers the dialog with a path at once and takes the file's pieces. Prints per size (10,000
 * and 50,000 rows of a queues report) the page's longest task in each stretch, as the browser reports long
 * tasks (from 50 ms), with the load average. Not a test: it asserts nothing.
 * Usage: node scripts/bench-pdf-export.mjs [--runs 3]
 */
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const WEB = join(dirname(fileURLToPath(import.meta.url)), '..');
const SIZES = [10000, 50000];
const runsAt = process.argv.indexOf('--runs');
const RUNS = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 3;

const server = await createServer({
  root: WEB,
  logLevel: 'warn',
  server: { host: '127.0.0.1', port: Number(process.env.QLM_PREVIEW_PORT ?? 4173) + 3, strictPort: false },
});
await server.listen();
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu'],
});
const figures = [];
try {
  const page = await browser.newPage();
  await page.goto(`${server.resolvedUrls.local[0]}robots.txt`, { waitUntil: 'commit', timeout: 120000 });
  await page.evaluate(async () => {
    const { setHostTransport } = await import('/src/core/host/index.ts');
    const { DEFAULT_CATALOG } = await import('/src/reports/model/catalog.ts');
    const { makePreset } = await import('/src/reports/model/definition.ts');
    const { saveReportFile } = await import('/src/reports/view/useReportExport.ts');
    const files = await import('/src/reports/view/exportFiles.ts');
    const { saveExportFile } = await import('/src/reports/view/saveExportFile.ts');
    // The order the page had before the place was asked first: the whole file made, then the dialog.
    const madeFirst = async (input) =>
      saveExportFile({ ...files.pdfExportInfo(input), bytes: await files.pdfExportBytes(input) });
    const state = { dialogAt: 0, doneAt: 0 };
    setHostTransport({
      kind: 'qt',
      windowLabel: 'main',
      subscribe: () => () => undefined,
      call: async (name) => {
        if (name === 'plugin:dialog|save') {
          state.dialogAt = performance.now();
          // The host's answer comes back over the bridge, in a task of its own.
          return new Promise((r) => setTimeout(() => r('/home/carlos/relatorio.pdf'), 0));
        }
        if (name === 'plugin:fs|open') return 1;
        if (name === 'plugin:resources|close' || name === 'plugin:fs|write_file')
          state.doneAt = performance.now();
        return null;
      },
    });
    const report = makePreset({ type: 'queues', name: 'Filas por dia' });
    window.__run = async (n, before) => {
      const rows = Array.from({ length: n }, (_, i) => {
        const row = { queue: `Fila ${i % 40}`, day: `2026-02-${String((i % 28) + 1).padStart(2, '0')}` };
        for (const [k, key] of report.fields.entries()) if (!(key in row)) row[key] = (i * 7 + k * 13) % 1000;
        return row;
      });
      const result = {
        report,
        data: { rows, days: ['2026-02-01', '2026-02-28'], totals: null },
        range: { start: '2026-02-01', end: '2026-02-28', label: 'Mês passado' },
        ranAt: new Date(2026, 2, 1, 9, 0, 0),
      };
      const names = {
        queueNames: {},
        agentNames: {},
        chatQueueNames: {},
        botNames: {},
        tanduOptions: null,
        surveyOptions: null,
      };
      const tasks = [];
      const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries()));
      observer.observe({ entryTypes: ['longtask'] });
      await new Promise((r) => setTimeout(r, 50));
      const pressedAt = performance.now();
      const input = { catalog: DEFAULT_CATALOG, report, result, lead: null, names };
      const said = before ? await madeFirst(input) : await saveReportFile('pdf', input);
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 100)));
      tasks.push(...observer.takeRecords());
      observer.disconnect();
      const longest = (from, to) =>
        Math.max(
          0,
          ...tasks.filter((t) => t.startTime < to && t.startTime + t.duration > from).map((t) => t.duration),
        );
      return {
        said,
        beforeDialog: longest(pressedAt, state.dialogAt - 0.001),
        toDialogMs: state.dialogAt - pressedAt,
        afterDialog: longest(state.dialogAt, state.doneAt),
        afterMs: state.doneAt - state.dialogAt,
      };
    };
    // Compiles the code paths once, outside the figures.
    await window.__run(500, false);
  });
  for (const n of SIZES) {
    const runs = [];
    const old = [];
    for (let r = 0; r < RUNS; r++) {
      runs.push(await page.evaluate((count) => window.__run(count, false), n));
      old.push(await page.evaluate((count) => window.__run(count, true), n));
    }
    if ([...runs, ...old].some((r) => r.said !== 'PDF salvo'))
      throw new Error(`the export did not save: ${runs[0].said}`);
    figures.push({ n, runs, old });
  }
} finally {
  await browser.close();
  await server.close();
}
const max = (xs) => Math.max(...xs);
console.log(
  `"Baixar → PDF" in Chromium, ${RUNS} runs per size (load average ${loadavg()
    .map((l) => l.toFixed(1))
    .join(' ')})`,
);
for (const { n, runs, old } of figures) {
  const task = (ms) => (ms > 0 ? `${ms.toFixed(0)} ms` : 'none over 50 ms');
  console.log(
    `  ${String(n).padStart(6)} rows: press → save dialog ${max(runs.map((r) => r.toDialogMs)).toFixed(0)} ms, longest task ${task(max(runs.map((r) => r.beforeDialog)))};` +
      ` dialog's answer → file handed over ${max(runs.map((r) => r.afterMs)).toFixed(0)} ms, longest task ${task(max(runs.map((r) => r.afterDialog)))}` +
      ` (file made before the dialog: longest task before it ${task(max(old.map((r) => r.beforeDialog)))})`,
  );
}
