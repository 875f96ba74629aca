import { expect, test, type Page } from '@playwright/test';
import {
  ANA,
  CHAT,
  CARLOS,
  DEVSERVER,
  as,
  control,
  conversationId,
  requestsTo,
  shot,
  signInAgent,
} from './chatSupport';

// The open conversation as an agent works in it: composing, replying, reactions, pins, the new-messages
// pill, markup and the actions menu, with a colleague acting through the stand-in's control calls.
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

const bubble = (page: Page, text: string) => page.locator('[data-msg-id]', { hasText: text }).first();

test('Enter sends, Shift+Enter breaks the line, and a refused send puts the text back', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  const box = page.getByLabel('Mensagem');
  await box.fill('primeira linha');
  await box.press('Shift+Enter');
  await box.pressSequentially('segunda linha');
  await box.press('Enter');
  await expect(bubble(page, 'primeira linha')).toContainText('segunda linha');
  // Read again until it holds: the pending copy is swapped for the stored one while it is read.
  await expect
    .poll(() => bubble(page, 'primeira linha').innerText())
    .toContain('primeira linha\nsegunda linha');
  await expect(box).toHaveValue('');

  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  await control(request, '/fault', {
    path: `/api/v1/portal/chat/conversations/${withCarlos}/messages`,
    method: 'POST',
    status: 500,
  });
  await box.fill('esta não vai');
  await box.press('Enter');
  await expect(box).toHaveValue('esta não vai');
  await expect(view.locator('[data-msg-id]', { hasText: 'esta não vai' })).toHaveCount(0);
});

test('reply, react, react again with the same emoji (a DELETE), and a refused reaction restores the chips', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  const target = bubble(page, 'Pode ser no fim do turno mesmo.');
  await target.hover();
  await target.getByRole('button', { name: 'Responder' }).click();
  await expect(page.getByText('Respondendo a Carlos Pereira')).toBeVisible();
  await page.getByLabel('Mensagem').fill('Combinado!');
  await page.getByLabel('Mensagem').press('Enter');
  const reply = bubble(page, 'Combinado!');
  await expect(reply.getByTitle('Ver a mensagem citada')).toContainText('Pode ser no fim do turno mesmo.');

  await target.hover();
  await target.getByRole('button', { name: 'Reagir' }).click();
  await page.getByTitle('Reagir com 👍').click();
  await expect(target.getByRole('button', { name: /👍/ })).toBeVisible();
  await target.hover();
  await target.getByRole('button', { name: 'Reagir' }).click();
  await page.getByTitle('Tirar a reação').click();
  await expect(target.getByRole('button', { name: /👍/ })).toHaveCount(0);
  const calls = (
    await requestsTo(
      request,
      `/api/v1/portal/chat/messages/${await target.getAttribute('data-msg-id')}/reaction`,
    )
  ).map((r) => r.method);
  expect(calls).toEqual(['PUT', 'DELETE']);

  const id = await target.getAttribute('data-msg-id');
  await as(request, CARLOS, 'PUT', `/messages/${id}/reaction`, { emoji: '❤️' });
  await expect(target.getByRole('button', { name: /❤️/ })).toBeVisible();
  await control(request, '/fault', {
    path: `/api/v1/portal/chat/messages/${id}/reaction`,
    method: 'PUT',
    status: 403,
    body: { success: false, data: null, error: { code: 'FORBIDDEN', message: 'não' } },
  });
  await target.hover();
  await target.getByRole('button', { name: 'Reagir' }).click();
  await page.getByTitle('Reagir com 😂').click();
  await expect(page.getByText('Você não participa desta conversa')).toBeVisible();
  await expect(target.getByRole('button', { name: /😂/ })).toHaveCount(0);
  await expect(target.getByRole('button', { name: /❤️/ })).toBeVisible();
  await expect(view).toBeVisible();
});

test('pins: a fourth asks "Substituir" and sends replace=oldest; the bar walks its pins and wraps', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  const texts = [
    'Carlos, o relatório da semana ficou pronto.',
    'Bom dia, Ana! Conseguiu ver a escala de amanhã?',
    'Bom dia! Vi sim, fico no turno da tarde.',
    'Pode ser no fim do turno mesmo.',
  ];
  for (const text of texts.slice(0, 3)) {
    await bubble(page, text).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Fixar' }).click();
  }
  const bar = page.getByRole('region', { name: 'Mensagens fixadas' });
  await expect(bar).toContainText('Fixada 1 de 3');
  await bubble(page, texts[3]).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Fixar' }).click();
  await expect(
    page.getByText('A conversa já tem 3 mensagens fixadas. Fixar esta no lugar da mais antiga?'),
  ).toBeVisible();
  await page.getByRole('button', { name: 'Substituir' }).click();
  const pinned = await requestsTo(
    request,
    `/api/v1/portal/chat/messages/${await bubble(page, texts[3]).getAttribute('data-msg-id')}/pin`,
  );
  expect(pinned.map((r) => r.query)).toEqual([{ replace: 'oldest' }]);
  await expect(bar).toContainText('Fixada 1 de 3');
  await expect(bar).toContainText('Bom dia, Ana!');

  const main = bar.getByRole('button', { name: /Fixada/ });
  for (const [position, text] of [
    [2, 'Bom dia! Vi sim'],
    [3, 'Pode ser no fim'],
    [1, 'Bom dia, Ana!'],
  ] as const) {
    await main.click();
    await expect(bar).toContainText(`Fixada ${position} de 3`);
    await expect(bar).toContainText(text);
  }
  await expect(view).toBeVisible();
});

test('reading far up while the colleague writes shows "2 novas mensagens"', async ({ page, request }) => {
  await signInAgent(page, request);
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  await control(request, '/messaging/seed', { conversation_id: withCarlos, count: 60 });
  const view = await openWithCarlos(page);
  const scroller = view.getByTestId('message-scroller');
  // The first page is in: its newest message is at the end, in sight.
  await expect(
    view.locator('[data-msg-id]').filter({ has: page.getByText('Mensagem 60', { exact: true }) }),
  ).toBeInViewport();
  await scroller.evaluate((el) => el.scrollTo({ top: el.scrollHeight / 2 }));
  await page.waitForTimeout(300);
  await as(request, CARLOS, 'POST', `/conversations/${withCarlos}/messages`, { content: 'Uma' });
  await as(request, CARLOS, 'POST', `/conversations/${withCarlos}/messages`, { content: 'Duas' });
  const pill = page.getByRole('button', { name: '2 novas mensagens' });
  await expect(pill).toBeVisible();
  await pill.click();
  await expect(pill).toBeHidden();
  await expect(bubble(page, 'Duas')).toBeInViewport();
});

test('markup renders on WhatsApp, stays raw in internal chat; the right-click menu lists its entries in order', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  const raw = bubble(page, 'resumo');
  await expect(raw).toContainText('*resumo*');
  await expect(raw.locator('strong')).toHaveCount(0);
  await raw.click({ button: 'right' });
  const menu = page.getByRole('menu', { name: 'Ações da mensagem' });
  await expect(menu.getByRole('group', { name: 'Reagir' })).toBeVisible();
  const entries = await menu.locator('[role="menuitem"]:not([role="group"] *)').allInnerTexts();
  expect(entries.map((t) => t.trim())).toEqual([
    'Responder',
    'Copiar texto',
    'Encaminhar…',
    'Fixar',
    'Favoritar',
    'Apagar…',
  ]);
  await page.keyboard.press('Escape');
  await expect(view).toBeVisible();

  const mariana = await conversationId(request, ANA, 'Mariana Gomes');
  await control(request, '/messaging/customer', {
    conversation_id: mariana,
    text: 'Pode ser *amanhã* às _10h_? Veja https://loja.exemplo.com.br/a_b_c e ~cancelado~',
  });
  await page.locator('nav [data-nav-key="chat_external"]').click();
  await page.locator(`[data-conversation-id="${mariana}"]`).click();
  const styled = bubble(page, 'Pode ser');
  await expect(styled.locator('strong')).toHaveText('amanhã');
  await expect(styled.locator('em')).toHaveText('10h');
  await expect(styled.locator('s')).toHaveText('cancelado');
  await expect(styled).toContainText('https://loja.exemplo.com.br/a_b_c');
  await styled.hover();
  await styled.getByRole('button', { name: 'Reagir' }).click();
  await page.getByTitle('Reagir com ❤️').click();
  await bubble(page, 'Obrigada, fico no aguardo.').click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Fixar' }).click();
  await expect(page.getByRole('region', { name: 'Mensagens fixadas' })).toContainText('só a equipe vê');
  await shot(page, 'thread-markup-reactions-pins');
});

test('at 700 px wide the actions menu is a bottom sheet', async ({ page, request }) => {
  await signInAgent(page, request, { width: 700, height: 800 });
  await page.goto('/chat');
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const target = bubble(page, 'Pode ser no fim do turno mesmo.');
  await target.click({ button: 'right' });
  const sheet = page.getByTestId('message-sheet');
  await expect(sheet).toBeVisible();
  await expect(sheet.getByRole('group', { name: 'Reagir' })).toBeVisible();
  const box = await sheet.boundingBox();
  expect(box!.width).toBeGreaterThan(650);
  expect(box!.y + box!.height).toBeGreaterThan(780);
  await shot(page, 'compact-sheet');
  await expect(page.getByRole('heading', { name: 'Carlos Pereira' })).toBeVisible();
});

test('a page of messages none of which can be read shows the failure, and "Tentar novamente" the messages', async ({
  page,
  request,
}) => {
  const id = await conversationId(request, ANA, 'Carlos Pereira');
  // Every page of this thread unreadable until said otherwise: reloads of its own meanwhile fail as well.
  await control(request, '/messaging/unreadable-messages', { conversation_id: id, answers: 1000 });
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  const retry = view.getByRole('button', { name: 'Tentar novamente' });
  await expect(view.getByText('Não foi possível mostrar esta parte')).toBeVisible();
  await expect(retry).toBeVisible();
  await expect(view.getByText('Nenhuma mensagem')).toHaveCount(0);
  await expect(view.locator('[data-msg-id]')).toHaveCount(0);
  await shot(page, 'messages-unreadable');

  await control(request, '/messaging/unreadable-messages', { conversation_id: id, answers: 0 });
  const path = `${CHAT}/conversations/${id}/messages`;
  const asked = (await requestsTo(request, path)).length;
  await retry.click();
  await expect(view.locator('[data-msg-id]').first()).toBeVisible();
  await expect(view.getByText('Não foi possível mostrar esta parte')).toHaveCount(0);
  expect((await requestsTo(request, path)).length).toBeGreaterThan(asked);
  await shot(page, 'messages-after-retry');
});
