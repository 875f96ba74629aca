import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';

// PDF exports from the browser harness, read back by Debian's qpdf and poppler tools.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;

async function openReport(page: Page, report: Record<string, unknown>) {
  const res = await fetch(`${DEVSERVER}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      email: 'carlos.pereira@demo.quilmo.test',
      password: 'Quilmo@2024',
      client_type: 'desktop',
    }),
  });
  const token = ((await res.json()) as { data: { token: string } }).data.token;
  await page.addInitScript(
    ([server, t]) => {
      (window as unknown as { __QLM_HARNESS__: unknown }).__QLM_HARNESS__ = { server, token: t };
    },
    [DEVSERVER, token],
  );
  await page.goto(`/dev/reports?report=${encodeURIComponent(JSON.stringify(report))}`);
  await expect(page.getByTestId('harness-ready')).toBeVisible();
}

async function downloadPdf(page: Page, file: string): Promise<string> {
  const waiting = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Baixar PDF' }).click();
  const dl = await waiting;
  const path = test.info().outputPath(file);
  await dl.saveAs(path);
  return path;
}

function run(cmd: string, args: string[]): string {
  const out = spawnSync(cmd, args, { encoding: 'utf8' });
  expect(out.status, `${cmd} ${args.join(' ')}: ${out.stderr}`).toBe(0);
  return out.stdout;
}

/** Checks the file with qpdf and pdfinfo, turns its pages into pictures, and gives its pages' texts. */
function readPdf(path: string): { pages: number; title: string; texts: string[] } {
  run('qpdf', ['--check', path]);
  const info = run('pdfinfo', [path]);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]);
  const title = /^Title:\s+(.*)$/m.exec(info)?.[1] ?? '';
  expect(/^Page size:\s+842 x 595 pts/m.test(info)).toBe(true);
  run('pdftoppm', ['-png', '-r', '60', '-l', '3', path, path.replace(/\.pdf$/, '-page')]);
  const texts = Array.from({ length: pages }, (_, i) =>
    run('pdftotext', ['-layout', '-f', String(i + 1), '-l', String(i + 1), path, '-']),
  );
  return { pages, title, texts };
}

test.beforeEach(async () => {
  test.setTimeout(120_000);
  await fetch(`${DEVSERVER}/__control/reset`, { method: 'POST' });
});

test('a grouped queue report with bands, chart and totals as a PDF', async ({ page }) => {
  await openReport(page, {
    name: 'Filas — Ação',
    type: 'queues',
    rowsBy: 'queue',
    fields: ['received', 'answered', 'tme', 'sl'],
    chart: { kind: 'columns', metrics: ['received', 'answered'] },
    period: { kind: 'last30' },
  });
  const path = await downloadPdf(page, 'queues.pdf');
  expect(readFileSync(path).subarray(0, 15)).toEqual(
    Buffer.concat([Buffer.from('%PDF-1.4\n'), Buffer.from([0x25, 0xe2, 0xe3, 0xcf, 0xd3, 0x0a])]),
  );
  const pdf = readPdf(path);
  expect(pdf.title).toBe('Filas — Ação');
  const images = run('pdfimages', ['-list', path]).trim().split('\n').slice(2);
  expect(images).toHaveLength(1);
  expect(images[0]).toMatch(/\bimage\b.*\bjpeg\b/);
  const all = pdf.texts.join('\n');
  expect(all).toContain('Filas — Ação');
  expect(all).toContain('Relatórios Históricos');
  expect(all).toContain('Chamadas');
  expect(all).toContain('Total');
  expect(pdf.texts[pdf.pages - 1]).toContain(`Página ${pdf.pages} de ${pdf.pages}`);
});

test('a call list over several pages repeats its header on each', async ({ page }) => {
  await openReport(page, {
    name: 'Chamadas do mês',
    type: 'calls',
    rowsBy: '',
    period: { kind: 'last30' },
  });
  // The table pages through 50 rows at a time: a full first page means the file needs more than one.
  await expect(page.getByTestId('report-table').locator('tbody tr')).toHaveCount(50);
  const pdf = readPdf(await downloadPdf(page, 'calls.pdf'));
  expect(pdf.pages).toBeGreaterThan(1);
  pdf.texts.forEach((text, i) => {
    expect(text).toMatch(/Data e hora\s+Fila\s+Cliente/);
    expect(text).toContain(`Página ${i + 1} de ${pdf.pages}`);
  });
  expect(pdf.texts[1]).toContain(`Página 2 de ${pdf.pages}`);
});

test('a surveys report writes a negative NPS with a hyphen', async ({ page }) => {
  await openReport(page, {
    name: 'NPS por agente',
    type: 'surveys',
    rowsBy: 'agent',
    fields: ['nps', 'nps_answers'],
    period: { kind: 'last30' },
  });
  const cells = await page.getByTestId('report-table').locator('tbody td').allInnerTexts();
  const negative = cells.map((c) => c.trim()).find((c) => /^\u2212\d/.test(c));
  const pdf = readPdf(await downloadPdf(page, 'surveys.pdf'));
  const all = pdf.texts.join('\n');
  expect(all).not.toContain('\u2212');
  expect(all).toContain('NPS por agente');
  if (negative) expect(all).toContain(negative.replace('\u2212', '-'));
});
