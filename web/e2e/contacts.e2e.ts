import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, test, type Browser } from '@playwright/test';
import {
  ARTIFACTS,
  BEATRIZ_LINE,
  control,
  engineHangUp,
  engineState,
  launchWithTone,
  openAgentUi,
  openEnginePhone,
  resetServer,
  uiPhoneState,
} from './phoneCalls';

// The directory with live presence through the stand-in and the SIP server: a search without accents, a
// presence change shown with its time, a card's call button placing a real call, the chat button.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;

let uiBrowser: Browser;
let otherBrowser: Browser;

test.describe('contacts and presence', () => {
  test.skip(!haveKamailio, 'kamailio is not installed');
  test.describe.configure({ timeout: 120_000 });

  test.beforeAll(async () => {
    uiBrowser = await launchWithTone(500);
    otherBrowser = await launchWithTone(900);
  });
  test.afterAll(async () => {
    await uiBrowser?.close();
    await otherBrowser?.close();
  });
  test.beforeEach(async ({ request }) => resetServer(request));
  test.afterEach(async () => {
    for (const b of [uiBrowser, otherBrowser])
      for (const c of b.contexts()) await c.close().catch(() => undefined);
  });
  const base = () => test.info().project.use.baseURL ?? 'http://127.0.0.1:4173';

  test('finds, calls from a card, shows a live presence change and opens the chat', async ({ request }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    await ui.locator('nav [data-nav-key="contacts"]').click();
    const page = ui.locator('[data-page="contacts"]');
    const beatriz = page.locator('[data-contact-id]', { hasText: 'Beatriz Lima' });
    await expect(beatriz).toBeVisible();

    const search = page.getByPlaceholder('Filtrar contatos…');
    await search.fill('recepcao');
    await expect(page.locator('[data-contact-id]')).toHaveCount(1);
    await expect(page.locator('[data-contact-id]')).toContainText('Recepção');
    await page.getByRole('button', { name: 'Limpar', exact: true }).click();
    await expect(beatriz).toBeVisible();

    await beatriz.getByRole('button', { name: 'Ligar para 1003' }).click();
    await expect.poll(() => engineState(other)).toBe('ringing');
    // The card's main button selects it; its call button stands beside it and leaves it unselected.
    await expect(beatriz.getByRole('button', { name: 'Beatriz Lima', exact: true })).toHaveAttribute(
      'aria-pressed',
      'false',
    );
    await expect(ui.locator('[data-contact-panel]')).toHaveCount(0);
    await engineHangUp(other);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });

    await beatriz.click();
    const panel = ui.locator('[data-contact-panel]');
    await expect(panel).toContainText('Beatriz Lima');
    await expect(panel.locator('[data-presence-text]')).toHaveText('Offline');
    await control(request, '/presence', { extension: '1003', state: 'inuse' });
    await expect(panel.locator('[data-presence-text]')).toHaveText(/^Ocupado desde \d\d:\d\d$/);
    await expect(beatriz).toContainText('Ocupado');
    await expect(panel.locator('[data-contact-calls] li').first()).toBeVisible({ timeout: 20_000 });
    await ui.screenshot({ path: join(ARTIFACTS, 'contacts-panel.png') });

    await panel.getByRole('button', { name: 'Fechar painel' }).click();
    await expect(panel).toHaveCount(0);
    await ui.screenshot({ path: join(ARTIFACTS, 'contacts.png') });

    await beatriz.getByRole('button', { name: 'Abrir chat' }).click();
    await expect(ui).toHaveURL(/\/chat\?open=\d+/);
  });
});
