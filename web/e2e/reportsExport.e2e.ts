import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';

// Exports of report results from the browser harness, read back by independent readers.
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

async function download(page: Page, label: string, file: string): Promise<string> {
  const waiting = page.waitForEvent('download');
  await page.getByRole('button', { name: label }).click();
  const dl = await waiting;
  const path = test.info().outputPath(file);
  await dl.saveAs(path);
  return path;
}

test.beforeEach(async () => {
  await fetch(`${DEVSERVER}/__control/reset`, { method: 'POST' });
});

test('a grouped queue report with bands, chart and totals: CSV read back, HTML shown', async ({ page }) => {
  await openReport(page, {
    name: 'Filas — Ação',
    type: 'queues',
    rowsBy: 'queue',
    fields: ['received', 'answered', 'tme', 'sl'],
    chart: { kind: 'columns', metrics: ['received', 'answered'] },
    period: { kind: 'last30' },
  });
  const table = page.getByTestId('report-table');
  const screen = await table
    .locator('tbody tr, tfoot tr')
    .evaluateAll((rows) =>
      rows.map((r) => [...r.querySelectorAll('td')].map((c) => (c as HTMLElement).innerText.trim())),
    );
  const csvPath = await download(page, 'Baixar CSV', 'queues.csv');
  expect(readFileSync(csvPath).subarray(0, 3)).toEqual(Buffer.from([0xef, 0xbb, 0xbf]));
  const read = spawnSync(
    'python3',
    [
      '-c',
      'import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline=""), delimiter=";"))))',
      csvPath,
    ],
    { encoding: 'utf8' },
  );
  expect(read.status).toBe(0);
  const rows = JSON.parse(read.stdout) as string[][];
  expect(rows[0]).toEqual(['Fila', 'Recebidas', 'Atendidas', 'TME', 'Nível de serviço (SLA)']);
  expect(rows.slice(1)).toEqual(screen.map((r) => r.map((c) => (c === '—' ? '' : c))));

  const htmlPath = await download(page, 'Baixar HTML', 'queues.html');
  const html = readFileSync(htmlPath, 'utf8');
  expect(html).toContain('<figure>');
  expect(html).toContain('Filas — Ação');
  await page.goto(`file://${htmlPath}`);
  await expect(page.locator('h1')).toHaveText('Filas — Ação');
  await expect(page.locator('th.band').nth(1)).toHaveText('Chamadas');
  await page.screenshot({ path: test.info().outputPath('queues-html.png'), fullPage: true });
});

test('a surveys report with a negative NPS keeps the sign per format', async ({ page }) => {
  await openReport(page, {
    name: 'NPS por fila',
    type: 'surveys',
    rowsBy: 'agent',
    fields: ['nps', 'nps_answers'],
    period: { kind: 'last30' },
  });
  const csv = readFileSync(await download(page, 'Baixar CSV', 'surveys.csv'), 'utf8');
  const html = readFileSync(await download(page, 'Baixar HTML', 'surveys.html'), 'utf8');
  // The header names the minus sign; the values carry the hyphen-minus in the CSV and the minus sign in the HTML.
  const values = csv.split('\r\n').slice(1).join('\n');
  expect(values).not.toContain('\u2212');
  if (/"-\d/.test(values)) expect(html).toMatch(/>\u2212\d/);
});
