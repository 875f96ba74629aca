import { expect, test } from '@playwright/test';
import { control, signInSupervisor } from './supervisorSupport';

// The supervisor's scope as a supervisor meets it: the screens it grants in the navigation and the
// route's texts when the server refuses it or does not have it.
test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

test('the navigation offers exactly the screens the scope grants', async ({ page, request }) => {
  await signInSupervisor(page, request);
  await expect(page).toHaveURL(/\/supervisor\/dashboard$/);
  const nav = page.locator('nav');
  await expect(nav.locator('[data-nav-key="supervisor_dashboard"]')).toBeVisible();
  await expect(nav.locator('[data-nav-key="supervisor_history"]')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('scope-both-views.png') });

  await control(request, '/supervisor/scope', { extra: { views: ['history'] } });
  await page.reload();
  await expect(page.getByText('Dashboard não liberado para o seu usuário')).toBeVisible();
  await expect(nav.locator('[data-nav-key="supervisor_dashboard"]')).toHaveCount(0);
  await page.screenshot({ path: test.info().outputPath('scope-history-only.png') });
  await nav.locator('[data-nav-key="supervisor_history"]').click();
  await expect(page).toHaveURL(/\/supervisor\/history$/);
});

test('a disabled supervisor and a server without the Supervisor say so', async ({ page, request }) => {
  await control(request, '/supervisor/scope', { mode: 'disabled' });
  await signInSupervisor(page, request);
  await expect(page.getByText('Supervisor não liberado para o seu usuário')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('scope-disabled.png') });

  await control(request, '/supervisor/scope', { mode: 'missing' });
  await page.reload();
  await expect(page.getByText('O servidor ainda não tem o Supervisor')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('scope-missing.png') });

  await control(request, '/supervisor/scope', { mode: 'ok' });
  await page.reload();
  await expect(page).toHaveURL(/\/supervisor\/dashboard$/);
});
