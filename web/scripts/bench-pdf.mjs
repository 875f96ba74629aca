#!/usr/bin/env node
/* global console, performance, process */
/**
 * Figures of the report PDF writer: the layout of a ten-column table at 1,000, 2,500, 5,000 and 10,000
 * rows in headless Chromium (the platform's own text measurement, modules served by Vite's dev server),
 * in milliseconds per size and per 1,000 rows (target: 10,000 rows in at most 1 s, growing linearly).
 * Usage: node scripts/bench-pdf.mjs
 */
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const WEB = join(dirname(fileURLToPath(import.meta.url)), '..');
const SIZES = [1000, 2500, 5000, 10000];
const ROUNDS = 3;

const server = await createServer({
  root: WEB,
  logLevel: 'warn',
  server: { host: '127.0.0.1', port: Number(process.env.QLM_PREVIEW_PORT ?? 4173) + 1, strictPort: false },
});
await server.listen();
const base = server.resolvedUrls.local[0];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  await page.goto(`${base}dev/reports`);
  const figures = await page.evaluate(
    async ({ sizes, rounds }) => {
      const { layoutPdfReport } = await import('/src/reports/export/pdfWriter.ts');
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
      const bands = [
        { label: '', span: 1 },
        { label: 'Chamadas', span: 3 },
        { label: 'Tempos e taxas', span: 6 },
      ];
      const docOf = (n) => ({
        title: 'Filas por dia — Ação',
        facts: [
          { key: 'type', strong: 'Filas', text: 'por fila e dia' },
          { key: 'period', text: 'Últimos 30 dias · 01/11/2026 a 30/11/2026' },
        ],
        generated: '01/12/2026 às 08:00:00',
        table: {
          bands,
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
      });
      const docs = sizes.map(docOf);
      layoutPdfReport(docOf(500), null, null);
      return docs.map((doc, k) => {
        let best = Infinity;
        let bytes = 0;
        for (let r = 0; r < rounds; r++) {
          const t0 = performance.now();
          bytes = layoutPdfReport(doc, null, null).length;
          best = Math.min(best, performance.now() - t0);
        }
        return { rows: sizes[k], ms: best, bytes };
      });
    },
    { sizes: SIZES, rounds: ROUNDS },
  );
  console.log('PDF layout of a ten-column table (best of %d runs)', ROUNDS);
  for (const f of figures) {
    console.log(
      `  ${String(f.rows).padStart(6)} rows: ${f.ms.toFixed(1).padStart(8)} ms  (${((f.ms * 1000) / f.rows).toFixed(1)} ms per 1,000 rows, ${(f.bytes / 1024).toFixed(0)} KiB)`,
    );
  }
} finally {
  await browser.close();
  await server.close();
}
