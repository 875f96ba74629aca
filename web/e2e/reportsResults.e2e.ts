import { expect, test, type Page } from '@playwright/test';

// A supervisor's report results on the browser harness, against the stand-in: charts with their tooltip,
// the table's sorting and paging, the pause drill panel and the conversation drawer.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const SUPERVISOR = 'carlos.pereira@demo.quilmo.test';

async function signIn(): Promise<string> {
  const res = await fetch(`${DEVSERVER}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: SUPERVISOR, password: 'Quilmo@2024', client_type: 'desktop' }),
  });
  const body = (await res.json()) as { data: { token: string } };
  return body.data.token;
}

async function openReport(page: Page, report: Record<string, unknown>) {
  const token = await signIn();
  await page.addInitScript(
    ([server, t]) => {
      (window as unknown as { __QLM_HARNESS__: unknown }).__QLM_HARNESS__ = { server, token: t };
    },
    [DEVSERVER, token],
  );
  await page.goto(`/dev/reports?report=${encodeURIComponent(JSON.stringify(report))}`);
  await expect(page.getByTestId('harness-ready')).toBeVisible();
}

const shot = (page: Page, name: string) =>
  page.screenshot({ path: test.info().outputPath(`${name}.png`), fullPage: true });

test.beforeEach(async () => {
  await fetch(`${DEVSERVER}/__control/reset`, { method: 'POST' });
});

test('a call chart by hour shows the series and the total, and redraws at a new width', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await openReport(page, {
    type: 'calls',
    rowsBy: '',
    period: { kind: 'last7' },
    hours: { from: 8, to: 18 },
    chart: { kind: 'by_hour', metrics: [] },
  });
  const chart = page.getByTestId('report-chart');
  await expect(chart).toContainText('Chamadas por hora, por resultado');
  const svg = chart.locator('svg[role="img"]');
  const before = Number(await svg.getAttribute('width'));
  const box = (await svg.boundingBox())!;
  // Over the third hour's slot (axis 44 px, ten slots).
  const slot = (before - 44 - 12) / 10;
  await page.mouse.move(box.x + 44 + slot * 2.5, box.y + 120);
  const tip = page.getByRole('tooltip');
  await expect(tip).toContainText('10h');
  await expect(tip).toContainText('Atendidas');
  await expect(tip).toContainText(/Total \d+/);
  await shot(page, 'line-chart');
  await page.setViewportSize({ width: 900, height: 900 });
  await expect.poll(async () => Number(await svg.getAttribute('width'))).toBeLessThan(before);
});

test('a queue report: bars chart, header sorting with its arrow', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await openReport(page, {
    type: 'queues',
    rowsBy: 'queue',
    fields: ['received', 'answered', 'abandoned', 'tme', 'sl'],
    chart: { kind: 'bars', metrics: ['received'] },
    period: { kind: 'last30' },
  });
  await expect(page.getByTestId('report-chart')).toContainText('Recebidas por fila');
  await shot(page, 'bar-chart');
  const table = page.getByTestId('report-table');
  const firstCells = () => table.locator('tbody tr td:first-child').allInnerTexts();
  const received = table.locator('th[data-key="received"]');
  await received.click();
  await expect(received).toHaveAttribute('aria-sort', 'descending');
  await expect(received).toContainText('▼');
  const desc = await table
    .locator('tbody tr')
    .evaluateAll((rows) =>
      rows.map((r) => Number((r.children[1] as HTMLElement).innerText.replace(/\./g, ''))),
    );
  expect(desc).toEqual([...desc].sort((a, b) => b - a));
  await received.click();
  await expect(received).toHaveAttribute('aria-sort', 'ascending');
  await table.locator('th[data-key="queue"]').click();
  await expect(table.locator('th[data-key="queue"]')).toContainText('▲');
  await expect(received).not.toHaveAttribute('aria-sort', /.+/);
  const names = await firstCells();
  expect(names).toEqual([...names].sort((a, b) => a.localeCompare(b, 'pt-BR')));
  await expect(page.getByTestId('report-totals')).toContainText('Total');
  await shot(page, 'table');
});

test('a call list pages through 50 rows at a time', async ({ page }) => {
  await openReport(page, { type: 'calls', rowsBy: '', period: { kind: 'last7' } });
  const range = page.getByTestId('report-page-range');
  await expect(range).toHaveText(/^1–50 de [\d.]+$/);
  const total = (await range.innerText()).split(' de ')[1];
  await expect(page.getByTestId('report-table').locator('tbody tr')).toHaveCount(50);
  await page.getByRole('button', { name: 'Próxima página' }).click();
  await expect(range).toHaveText(`51–100 de ${total}`);
  await expect(page.getByRole('button', { name: 'Página anterior' })).toBeEnabled();
  await expect(page.getByTestId('report-footer')).toContainText(`${total} chamadas`);
});

test('a pause count opens the panel; Escape closes it and reaches no other handler', async ({ page }) => {
  await openReport(page, { type: 'agents', rowsBy: 'agent', fields: ['answered', 'pauses', 'pause_sec'] });
  const first = page.getByTestId('report-table').locator('tbody tr').first();
  const agent = await first.locator('td').first().innerText();
  await first.getByRole('button', { name: /\d/ }).first().click();
  const dialog = page.getByRole('dialog');
  await expect(dialog).toContainText(`Pausas de ${agent}`);
  await expect(dialog).toContainText('Tempo em pausa');
  await expect(dialog).toContainText('Maior pausa');
  await shot(page, 'drill-panel');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
  await expect(page.getByTestId('harness-escapes')).toHaveText('Escapes: 0');
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('harness-escapes')).toHaveText('Escapes: 1');
});

test('a chat session row opens the conversation drawer', async ({ page }) => {
  await openReport(page, { type: 'chats', rowsBy: 'sessions', period: { kind: 'last7' } });
  const row = page.getByTestId('report-table').locator('tbody tr').first();
  await expect(row).toHaveAttribute('title', 'Ver a conversa');
  await row.click();
  const drawer = page.getByRole('dialog');
  await expect(drawer.getByTestId('transcript')).toContainText('Olá, preciso de ajuda com meu pedido.');
  await drawer.getByRole('button', { name: 'Fechar' }).last().click();
  await expect(drawer).toBeHidden();
});
