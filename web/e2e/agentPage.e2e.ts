import { expect, test, type APIRequestContext, type Page } from '@playwright/test';

// The agent's desk as Ana uses it: the queues and team tab with a teammate's live state, then her schedule:
// today's tiles, the week, time-off requests with their refusals, a request a supervisor answers, and a
// schedule boundary that reloads the day by itself.

const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const SIP_WS_PORT = Number(process.env.QLM_SIP_WS_PORT ?? 28080);
const ANA = 'ana.souza@demo.quilmo.test';
const AGENT = ['softphone', 'call_history', 'contacts', 'agent', 'settings'];

async function signIn(page: Page, request: APIRequestContext) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA, password: 'Quilmo@2024', client_type: 'desktop' },
  });
  const session = (await login.json()).data;
  const record = {
    state: {
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: ANA,
      sipExtension: '1001',
      sipUsername: '1001',
      sipEncryptedPassword: 'wrapped-at-sign-in',
      sipServer: `ws://127.0.0.1:${SIP_WS_PORT}`,
      sipDomain: '127.0.0.1',
      features: AGENT,
      tenantFeatures: ['knowledge', 'wfm', 'reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.setViewportSize({ width: 1366, height: 900 });
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
  await page.goto('/agent');
  await expect(page.getByRole('heading', { name: 'Painel do Agente' })).toBeVisible({ timeout: 20_000 });
}

const control = (request: APIRequestContext, path: string, data: Record<string, unknown>) =>
  request.post(`${DEVSERVER}/__control${path}`, { data });
const tabs = (page: Page) => page.getByRole('tablist');

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('queues and team: live statistics and a teammate paused then logged out', async ({ page, request }) => {
  test.setTimeout(90_000);
  await signIn(page, request);
  await expect(tabs(page).getByRole('tab')).toHaveText(['Atendimento', 'Filas e agentes', 'Minha escala'], {
    timeout: 20_000,
  });
  await tabs(page).getByRole('tab', { name: 'Filas e agentes' }).click();
  const queues = page.getByRole('region', { name: 'Estatísticas por Fila' });
  await expect(queues.locator('[data-queue-row]')).toHaveCount(2);
  await expect(queues.locator('[data-queue-row="8001"]')).toContainText('Suporte');
  await expect(page.getByRole('region', { name: 'Filas de chat' })).toContainText('Atendimento WhatsApp');

  const team = page.getByRole('region', { name: 'Agentes' });
  const beatriz = team.locator('[data-team-row="2003"]');
  await expect(beatriz).toContainText('Deslogado', { timeout: 20_000 });
  await control(request, '/agent-desk/action', { agent_number: '2003', action: 'login' });
  await expect(beatriz).toContainText('Disponível');
  await control(request, '/agent-desk/action', {
    agent_number: '2003',
    action: 'pause',
    reason_code: 'almoco',
  });
  await expect(beatriz.locator('[data-team-reason]')).toHaveText('Almoço');
  const elapsed = beatriz.locator('[data-team-elapsed]');
  await expect(elapsed).toHaveText(/^00:00:\d\d$/);
  const first = await elapsed.textContent();
  await expect(elapsed).not.toHaveText(first ?? '');
  await page.screenshot({ path: test.info().outputPath('agent-team.png') });
  await control(request, '/agent-desk/action', { agent_number: '2003', action: 'logout' });
  await expect(beatriz).toContainText('Deslogado');
  await expect(elapsed).toHaveText('—');
});

test('my schedule: tiles, week, requests refused, answered and cancelled, a boundary reloading the day', async ({
  page,
  request,
}) => {
  test.setTimeout(120_000);
  await signIn(page, request);
  await tabs(page).getByRole('tab', { name: 'Minha escala' }).click({ timeout: 20_000 });
  const day = page.locator('[data-wfm-my-day]');
  const nowTile = day.locator('[data-wfm-stat="Agora, pela escala"] [data-wfm-stat-value]');
  await expect(nowTile).toHaveText('Em atendimento');
  const nextTile = day.locator('[data-wfm-stat="Próxima pausa"] [data-wfm-stat-value]');
  await expect(nextTile).toHaveText(/^\d{2}:\d{2} · em \d{2}:\d{2}:\d{2}$/);
  const before = await nextTile.textContent();
  await expect(nextTile).not.toHaveText(before ?? '');
  await expect(day.locator('[data-wfm-stat="Aderência até agora"]')).toContainText('%');
  await expect(day.locator('[data-wfm-pauses]')).toContainText('Café');

  const range = day.locator('[data-wfm-range]');
  const thisWeek = (await range.textContent()) ?? '';
  await day.getByRole('button', { name: 'Semana seguinte' }).click();
  await expect(range).not.toHaveText(thisWeek);
  await expect(day.getByText('Plantão')).toBeVisible();
  await expect(day.getByText('Férias')).toBeVisible();
  await day.getByRole('button', { name: 'Semana anterior' }).click();
  await expect(range).toHaveText(thisWeek);

  await day.getByRole('button', { name: 'Pedir folga' }).click();
  const from = day.locator('#wfm-request-from');
  const to = day.locator('#wfm-request-to');
  await from.fill('');
  await from.blur();
  await day.getByRole('button', { name: 'Enviar pedido' }).click();
  await expect(day.getByText('Escolha a data.')).toBeVisible();

  const tomorrow = new Date();
  tomorrow.setDate(tomorrow.getDate() + 2);
  const br = (d: Date) =>
    `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
  await from.fill(br(tomorrow));
  await from.blur();
  await day.getByRole('button', { name: 'Enviar pedido' }).click();
  await expect(day.locator('[data-wfm-request]')).toHaveCount(1, { timeout: 15_000 });
  const request1 = day.locator('[data-wfm-request]').first();
  await expect(request1).toContainText('Aguardando');
  await expect(request1.getByRole('button', { name: 'Cancelar' })).toBeVisible();

  await day.getByRole('button', { name: 'Pedir folga' }).click();
  await from.fill(br(tomorrow));
  await from.blur();
  await day.getByRole('button', { name: 'Enviar pedido' }).click();
  await expect(day.getByText('Já existe folga, pedido ou exceção nesse período.')).toBeVisible();
  const later = new Date(tomorrow);
  later.setDate(later.getDate() + 3);
  await from.fill(br(later));
  await from.blur();
  await to.fill(br(later));
  await to.blur();
  later.setDate(later.getDate() + 2);
  await from.fill(br(later));
  await from.blur();
  await day.getByRole('button', { name: 'Enviar pedido' }).click();
  await expect(day.getByText('A data final é anterior à inicial.')).toBeVisible();
  await day.getByRole('button', { name: 'Cancelar', exact: true }).first().click();

  const id = (await request1.getAttribute('data-wfm-request')) ?? '';
  await control(request, '/wfm/answer', { id, status: 'approved', note: 'Bom descanso' });
  await request1.getByRole('button', { name: 'Cancelar' }).click();
  await expect(day.locator('[data-wfm-week-error]')).toHaveText('Este pedido já foi respondido.');
  await expect(request1).toContainText('Aprovado');
  await expect(request1.getByRole('button', { name: 'Cancelar' })).toHaveCount(0);
  await page.screenshot({ path: test.info().outputPath('agent-schedule.png') });

  // A schedule event makes the day reload a second later; that answer brings the boundary 10 s ahead,
  // and the reload planned just after it shows the break without waiting for the minute's reload.
  await control(request, '/wfm/boundary', { to: ANA, in_s: 10 });
  await control(request, '/wfm/event', {
    to: ANA,
    event: 'wfm.reminder',
    data: { title: 'Pausa extra', body: 'Começa em instantes' },
  });
  await expect(nextTile).toHaveText(/ · em 00:00:\d\d$/, { timeout: 15_000 });
  await expect(nowTile).toHaveText('Em pausa', { timeout: 30_000 });
  await expect(day.locator('[data-wfm-stat="Volta da pausa"]')).toBeVisible();
});
