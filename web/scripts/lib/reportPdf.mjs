/* global Buffer, btoa, process */
/**
 * Report PDFs as the reports page writes them (its own PDF writer, measuring text in a real Chromium), for
 * the host's saving runs: a summary of calls by agent and day, `rows` rows long, as the file's bytes.
 */
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const WEB = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

/** The bytes of one PDF per entry of `sizes`, in that order. */
export async function reportPdfs(sizes) {
  const server = await createServer({
    root: WEB,
    logLevel: 'warn',
    server: { host: '127.0.0.1', port: Number(process.env.QLM_PREVIEW_PORT ?? 4173) + 2, strictPort: false },
  });
  await server.listen();
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  try {
    const page = await browser.newPage();
    // Only an origin for the module import is needed, not the app itself.
    await page.goto(`${server.resolvedUrls.local[0]}robots.txt`, { waitUntil: 'commit', timeout: 120000 });
    const files = await page.evaluate(async (counts) => {
      const { layoutPdfReport } = await import('/src/reports/export/pdfWriter.ts');
      const agents = ['Ana Souza', 'Bruno Lima', 'Carla Dias', 'Diego Rocha', 'Érica Melo', 'Fábio Nunes'];
      const docOf = (n) => ({
        title: 'Chamadas por agente e dia',
        facts: [
          { key: 'type', strong: 'Chamadas', text: '· por agente e dia' },
          { key: 'period', text: 'Últimos 90 dias' },
          { key: 'filters', text: 'Todas as filas · Todos os agentes' },
        ],
        generated: '05/03/2026 às 14:07:09',
        table: {
          columns: [
            { label: 'Agente', right: false, groupStart: false },
            { label: 'Dia', right: false, groupStart: false },
            ...['Atendidas', 'Perdidas', 'TMA', 'TME', 'Transferidas', 'Nota'].map((label) => ({
              label,
              right: true,
              groupStart: false,
            })),
          ],
          rows: Array.from({ length: n }, (_, i) => [
            agents[i % agents.length],
            `${String((i % 28) + 1).padStart(2, '0')}/${String(((i >> 5) % 12) + 1).padStart(2, '0')}/2026`,
            String(20 + (i % 70)),
            i % 9 === 0 ? '—' : String(i % 6),
            `00:0${i % 8}:${String((i * 7) % 60).padStart(2, '0')}`,
            `00:00:${String((i * 13) % 60).padStart(2, '0')}`,
            String(i % 4),
            `${(i % 50) / 10 + 5},${i % 10}`.slice(0, 3),
          ]),
          total: ['Total', '', '1.234.567', '8.910', '00:04:12', '00:00:31', '2.345', '8,7'],
        },
      });
      const out = [];
      for (const n of counts) {
        const bytes = layoutPdfReport(docOf(n), null, null);
        // Handed out as Base64, a slice at a time (one string of every byte would be large).
        let binary = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
          binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        out.push(btoa(binary));
      }
      return out;
    }, sizes);
    return files.map((b64) => Buffer.from(b64, 'base64'));
  } finally {
    await browser.close();
    await server.close();
  }
}
