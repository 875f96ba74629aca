import { mkdirSync } from 'node:fs';
import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { ANA, control, DEVSERVER, requestsTo, signInAgent } from './chatSupport';

// The voicemail box against the stand-in: a message left by a caller arrives through "voicemail.update",
// plays its real audio file, counts as heard once, and can be deleted; a missing audio file plays nothing.

const ARTIFACTS = '../test-artifacts/phone';
const BOX = '/api/v1/portal/voicemail/messages';

async function leave(request: APIRequestContext, data: Record<string, unknown>) {
  return control<{ id: number }>(request, '/voicemail', { to: ANA, ...data });
}

/** Waits until Ana's hub connection asks for "voicemail.update", so a message left from now on is announced. */
async function announced(request: APIRequestContext) {
  await expect
    .poll(
      async () => {
        const state = (await (await request.get(`${DEVSERVER}/__control/state`)).json()).data;
        return state.hub.connections.some(
          (c: { user: string; subscriptions: { events: string[] }[] }) =>
            c.user === ANA && c.subscriptions.some((s) => s.events.includes('voicemail.update')),
        );
      },
      { timeout: 20_000 },
    )
    .toBe(true);
}

const badge = (page: Page) => page.locator('nav [data-nav-key="voicemail"]');
const row = (page: Page, id: number) => page.locator(`[data-voicemail-id="${id}"]`);

test.describe('voicemail', () => {
  test.describe.configure({ timeout: 90_000 });
  test.beforeEach(async ({ request }) => {
    await request.post(`${DEVSERVER}/__control/reset`);
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  test('a new message raises the badge, plays its file and is heard once', async ({ page, request }) => {
    await signInAgent(page, request);
    await page.goto('/voicemail');
    await announced(request);
    await expect(page.locator('[data-voicemail-count]')).toHaveText('2 mensagens');
    await expect(badge(page)).toContainText('1');

    const left = await leave(request, {
      caller_name: 'Paula Reis',
      caller_number: '11955550000',
      seconds: 4,
    });
    await expect(badge(page)).toContainText('2', { timeout: 15_000 });
    await expect(row(page, left.id)).toContainText('Paula Reis', { timeout: 15_000 });
    await expect(page.locator('[data-voicemail-count]')).toHaveText('3 mensagens');

    await row(page, left.id).getByRole('button', { name: 'Ouvir' }).click();
    const player = page.getByRole('dialog', { name: 'Player de correio de voz' });
    await expect(player.locator('[data-voicemail-duration]')).toHaveText('00:00:04');
    await expect(player.getByRole('button', { name: 'Pausar' })).toBeVisible();
    await expect
      .poll(async () => Number(await player.getByRole('slider').getAttribute('data-voicemail-progress')))
      .toBeGreaterThan(0);
    await page.screenshot({ path: `${ARTIFACTS}/voicemail-player.png` });
    await expect(badge(page)).toContainText('1');
    await expect(row(page, left.id)).not.toHaveAttribute('data-unread', '');

    // Heard to the end: the big button starts it again from the beginning, without a second read mark.
    await expect(player.getByRole('button', { name: 'Reproduzir' })).toBeVisible({ timeout: 15_000 });
    await expect(player.locator('[data-voicemail-elapsed]')).toHaveText('00:00:00');
    await player.getByRole('button', { name: 'Reproduzir' }).click();
    await expect(player.getByRole('button', { name: 'Pausar' })).toBeVisible();
    await player.getByRole('button', { name: 'Fechar' }).click();
    await expect(player).toBeHidden();
    const reads = await requestsTo(request, `${BOX}/${left.id}/read`);
    expect(reads).toHaveLength(1);
  });

  test('a missing audio file closes the player and leaves the message unread', async ({ page, request }) => {
    await signInAgent(page, request);
    await page.goto('/voicemail');
    await announced(request);
    const left = await leave(request, { caller_number: '11955550001', seconds: 2 });
    await expect(row(page, left.id)).toBeVisible({ timeout: 15_000 });
    await control(request, '/fault', { path: `${BOX}/${left.id}/audio`, status: 404 });

    await row(page, left.id).getByRole('button', { name: 'Ouvir' }).click();
    await expect(page.getByRole('dialog', { name: 'Player de correio de voz' })).toBeHidden();
    await expect(row(page, left.id)).toHaveAttribute('data-unread', '');
    await expect(badge(page)).toContainText('2');
    expect(await requestsTo(request, `${BOX}/${left.id}/read`)).toHaveLength(0);
  });

  test('deleting asks "Excluir" or "Não" and removes the message on the server', async ({
    page,
    request,
  }) => {
    await signInAgent(page, request);
    await page.goto('/voicemail');
    await announced(request);
    const left = await leave(request, { caller_name: 'Caio Lima', caller_number: '1190', seconds: 2 });
    const target = row(page, left.id);
    await expect(target).toBeVisible({ timeout: 15_000 });
    await target.getByRole('button', { name: 'Excluir' }).click();
    await target.getByRole('button', { name: 'Não' }).click();
    await expect(target.getByRole('button', { name: 'Ouvir' })).toBeVisible();

    await target.getByRole('button', { name: 'Excluir' }).click();
    await expect(target.getByRole('button', { name: 'Não' })).toBeVisible();
    await target.getByRole('button', { name: 'Excluir', exact: true }).click();
    await expect(target).toBeHidden();
    await expect(badge(page)).toContainText('1');
    await page.reload();
    await expect(page.locator('[data-voicemail-count]')).toHaveText('2 mensagens');
    await expect(target).toBeHidden();
  });
});
