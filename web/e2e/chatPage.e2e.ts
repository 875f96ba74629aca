import { expect, test } from '@playwright/test';
import { CARLOS, DEVSERVER, as, control, conversationId, requestsTo, shot, signInAgent } from './chatSupport';

// The chat pages as an agent uses them: queue offers, the waiting list, live badges, sending.
test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('the offer pop-up shows a long customer name whole, on two lines, at every window size', async ({
  page,
  request,
}) => {
  const name = 'Maria Aparecida dos Santos Figueiredo de Albuquerque';
  await signInAgent(page, request);
  await control(request, '/messaging/customer', {
    phone: '5511977775555',
    name,
    text: 'Bom dia',
    offer_to: '2001',
  });
  const card = page.getByRole('alertdialog', { name: `Oferta de ${name}` });
  await expect(card).toBeVisible();
  const shown = card.locator('[data-offer-name]');
  await expect(shown).toHaveAttribute('title', name);
  // The pictures show the pop-up where it rests, once it has slid in.
  await expect.poll(() => card.evaluate((el) => el.getAnimations().length)).toBe(0);
  for (const size of [
    { width: 1024, height: 700 },
    { width: 1440, height: 900 },
    { width: 1920, height: 1080 },
  ]) {
    await page.setViewportSize(size);
    // Every line of the name is drawn: nothing under the box's edge, no line cut at its end.
    await expect
      .poll(() =>
        shown.evaluate((el) => ({
          whole: el.scrollHeight <= el.clientHeight + 1 && el.scrollWidth <= el.clientWidth + 1,
          lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)),
        })),
      )
      .toEqual({ whole: true, lines: 2 });
    await shot(page, `offer-long-name-${size.width}`);
  }
  await expect(card.getByRole('button', { name: 'Aceitar' })).toBeVisible();
});

test('a WhatsApp customer offered to the agent pops up counting down and rings; "Aceitar" opens it on /social', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  await page.waitForTimeout(500);
  const written = await control<{ conversation_id: number }>(request, '/messaging/customer', {
    phone: '5511977776666',
    name: 'Tiago Freitas',
    text: 'Olá, preciso trocar um produto',
    offer_to: '2001',
  });
  const card = page.getByRole('alertdialog', { name: 'Oferta de Tiago Freitas' });
  await expect(card).toBeVisible();
  await expect(card).toContainText('Fila Suporte');
  await expect(card).toContainText('Olá, preciso trocar um produto');
  const first = await card.getByTitle('Tempo para aceitar').textContent();
  await page.waitForTimeout(1200);
  const later = await card.getByTitle('Tempo para aceitar').textContent();
  expect(first).toMatch(/^00:00:(2\d|30)$/);
  expect(later! < first!).toBe(true);
  const plays = await page.evaluate(() => (window as unknown as { __plays: string[] }).__plays);
  expect(plays.some((src) => src.endsWith('/sounds/ringtone.mp3'))).toBe(true);
  await shot(page, 'offer-popup');

  await card.getByRole('button', { name: 'Aceitar' }).click();
  await expect(card).toBeHidden();
  await expect(page).toHaveURL(/\/social$/);
  await expect(page.getByRole('region', { name: 'Tiago Freitas' })).toBeVisible();
  await expect(page.locator('[data-msg-id]').last()).toContainText('Olá, preciso trocar um produto');
  const sessions = await as<{ status: string; agent_number: string }[]>(
    request,
    'ana.souza@demo.quilmo.test',
    'GET',
    `/conversations/${written.conversation_id}/sessions`,
  );
  expect(sessions.body.data[0]).toMatchObject({ status: 'assigned', agent_number: '2001' });
});

test('"Atender" takes a customer from the waiting block', async ({ page, request }) => {
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat_external"]').click();
  const waiting = page.getByRole('region', { name: 'Na fila' });
  await expect(waiting).toContainText('Roberto Almeida');
  await expect(waiting).toContainText('Aguardando há');
  await shot(page, 'social-page');
  await waiting
    .locator('[data-waiting-session]', { hasText: 'Roberto Almeida' })
    .getByRole('button', { name: 'Atender' })
    .click();
  await expect(page.getByRole('region', { name: 'Roberto Almeida' })).toBeVisible();
  await expect(waiting.locator('[data-waiting-session]', { hasText: 'Roberto Almeida' })).toHaveCount(0);
  await expect(page.getByLabel('Mensagem')).toBeEnabled();
});

test("a colleague's messages raise the chat badge live; a sent text shows at once and ends as the stored copy", async ({
  page,
  request,
}) => {
  // The colleague writes only once the page talks on the hub: a message before that is not live to it.
  const hubTalking = new Promise<void>((resolve) =>
    page.on('websocket', (ws) => {
      if (ws.url().includes('/ws')) ws.on('framesent', () => resolve());
    }),
  );
  await signInAgent(page, request);
  const badge = page.locator('nav [data-nav-key="chat"]');
  await expect(badge).toContainText('3');
  await hubTalking;
  const withCarlos = await conversationId(request, CARLOS, 'Ana Souza');
  await as(request, CARLOS, 'POST', `/conversations/${withCarlos}/messages`, {
    content: 'Ana, pode me ligar?',
  });
  await as(request, CARLOS, 'POST', `/conversations/${withCarlos}/messages`, {
    content: 'É sobre a escala.',
  });
  await expect(badge).toContainText('5');

  await badge.click();
  await page.locator(`[data-conversation-id="${withCarlos}"]`).click();
  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  await expect(view.locator('[data-msg-id]').last()).toContainText('É sobre a escala.');
  await expect(badge).not.toContainText('5');

  // The stand-in holds the send for a while, so the pending copy can be seen first even on a busy machine.
  await control(request, '/fault', {
    path: `${'/api/v1/portal/chat'}/conversations/${withCarlos}/messages`,
    method: 'POST',
    delay_ms: 4000,
  });
  await page.getByLabel('Mensagem').fill('Ligo em 5 minutos');
  await page.getByLabel('Mensagem').press('Enter');
  const mine = view.locator('[data-msg-id]', { hasText: 'Ligo em 5 minutos' });
  await expect(mine).toHaveCount(1);
  expect(Number(await mine.getAttribute('data-msg-id'))).toBeLessThan(0);
  await expect(page.getByLabel('Mensagem')).toHaveValue('');
  // The poll's own 5 s left a loaded machine one second past the 4 s hold.
  await expect
    .poll(async () => Number(await mine.getAttribute('data-msg-id')), { timeout: 15_000 })
    .toBeGreaterThan(0);
  await expect(mine).toHaveCount(1);
  await shot(page, 'chat-page');
});

test('a hub restart reloads the list once', async ({ page, request }) => {
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  await expect(page.locator('[data-conversation-id]').first()).toBeVisible();
  await page.waitForTimeout(500);
  await request.delete(`${DEVSERVER}/__control/requests`);
  await control(request, '/hub/restart', { down_ms: 300 });
  await expect
    .poll(async () => (await requestsTo(request, '/api/v1/portal/chat/capabilities')).length, {
      timeout: 10_000,
    })
    .toBe(1);
  await page.waitForTimeout(1000);
  const lists = await requestsTo(request, '/api/v1/portal/chat/conversations');
  expect(lists.length).toBe(1);
});
