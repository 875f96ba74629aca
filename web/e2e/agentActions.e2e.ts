import { expect, test, type Page } from '@playwright/test';
import { ANA, control, openAgentApp, signInSupervisor } from './supervisorSupport';

// The supervisor's actions on an agent from the dashboards, against the stand-in's agents' desk.
test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

async function openAgent(page: Page, name: string) {
  await page.getByRole('tab', { name: 'Agentes', exact: true }).click();
  await page.getByRole('button', { name, exact: true }).first().click();
  const dialog = page.getByRole('dialog', { name: `Ações do agente ${name}` });
  await expect(dialog).toBeVisible();
  return dialog;
}

test('"Pausar" with a reason shows "Em pausa" in the agent\'s own app', async ({
  page,
  request,
  browser,
}) => {
  await control(request, '/agent-desk/action', { agent_number: '2001', action: 'login' });
  const agent = await openAgentApp(browser, request);
  const panel = agent.page.getByRole('region', { name: 'Status na fila' });
  await expect(panel.locator('[data-agent-title]')).toHaveText('Disponível');

  await signInSupervisor(page, request, '/supervisor/dashboard');
  const dialog = await openAgent(page, 'Ana Souza');
  await dialog.getByRole('button', { name: 'Pausar' }).click();
  await expect(dialog.getByText('Motivo da pausa')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('pause-reasons.png') });
  await dialog.getByRole('button', { name: 'Café' }).click();
  await expect(dialog).toBeHidden();

  await expect(panel.locator('[data-agent-title]')).toHaveText('Em pausa');
  await expect(panel.locator('[data-agent-line]')).toContainText('Café');
  await agent.page.screenshot({ path: test.info().outputPath('agent-app-paused.png') });
  await agent.close();
});

test('"Sussurrar" on a talking agent calls the supervisor back, then the dialog closes', async ({
  page,
  request,
}) => {
  await control(request, '/agent-desk/action', { agent_number: '2001', action: 'login' });
  const queued = await control(request, '/queue/call', { queue_number: '8001', caller_id: '11999990000' });
  await control(request, '/queue/answer', { call_id: queued.id, agent_number: '2001' });
  await signInSupervisor(page, request, '/supervisor/dashboard');
  const dialog = await openAgent(page, 'Ana Souza');
  await dialog.getByRole('button', { name: 'Sussurrar' }).click();
  await expect(dialog.getByRole('status')).toHaveText('Sussurrar: chamando o seu ramal…');
  await page.screenshot({ path: test.info().outputPath('whisper.png') });
  await expect(dialog).toBeHidden({ timeout: 10_000 });
});

test('"Transcrição da próxima chamada" follows the agent\'s next call as it is said', async ({
  page,
  request,
}) => {
  await control(request, '/agent-desk/action', { agent_number: '2001', action: 'login' });
  await signInSupervisor(page, request, '/supervisor/dashboard');
  const dialog = await openAgent(page, 'Ana Souza');
  await dialog.getByRole('button', { name: 'Transcrição da próxima chamada' }).click();
  const panel = page.getByRole('dialog', { name: 'Transcrição ao vivo de Ana Souza' });
  await expect(panel.getByTestId('watch-status')).toContainText('Sem chamada em andamento', {
    timeout: 15_000,
  });
  await control(request, '/transcript/start', {
    to: ANA,
    remote_number: '11987654321',
    interval_ms: 150,
    end: false,
  });
  await expect(panel.getByText('É o pedido 48213, feito na segunda-feira.')).toBeVisible({ timeout: 15_000 });
  await expect(panel.getByTestId('watch-status')).toContainText('Transcrevendo · 11987654321');
  await page.screenshot({ path: test.info().outputPath('live-transcript.png') });
  await page.keyboard.press('Escape');
  await expect(panel).toBeHidden();
});
