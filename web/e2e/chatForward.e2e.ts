import { expect, test, type Page } from '@playwright/test';
import {
  ANA,
  CARLOS,
  CHAT,
  DEVSERVER,
  as,
  control,
  conversationId,
  requestsTo,
  shot,
  signInAgent,
} from './chatSupport';

// Forwarding, deleting and starring messages, and a new WhatsApp conversation from a template, as the agent
// does them, with the colleagues' side played through the stand-in's control calls.
test.describe.configure({ timeout: 60_000 });

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

async function openWithCarlos(page: Page) {
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  await expect(view.locator('[data-msg-id]').first()).toBeVisible();
  return view;
}

async function menuOf(page: Page, text: string, entry: string) {
  const bubble = page.locator('[data-msg-id]', { hasText: text }).first();
  await bubble.click({ button: 'right' });
  await page.getByRole('menuitem', { name: entry }).click();
}

test('forwards to a group and to a colleague without a conversation, and stops at the limit', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  await openWithCarlos(page);
  await menuOf(page, 'Pode ser no fim do turno mesmo.', 'Encaminhar…');
  const dialog = page.getByRole('dialog', { name: 'Encaminhar mensagem' });
  const list = dialog.getByRole('listbox', { name: 'Destinos' });
  await expect(list.getByRole('option', { name: /Luciana Ferreira/ })).toBeVisible();
  await expect(list.getByRole('option', { name: /Ana Souza/ })).toHaveCount(0);
  await expect(list.getByRole('option', { name: /Paulo Mendes/ })).toHaveCount(1);

  await list.getByRole('option', { name: /Equipe Atendimento/ }).click();
  await dialog.getByLabel('Buscar conversa ou contato…').fill('luciana');
  await list.getByRole('option', { name: /Luciana Ferreira/ }).click();
  await dialog.getByLabel('Buscar conversa ou contato…').fill('');
  await expect(dialog).toContainText('Conversas e contatos do Chat · 2 de 5');
  for (const name of [/Beatriz Lima/, /Paulo Mendes/, /Thiago Ribeiro/])
    await list.getByRole('option', { name }).click();
  const sixth = list.getByRole('option', { name: /Recepção/ });
  await expect(sixth).toHaveAttribute('aria-disabled', 'true');
  await expect(sixth).toHaveAttribute('title', 'Até 5 conversas por vez');
  await sixth.click({ force: true });
  await expect(sixth).toHaveAttribute('aria-selected', 'false');
  await shot(page, 'forward-dialog');
  for (const name of [/Beatriz Lima/, /Paulo Mendes/, /Thiago Ribeiro/])
    await list.getByRole('option', { name }).click();
  await expect(sixth).toHaveAttribute('aria-disabled', 'false');
  // The keyboard picks a destination too: Tab reaches the options, Space and Enter toggle the focused one.
  await sixth.focus();
  await sixth.press('Space');
  await expect(sixth).toHaveAttribute('aria-selected', 'true');
  await sixth.press('Enter');
  await expect(sixth).toHaveAttribute('aria-selected', 'false');

  await dialog.getByRole('button', { name: 'Encaminhar (2)' }).click();
  await expect(page.getByText('Mensagem encaminhada para 2 conversas')).toBeVisible();
  await expect(dialog).toBeHidden();
  const created = (await requestsTo(request, `${CHAT}/conversations`)).filter((r) => r.method === 'POST');
  expect(created).toHaveLength(1);
  const luciana = await conversationId(request, ANA, 'Luciana Ferreira');
  const group = await conversationId(request, ANA, 'Equipe Atendimento');
  const forwarded = (await requestsTo(request, `${CHAT}/messages/forward`)) as unknown as {
    body: { conversation_ids: number[] };
  }[];
  expect(forwarded.at(-1)?.body.conversation_ids).toEqual([group, luciana]);
  const inLuciana = await as<{ content: string; forwarded?: boolean }[]>(
    request,
    ANA,
    'GET',
    `/conversations/${luciana}/messages`,
  );
  expect(inLuciana.body.data.at(-1)).toMatchObject({
    content: 'Pode ser no fim do turno mesmo.',
    forwarded: true,
  });
});

test('two of three targets delivered show the results view', async ({ page, request }) => {
  const beatriz = await conversationId(request, ANA, 'Beatriz Lima');
  await control(request, '/messaging/forward-refusals', {
    conversation_ids: [beatriz],
    code: 'FORBIDDEN',
    message: 'Beatriz não recebe encaminhamentos agora',
  });
  await signInAgent(page, request);
  await openWithCarlos(page);
  await menuOf(page, 'Pode ser no fim do turno mesmo.', 'Encaminhar…');
  const dialog = page.getByRole('dialog', { name: 'Encaminhar mensagem' });
  const list = dialog.getByRole('listbox', { name: 'Destinos' });
  for (const name of [/Equipe Atendimento/, /Beatriz Lima/, /Paulo Mendes/])
    await list.getByRole('option', { name }).click();
  await dialog.getByRole('button', { name: 'Encaminhar (3)' }).click();
  const results = dialog.getByTestId('forward-results');
  await expect(dialog.getByRole('status')).toContainText('Algumas conversas não receberam a mensagem:');
  await expect(results.locator('li')).toHaveCount(3);
  await expect(results.locator('li', { hasText: 'Equipe Atendimento' })).toContainText('Encaminhada');
  await expect(results.locator('li', { hasText: 'Paulo Mendes' })).toContainText('Encaminhada');
  // The server's reason for the refused target is shown as it sent it.
  await expect(results.locator('li', { hasText: 'Beatriz Lima' })).toContainText(
    'Beatriz não recebe encaminhamentos agora',
  );
  await shot(page, 'forward-results');
  await dialog.getByRole('button', { name: 'Fechar' }).last().click();
  await expect(dialog).toBeHidden();
});

test('deleting: for everyone within 48 h, by the other agent, and the expired note', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  const box = page.getByLabel('Mensagem');
  await box.fill('Esta eu vou apagar');
  await box.press('Enter');
  const mine = view.locator('[data-msg-id]', { hasText: 'Esta eu vou apagar' });
  await expect(mine).toBeVisible();
  await expect(mine).not.toHaveAttribute('data-msg-id', /^-/);
  const id = Number(await mine.getAttribute('data-msg-id'));
  await menuOf(page, 'Esta eu vou apagar', 'Apagar…');
  const dialog = page.getByRole('dialog', { name: 'Apagar mensagem?' });
  await expect(dialog.getByRole('button', { name: /Apagar para mim/ })).toBeVisible();
  await shot(page, 'delete-dialog');
  await dialog.getByRole('button', { name: /Apagar para todos/ }).click();
  await expect(dialog).toBeHidden();
  await expect(view.locator(`[data-msg-id="${id}"]`)).toContainText('Você apagou esta mensagem');

  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const carlosMessages = await as<{ id: number; content: string }[]>(
    request,
    CARLOS,
    'GET',
    `/conversations/${withCarlos}/messages`,
  );
  const his = carlosMessages.body.data.find((m) => m.content === 'Pode ser no fim do turno mesmo.')!;
  await as(request, CARLOS, 'DELETE', `/messages/${his.id}?scope=everyone`);
  await expect(view.locator(`[data-msg-id="${his.id}"]`)).toContainText('Mensagem apagada');

  await menuOf(page, 'Carlos, o relatório da semana ficou pronto.', 'Apagar…');
  await expect(dialog.getByRole('button', { name: /Apagar para todos/ })).toHaveCount(0);
  await expect(dialog).toContainText('Apagar para todos só vale até 48 horas depois do envio.');
});

test('starring fills "Favoritas"; a refused unstar comes back; a deleted message leaves the list', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  if ((await page.getByRole('region', { name: 'Favoritas' }).count()) === 0)
    await view.getByRole('button', { name: 'Mostrar detalhes' }).click();
  const favourites = page.getByRole('region', { name: 'Favoritas' });
  await expect(favourites).toContainText('Nenhuma mensagem favorita nesta conversa');
  await menuOf(page, 'Pode ser no fim do turno mesmo.', 'Favoritar');
  await menuOf(page, 'Bom dia, Ana! Conseguiu ver a escala de amanhã?', 'Favoritar');
  await expect(favourites.getByTitle('Ir para a mensagem')).toHaveCount(2);
  await expect(favourites).toContainText('Favoritas (2)');

  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const carlosMessages = await as<{ id: number; content: string }[]>(
    request,
    CARLOS,
    'GET',
    `/conversations/${withCarlos}/messages`,
  );
  const his = carlosMessages.body.data.find((m) => m.content === 'Pode ser no fim do turno mesmo.')!;
  const morning = carlosMessages.body.data.find((m) => m.content.startsWith('Bom dia, Ana!'))!;
  await control(request, '/fault', {
    path: `${CHAT}/messages/${morning.id}/star`,
    method: 'DELETE',
    status: 500,
  });
  const entry = favourites.locator('li', { hasText: 'Bom dia, Ana!' });
  await entry.getByRole('button', { name: 'Tirar das favoritas' }).click();
  await expect(page.getByText('Não foi possível tirar das favoritas. Tente de novo.')).toBeVisible();
  await expect(favourites.locator('li', { hasText: 'Bom dia, Ana!' })).toBeVisible();
  await expect(view.locator(`[data-msg-id="${morning.id}"]`).getByLabel('Favorita')).toBeVisible();

  await as(request, CARLOS, 'DELETE', `/messages/${his.id}?scope=everyone`);
  await expect(favourites.locator('li', { hasText: 'Pode ser no fim do turno mesmo.' })).toHaveCount(0);
  await expect(favourites.getByTitle('Ir para a mensagem')).toHaveCount(1);
});

test('"Nova conversa por modelo": one number, a national phone sent with 55, and a busy number opens its conversation', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat_external"]').click();
  await page.getByRole('button', { name: 'Nova conversa por modelo de WhatsApp' }).click();
  const panel = page.getByTestId('new-outbound');
  await expect(panel).toContainText('Número: Atlântico Atendimento · +55 11 4000-1234');
  await panel.getByLabel('Telefone do cliente').fill('(11) 91234-5678');
  await panel.getByLabel('Nome (opcional)').fill('Renata Dias');
  await panel.getByRole('combobox').selectOption({ label: 'codigo_acesso · pt_BR · Autenticação' });
  await panel.getByLabel('Variável {{1}}').fill('4321');
  await shot(page, 'outbound-panel');
  await panel.getByRole('button', { name: 'Enviar modelo' }).click();
  await expect(page.getByRole('region', { name: 'Renata Dias' })).toBeVisible();
  const posted = (await requestsTo(request, `${CHAT}/outbound`)) as unknown as {
    body: Record<string, unknown>;
  }[];
  expect(posted.at(-1)?.body).toMatchObject({
    phone: '5511912345678',
    customer_name: 'Renata Dias',
    template_id: 15,
  });

  await page.getByRole('button', { name: 'Nova conversa por modelo de WhatsApp' }).click();
  await panel.getByLabel('Telefone do cliente').fill('11 94444-3333');
  await panel.getByRole('combobox').selectOption({ label: 'codigo_acesso · pt_BR · Autenticação' });
  await panel.getByLabel('Variável {{1}}').fill('1');
  await panel.getByRole('button', { name: 'Enviar modelo' }).click();
  await expect(page.getByRole('region', { name: 'Larissa Moura' })).toBeVisible();
});
