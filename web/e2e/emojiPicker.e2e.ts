import { expect, test } from '@playwright/test';
import { join } from 'node:path';
import { DEVSERVER, signInAgent } from './chatSupport';

// The composer's emoji picker: its list is a file of its own, read when the picker first opens, with
// Portuguese names for the search.
test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('the emoji picker finds an emoji by its Portuguese name and puts it in the message', async ({
  page,
  request,
}) => {
  const lists: string[] = [];
  page.on('request', (r) => {
    if (/emojis-[\w-]+\.json$/.test(r.url())) lists.push(r.url());
  });
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  expect(lists).toHaveLength(0);

  await page.getByRole('button', { name: 'Emoji' }).click();
  const search = page.getByPlaceholder('Buscar...');
  await expect(search).toBeVisible();
  await search.fill('coração vermelho');
  const heart = page.getByRole('gridcell', { name: 'coração vermelho', exact: true });
  await expect(heart).toBeVisible();
  await page.screenshot({ path: join('..', 'test-artifacts', 'chat', 'emoji-picker-search.png') });
  await heart.click();
  await expect(page.getByLabel('Mensagem')).toHaveValue('❤️');
  expect(lists).toHaveLength(1);
});
