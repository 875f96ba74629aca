import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { BEATRIZ, DEVSERVER, as, control, conversationId, shot, signInAgent, ANA } from './chatSupport';

// What an agent sees change while other people act: a colleague taking the conversation she has open,
// an offer arriving while she works in the menus.
test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

/** Resolves once the page has talked on the hub: an event sent before that is not live to it. */
function hubTalking(page: Page): Promise<void> {
  return new Promise<void>((resolve) =>
    page.on('websocket', (ws) => {
      if (ws.url().includes('/ws')) ws.on('framesent', () => resolve());
    }),
  );
}

/** Signed in, talking on the hub, with a customer conversation open on "/social". */
async function openLive(page: Page, request: APIRequestContext, name: string) {
  const talking = hubTalking(page);
  await signInAgent(page, request);
  await talking;
  await page.locator('nav [data-nav-key="chat_external"]').click();
  await page.locator('[data-conversation-id]', { hasText: name }).click();
  const view = page.getByRole('region', { name });
  await expect(view.locator('[data-msg-id]').first()).toBeVisible();
  return view;
}

test("a colleague takes the waiting conversation she has open: her composer says it is another agent's", async ({
  page,
  request,
}) => {
  const view = await openLive(page, request, 'Roberto Almeida');
  const roberto = await conversationId(request, ANA, 'Roberto Almeida');
  await expect(view.getByPlaceholder('Na fila')).toBeVisible();

  const sessions = await as<{ id: number; status: string }[]>(
    request,
    ANA,
    'GET',
    `/conversations/${roberto}/sessions`,
  );
  const waiting = sessions.body.data[0];
  expect(waiting.status).toBe('waiting');
  const picked = await as(request, BEATRIZ, 'POST', `/sessions/${waiting.id}/pick`);
  expect(picked.body.success).toBe(true);

  // Nothing else about the conversation changed: no message, still open.
  await expect(view.getByPlaceholder('Em atendimento por outro agente')).toBeVisible();
  await expect(view).toContainText('Outro agente está neste atendimento');
  await expect(view).not.toContainText('clique em Atender');
  await shot(page, 'colleague-picked');
});

test('with an offer card up, the conversation menu and the account menu stay usable', async ({
  page,
  request,
}) => {
  const view = await openLive(page, request, 'Mariana Gomes');

  await control(request, '/messaging/customer', {
    phone: '5511977776666',
    name: 'Tiago Freitas',
    text: 'Olá, preciso trocar um produto',
    offer_to: '2001',
    // Long enough that only a covered control, never the deadline, can make the card go.
    timeout_s: 600,
  });
  const card = page.getByRole('alertdialog', { name: 'Oferta de Tiago Freitas' });
  await expect(card).toBeVisible();

  await view.getByRole('button', { name: 'Mais opções', exact: true }).click();
  const options = page.getByRole('menu', { name: 'Opções da conversa' });
  await expect(options).toBeVisible();
  await expect(card).toBeVisible();
  await shot(page, 'offer-card-under-conversation-menu');
  await options.getByRole('menuitem', { name: 'Transferir…' }).click();
  await expect(page.getByRole('group', { name: 'Transferir atendimento' })).toBeVisible();
  await expect(card).toBeVisible();

  await page.locator('header button[title^="Ana Souza"]').click();
  const account = page.getByRole('menu', { name: 'Conta' });
  await expect(account).toBeVisible();
  await shot(page, 'offer-card-under-account-menu');
  await account.getByText('Sair da conta').click();
  await expect(page).toHaveURL(/\/login$/);
});
