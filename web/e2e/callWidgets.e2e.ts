import { expect, test, type Page } from '@playwright/test';
import { DEVSERVER, PASSWORD, control, signInSupervisor } from './supervisorSupport';

// The call, daily call and agent widgets on the widget bench, over the stand-in's live and day figures.
const bench = (widget: Record<string, unknown>, w = 900, h = 420) =>
  `/dev/bench?widget=${encodeURIComponent(JSON.stringify(widget))}&w=${w}&h=${h}`;

async function open(
  page: Page,
  request: Parameters<typeof signInSupervisor>[1],
  widget: Record<string, unknown>,
  w?: number,
  h?: number,
) {
  await signInSupervisor(page, request, bench(widget, w, h));
  await expect(page.getByTestId('bench-card')).toBeVisible();
}

test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

test('a KPI card rotates through the whole set and each queue every 8 s, and the buttons move it', async ({
  page,
  request,
}) => {
  await page.clock.install();
  await open(page, request, { type: 'kpis', rotate: true, queues: ['8001', '8002', '8003'] }, 1000, 420);
  const title = page.getByTestId('kpi-page-title');
  await expect(title).toHaveText('3 filas');
  await page.screenshot({ path: test.info().outputPath('kpis-whole-set.png') });
  await page.clock.runFor(8_000);
  await expect(title).toHaveText('Suporte');
  await page.getByRole('button', { name: 'Próxima' }).click();
  await expect(title).toHaveText('Vendas');
  await page.getByRole('button', { name: 'Anterior' }).click();
  await page.getByRole('button', { name: 'Anterior' }).click();
  await expect(title).toHaveText('3 filas');
  await page.getByRole('button', { name: 'Anterior' }).click();
  await expect(title).toHaveText('Retenção');
  await page.screenshot({ path: test.info().outputPath('kpis-last-queue.png') });
  // The buttons did not restart the timer: it still moves on its own 8 s beat.
  await page.clock.runFor(8_000);
  await expect(title).toHaveText('3 filas');
});

test('a queues table header cycles through descending, ascending and unsorted', async ({ page, request }) => {
  await control(request, '/queue/call', { queue_number: '8002', caller_id: '11911110000' });
  await open(page, request, { type: 'queues', format: 'table' }, 1100, 300);
  const header = page.getByRole('columnheader', { name: /^Esperando/ });
  const bodyRows = page.locator('tbody tr');
  await expect(bodyRows.first()).toHaveAttribute('data-row', 'total');
  await header.click();
  await expect(header).toContainText('▼');
  await expect(bodyRows.nth(1)).toHaveAttribute('data-row', '8002');
  await page.screenshot({ path: test.info().outputPath('queues-sorted-desc.png') });
  await header.click();
  await expect(header).toContainText('▲');
  await expect(bodyRows.first()).toHaveAttribute('data-row', 'total');
  await header.click();
  await expect(header).not.toContainText('▲');
  await expect(header).not.toContainText('▼');
  await expect(bodyRows.nth(1)).toHaveAttribute('data-row', '8001');
  await expect(page.getByTestId('bench-widget')).toContainText('"sort":null');
});

test('a waiting caller turns red once the wait passes the answer target', async ({ page, request }) => {
  await page.clock.install();
  await control(request, '/supervisor/waiting-caller', {
    queue_number: '8001',
    caller_id: '11922223333',
    caller_name: 'Marina Teles',
    waited_s: 2,
  });
  await open(page, request, { type: 'callers', format: 'table', sort: { key: 'wait', dir: -1 } }, 760, 260);
  const wait = page.locator('tr[data-caller="11922223333"] td').last();
  await expect(wait).toHaveText(/^00:00:\d\d$/);
  await expect(wait).not.toHaveAttribute('data-late', 'true');
  await expect(page.getByRole('columnheader', { name: /Tempo na fila/ })).toHaveAttribute(
    'title',
    'Prazo de atendimento: 20 s',
  );
  await page.screenshot({ path: test.info().outputPath('callers-in-time.png') });
  await page.clock.runFor(20_000);
  await expect(wait).toHaveAttribute('data-late', 'true');
  await page.screenshot({ path: test.info().outputPath('callers-late.png') });
});

test('an agent who pauses in the own app shows paused, with the reason and a running time, and the state counts move', async ({
  page,
  request,
  browser,
}) => {
  await open(
    page,
    request,
    { type: 'agents', format: 'both', columns: ['name', 'number', 'state', 'reason', 'time'] },
    1100,
    520,
  );
  const legendPaused = page.locator('[data-testid="agent-state-legend"] [data-state="paused"] [data-count]');
  // The snapshot is in: one seeded teammate is paused, Ana is logged out.
  await expect(legendPaused).toHaveText('1');
  await expect(page.locator('tr[data-agent="2001"]')).toContainText('Deslogado');

  // The agent's own app, in a browser context of its own.
  const agentApp = await browser.newContext();
  const login = await agentApp.request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: 'ana.souza@demo.quilmo.test', password: PASSWORD, client_type: 'desktop' },
  });
  const token = (await login.json()).data.token;
  const auth = { Authorization: `Bearer ${token}` };
  await agentApp.request.post(`${DEVSERVER}/api/v1/portal/agent/login`, { headers: auth });
  await agentApp.request.post(`${DEVSERVER}/api/v1/portal/agent/pause`, {
    headers: auth,
    data: { reason_code: 'almoco' },
  });

  const row = page.locator('tr[data-agent="2001"]');
  await expect(row).toContainText('Em pausa');
  await expect(row).toContainText('Almoço');
  await expect(legendPaused).toHaveText('2');
  const first = await row.locator('td').last().textContent();
  await expect(row.locator('td').last()).not.toHaveText(first ?? '', { timeout: 4_000 });
  await page.screenshot({ path: test.info().outputPath('agents-paused.png') });
  await agentApp.close();
});

test('the daily widgets: hourly table, wait bands without report figures, service level bars', async ({
  page,
  request,
}) => {
  await control(request, '/agent-desk/action', { agent_number: '2001', action: 'login' });
  const call = await control(request, '/supervisor/waiting-caller', {
    queue_number: '8001',
    caller_id: '11933334444',
    waited_s: 8,
  });
  await control(request, '/queue/answer', { call_id: call.id, agent_number: '2001' });
  await open(page, request, { type: 'service', format: 'chart', queues: ['8001', '8002'] }, 700, 240);
  const meter = page.getByRole('meter', { name: /Suporte/ });
  await expect(meter).toHaveAttribute('aria-valuenow', '100');
  await expect(page.getByRole('meter', { name: /Vendas/ })).toHaveAttribute('aria-label', 'Vendas: —');
  await page.screenshot({ path: test.info().outputPath('service-level.png') });

  await control(request, '/supervisor/today', { wait_bands: [15, 30, 60] });
  await page.goto(bench({ type: 'waitBands', format: 'both' }, 900, 360));
  await expect(page.getByText('Disponível após atualizar o servidor')).toBeVisible();
  await control(request, '/supervisor/today', { wait_bands: [15, 30, 60, 120] });
  await page.goto(bench({ type: 'waitBands', format: 'table' }, 900, 300));
  await expect(page.getByRole('row', { name: /até 15s/ })).toContainText('100%');
  await page.screenshot({ path: test.info().outputPath('wait-bands.png') });
});
