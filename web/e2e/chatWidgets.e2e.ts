import { expect, test } from '@playwright/test';
import { DEVSERVER, control, signInSupervisor } from './supervisorSupport';

// The open chat sessions widget on the widget bench, against the stand-in's sessions.
const bench = (widget: Record<string, unknown>, w = 1100, h = 360) =>
  `/dev/bench?widget=${encodeURIComponent(JSON.stringify(widget))}&w=${w}&h=${h}`;

test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

test('"Sem resposta há" turns red once the customer waits 120 s', async ({ page, request }) => {
  await page.clock.install();
  const s = await control(request, '/supervisor/chat-session', {
    queue_id: 7,
    queue_name: 'Atendimento WhatsApp',
    customer_name: 'Paula Reis',
    agent_number: '2001',
  });
  await signInSupervisor(page, request, bench({ type: 'chatSessions' }));
  const row = page.locator(`tr[data-session="${s.id}"]`);
  await expect(row).toContainText('Paula Reis');
  const pending = row.locator('td').nth(7);
  await expect(pending).not.toHaveAttribute('data-late', 'true');
  await page.clock.runFor(125_000);
  await expect(pending).toHaveAttribute('data-late', 'true');
  await page.screenshot({ path: test.info().outputPath('pending-red.png') });
});

test('closing a session with a note takes it off the list, in the stand-in too', async ({
  page,
  request,
}) => {
  const s = await control(request, '/supervisor/chat-session', {
    queue_id: 7,
    queue_name: 'Atendimento WhatsApp',
    customer_name: 'Paula Reis',
  });
  await signInSupervisor(page, request, bench({ type: 'chatSessions' }));
  const row = page.locator(`tr[data-session="${s.id}"]`);
  await row.getByRole('button', { name: 'Encerrar o atendimento' }).click();
  const dialog = page.getByRole('dialog', { name: 'Encerrar atendimento' });
  await dialog
    .getByRole('textbox', { name: 'Nota interna (opcional)' })
    .fill('  Cliente já atendido por telefone  ');
  await page.screenshot({ path: test.info().outputPath('close-dialog.png') });
  await dialog.getByRole('button', { name: 'Encerrar' }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText('Nenhum atendimento de chat aberto')).toBeVisible();
  const log = await (await request.get(`${DEVSERVER}/__control/supervisor/actions`)).json();
  expect(log.data.actions.at(-1)).toMatchObject({
    action: 'close',
    note: 'Cliente já atendido por telefone',
  });
});

test('a session goes to a logged-in chat agent', async ({ page, request }) => {
  const s = await control(request, '/supervisor/chat-session', {
    queue_id: 7,
    queue_name: 'Atendimento WhatsApp',
    customer_name: 'Paula Reis',
    agent_number: '2001',
  });
  await signInSupervisor(page, request, bench({ type: 'chatSessions' }));
  const row = page.locator(`tr[data-session="${s.id}"]`);
  await row.getByRole('button', { name: 'Transferir para outra fila ou agente' }).click();
  const dialog = page.getByRole('dialog', { name: 'Transferir atendimento' });
  await dialog.getByRole('radio', { name: 'Um agente logado' }).click();
  await dialog.getByRole('combobox', { name: 'Agente' }).selectOption('2004');
  await page.screenshot({ path: test.info().outputPath('transfer-dialog.png') });
  await dialog.getByRole('button', { name: 'Transferir' }).click();
  await expect(dialog).toBeHidden();
  await expect(row).toContainText('Rafael Costa');
});
