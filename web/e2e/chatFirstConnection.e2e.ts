import { expect, test } from '@playwright/test';
import { ANA, CARLOS, DEVSERVER, as, control, conversationId, shot, signInAgent } from './chatSupport';

// The page makes its first REST loads before its first hub connection is open: what is sent in between is
// pushed to nobody, and the first connection must catch up as a reconnection does.
test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('a message sent between the first loads and the first hub connection is shown once it connects', async ({
  page,
  request,
}) => {
  const carlos = await conversationId(request, ANA, 'Carlos Pereira');
  await control(request, '/hub/hold', { to: ANA });
  const listLoaded = page.waitForResponse((r) => r.url().endsWith('/api/v1/portal/chat/conversations'));
  await signInAgent(page, request);
  await listLoaded;
  // The page is waiting on its first connection.
  await expect
    .poll(async () => (await (await request.get(`${DEVSERVER}/__control/hub/held`)).json()).data.held)
    .toBeGreaterThan(0);

  const text = 'Mensagem enviada antes da primeira conexão';
  const sent = await as(request, CARLOS, 'POST', `/conversations/${carlos}/messages`, { content: text });
  expect(sent.body.success).toBe(true);
  await control(request, '/hub/release');

  await page.locator('nav [data-nav-key="chat"]').click();
  const row = page.locator(`[data-conversation-id="${carlos}"]`);
  await expect(row).toContainText(text);
  await shot(page, 'first-connection-catch-up');
  await row.click();
  await expect(page.getByRole('region', { name: 'Carlos Pereira' })).toContainText(text);
});
