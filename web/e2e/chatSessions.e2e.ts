import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { ANA, DEVSERVER, as, control, conversationId, shot, signInAgent } from './chatSupport';

// What an agent does with a customer session and around the conversation: transfer, close with a reason,
// reopen, tags and notes in the details panel, the message search, creating chats and groups, members.
// Each run signs in and walks several panels: on a loaded machine that takes more than the default 30 s.
test.describe.configure({ timeout: 60_000 });

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

interface StandInSession {
  id: number;
  conversation_id: number;
  status: string;
  queue_id?: number | null;
  close_reason?: string | null;
  offered_to: string[];
}

async function standInSessions(request: APIRequestContext): Promise<StandInSession[]> {
  const res = await request.get(`${DEVSERVER}/__control/messaging/state`);
  expect(res.ok()).toBe(true);
  return ((await res.json()).data as { sessions: StandInSession[] }).sessions;
}

async function sessionsOf(request: APIRequestContext, conversation: number): Promise<StandInSession[]> {
  return (await standInSessions(request)).filter((s) => s.conversation_id === conversation);
}

async function openSocial(page: Page, name: string) {
  await page.locator('nav [data-nav-key="chat_external"]').click();
  await page.locator('[data-conversation-id]', { hasText: name }).click();
  const view = page.getByRole('region', { name });
  await expect(view.locator('[data-msg-id]').first()).toBeVisible();
  return view;
}

const details = (page: Page) => page.getByTestId('details-panel');

async function optionsEntry(page: Page, name: string) {
  await page.getByRole('button', { name: 'Mais opções', exact: true }).click();
  await page.getByRole('menu', { name: 'Opções da conversa' }).getByRole('menuitem', { name }).click();
}

test('transfer to a queue and to another agent: the conversation leaves the list and the agent is offered it', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const mariana = await conversationId(request, ANA, 'Mariana Gomes');
  await openSocial(page, 'Mariana Gomes');
  await optionsEntry(page, 'Transferir…');
  const form = page.getByRole('group', { name: 'Transferir atendimento' });
  const targets = form.getByTestId('transfer-targets');
  // The session's own queue (Suporte) is not offered.
  await expect(targets.getByRole('button', { name: /Vendas/ })).toBeVisible();
  await expect(targets.getByRole('button', { name: /Suporte/ })).toHaveCount(0);
  await expect(form.getByRole('button', { name: 'Transferir', exact: true })).toBeDisabled();
  await targets.getByRole('button', { name: /Vendas/ }).click();
  await form.getByLabel('Observação para quem recebe').fill('  cliente quer falar de planos  ');
  await shot(page, 'transfer-form');
  await form.getByRole('button', { name: 'Transferir', exact: true }).click();
  await expect(page.locator('[data-conversation-id]', { hasText: 'Mariana Gomes' })).toHaveCount(0);
  await expect(page.getByText('Selecione uma conversa')).toBeVisible();
  const [moved] = (await sessionsOf(request, mariana)).filter((s) => s.status === 'waiting');
  expect(moved?.queue_id).toBe(2);

  // To an agent: never the user, and the other agent gets the offer.
  const sergio = await conversationId(request, ANA, 'Sérgio Lopes');
  await openSocial(page, 'Sérgio Lopes');
  await optionsEntry(page, 'Transferir…');
  await form.getByRole('button', { name: 'Agente', exact: true }).click();
  await expect(targets.getByText('2003')).toBeVisible();
  await expect(targets.getByText('2001')).toHaveCount(0);
  await targets.getByRole('button', { name: /2003/ }).click();
  await form.getByRole('button', { name: 'Transferir', exact: true }).click();
  await expect(page.locator('[data-conversation-id]', { hasText: 'Sérgio Lopes' })).toHaveCount(0);
  const offered = (await sessionsOf(request, sergio)).find((s) => s.status === 'offered');
  expect(offered?.offered_to).toEqual(['2003']);
});

test('an unavailable inbox keeps "Transferir" disabled; close with a reason locks the composer', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  await openSocial(page, 'Fernando Teixeira');
  await optionsEntry(page, 'Transferir…');
  const form = page.getByRole('group', { name: 'Transferir atendimento' });
  await form.getByRole('button', { name: 'HubSpot', exact: true }).click();
  await expect(form.getByText('A caixa de entrada do HubSpot não está ligada ao WebChat')).toHaveClass(
    /text-warn/,
  );
  await expect(form.getByRole('button', { name: 'Transferir', exact: true })).toBeDisabled();
  await form.getByRole('button', { name: 'Cancelar' }).click();

  await optionsEntry(page, 'Encerrar atendimento…');
  const close = page.getByRole('group', { name: 'Encerrar atendimento' });
  await close.getByRole('button', { name: 'Spam' }).click();
  await close.getByLabel('Nota interna').fill(' mandou propaganda ');
  await close.getByRole('button', { name: 'Encerrar', exact: true }).click();
  await expect(close).toHaveCount(0);
  await expect(page.getByPlaceholder('Conversa encerrada')).toBeVisible();
  const fernando = await conversationId(request, ANA, 'Fernando Teixeira');
  const newest = (await sessionsOf(request, fernando)).sort((a, b) => b.id - a.id)[0];
  expect(newest.close_reason).toBe('spam');
});

test('a closed WebChat conversation reopens with a new session first', async ({ page, request }) => {
  await signInAgent(page, request);
  await openSocial(page, 'Camila Rocha');
  await expect(page.getByPlaceholder('Conversa encerrada')).toBeVisible();
  await page.getByRole('button', { name: 'Reabrir conversa' }).click();
  await expect(page.getByPlaceholder('Mensagem…')).toBeVisible();
  const rows = details(page).getByTestId('details-sessions').getByRole('listitem');
  await expect(rows).toHaveCount(2);
  await expect(rows.first()).toContainText('Atual');
  await expect(details(page).getByTestId('details-session')).toContainText('Atendimento atual');
  await expect(details(page).getByTestId('details-session')).toContainText('Em atendimento');
});

test('tags added and removed, and a note added, in the details panel', async ({ page, request }) => {
  await signInAgent(page, request);
  await openSocial(page, 'Mariana Gomes');
  const tags = details(page).getByRole('region', { name: 'Etiquetas' });
  await expect(tags).toContainText('Dúvida');
  await tags.getByRole('button', { name: 'Etiqueta', exact: true }).click();
  await tags.getByRole('option', { name: 'Urgente' }).click();
  await expect(tags.getByText('Etiquetas (2)')).toBeVisible();
  await tags.getByRole('button', { name: 'Remover etiqueta Dúvida' }).click();
  await expect(tags.getByText('Etiquetas (1)')).toBeVisible();
  await expect(tags.getByRole('option', { name: 'Dúvida' })).toHaveAttribute('aria-selected', 'false');
  const mariana = await conversationId(request, ANA, 'Mariana Gomes');
  const sessions = await as<{ id: number; tags: { name: string }[] }[]>(
    request,
    ANA,
    'GET',
    `/conversations/${mariana}/sessions`,
  );
  expect(sessions.body.data[0].tags.map((t) => t.name)).toEqual(['Urgente']);

  const notes = details(page).getByRole('region', { name: 'Notas' });
  await expect(notes).toContainText('Cliente pediu retorno por telefone');
  await notes.getByLabel('Escrever nota interna').fill('  Ligar amanhã às 10h  ');
  await notes.getByRole('button', { name: 'Adicionar nota' }).click();
  await expect(notes.getByText('Ligar amanhã às 10h', { exact: true })).toBeVisible();
  await expect(notes.getByLabel('Escrever nota interna')).toHaveValue('');
  await expect(notes.getByText('Notas (2)')).toBeVisible();

  // A past session's tags are read-only.
  await details(page).getByTestId('details-sessions').getByRole('button').nth(1).click();
  await expect(details(page).getByTestId('details-session')).toContainText('Atendimento anterior');
  await expect(tags.getByRole('button', { name: /Remover etiqueta/ })).toHaveCount(0);
  await expect(tags.getByRole('button', { name: 'Etiqueta', exact: true })).toHaveCount(0);
  await shot(page, 'details-panel');
});

test('a plain close the stand-in refuses leaves the conversation open', async ({ page, request }) => {
  await signInAgent(page, request);
  // With Beatriz: Ana can't manage it, so the menu offers the plain close, which the stand-in refuses.
  const view = await openSocial(page, 'Larissa Moura');
  await optionsEntry(page, 'Encerrar conversa');
  await expect(details(page).getByText('Aberta')).toBeVisible();
  await expect(view.getByPlaceholder('Em atendimento por outro agente')).toBeVisible();
  await page.getByRole('button', { name: 'Mais opções', exact: true }).click();
  await expect(page.getByRole('menu', { name: 'Opções da conversa' })).toContainText('Encerrar conversa');
  expect(await page.getByRole('menu', { name: 'Opções da conversa' }).innerText()).not.toContain(
    'Transferir',
  );
});

test('"Aguardando há" ticks on a waiting session; 12 sessions show 5 and page on', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  await openSocial(page, 'Roberto Almeida');
  const wait = details(page).getByTestId('session-wait');
  await expect(details(page)).toContainText('Aguardando há');
  const first = await wait.innerText();
  await expect(wait).not.toHaveText(first, { timeout: 10_000 });

  await openSocial(page, 'Fernando Teixeira');
  const history = details(page).getByRole('region', { name: 'Atendimentos' });
  await expect(history.getByText('Atendimentos (12)')).toBeVisible();
  await expect(history.getByTestId('details-sessions').getByRole('listitem')).toHaveCount(5);
  await expect(history.getByText('faltam 7')).toBeVisible();
  await history.getByRole('button', { name: 'Mostrar mais 7' }).click();
  await expect(history.getByTestId('details-sessions').getByRole('listitem')).toHaveCount(12);
  await history.getByRole('button', { name: 'Mostrar menos' }).click();
  await expect(history.getByTestId('details-sessions').getByRole('listitem')).toHaveCount(5);
});

test('Enter searches the messages and "Carregar mais resultados" pages on', async ({ page, request }) => {
  const beatriz = await conversationId(request, ANA, 'Beatriz Lima');
  await control(request, '/messaging/seed', { conversation_id: beatriz, count: 62, text: 'Protocolo' });
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.getByRole('button', { name: 'Filtrar conversas' }).click();
  const box = page.getByPlaceholder('Filtrar por nome ou ramal');
  await box.fill('protocolo');
  await box.press('Enter');
  const hits = page.getByRole('region', { name: 'Mensagens encontradas' });
  await expect(hits.getByText('Mensagens com “protocolo” · 50+')).toBeVisible();
  await hits.getByRole('button', { name: 'Carregar mais resultados' }).click();
  await expect(hits.getByText('Mensagens com “protocolo” · 62')).toBeVisible();
  await expect(hits.locator('[data-hit-id]')).toHaveCount(62);
  await box.press('Escape');
  await expect(hits).toHaveCount(0);
});

test('a direct chat and a group are created and opened; a member is added and removed', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  const newChat = page.getByRole('button', { name: 'Nova conversa', exact: true }).first();
  await newChat.click();
  await page.getByLabel('Buscar contato').fill('  THIAGO ');
  await page
    .getByRole('list', { name: 'Contatos' })
    .getByRole('button', { name: /Thiago Ribeiro/ })
    .click();
  await expect(page.getByRole('region', { name: 'Thiago Ribeiro' })).toBeVisible();
  await expect(page.locator('[data-conversation-id]', { hasText: 'Thiago Ribeiro' })).toBeVisible();

  await newChat.click();
  await page.getByRole('button', { name: 'Novo grupo', exact: true }).click();
  const create = page.getByRole('button', { name: /Criar grupo/ });
  await page.getByLabel('Nome do grupo').fill('Plantão de sábado');
  await expect(create).toBeDisabled();
  const contacts = page.getByRole('list', { name: 'Contatos' });
  await contacts.getByRole('button', { name: /Paulo Mendes/ }).click();
  await contacts.getByRole('button', { name: /Luciana Ferreira/ }).click();
  await expect(create).toHaveText('Criar grupo (2)');
  await create.click();
  const view = page.getByRole('region', { name: 'Plantão de sábado' });
  await expect(view).toBeVisible();
  await expect(view.getByTestId('conversation-subtitle')).toHaveText('Grupo · 3 participantes');

  const members = details(page).getByRole('region', { name: 'Participantes' });
  await expect(members.getByText('Participantes (3)')).toBeVisible();
  await details(page).getByRole('button', { name: 'Adicionar', exact: true }).click();
  await members.getByLabel('Buscar contato para adicionar').fill('recep');
  await members.getByRole('button', { name: /Recepção/ }).click();
  await members.getByRole('button', { name: 'Adicionar (1)' }).click();
  await expect(members.getByText('Participantes (4)')).toBeVisible();
  await members.getByRole('button', { name: 'Remover Paulo Mendes do grupo' }).click();
  await expect(members.getByText('Participantes (3)')).toBeVisible();
  await expect(members.getByText('Paulo Mendes')).toHaveCount(0);
  await expect(view.getByTestId('conversation-subtitle')).toHaveText('Grupo · 3 participantes');
});

test('"Encerrar" in the list: the user\'s own session asks for a reason, a waiting one closes at once', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat_external"]').click();
  const rowMenu = async (name: string) => {
    const row = page.locator('[data-conversation-id]', { hasText: name });
    await row.hover();
    await row.getByRole('button', { name: 'Opções' }).click();
    await row.getByRole('menuitem', { name: 'Encerrar' }).click();
  };
  await rowMenu('Sérgio Lopes');
  await expect(page.getByRole('region', { name: 'Sérgio Lopes' })).toBeVisible();
  await expect(page.getByRole('group', { name: 'Encerrar atendimento' })).toBeVisible();

  const roberto = await conversationId(request, ANA, 'Roberto Almeida');
  await rowMenu('Roberto Almeida');
  await expect
    .poll(async () => (await sessionsOf(request, roberto)).map((s) => s.status))
    .toContain('closed');
  await expect(page.getByRole('region', { name: 'Sérgio Lopes' })).toBeVisible();
});
