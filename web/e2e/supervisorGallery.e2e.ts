import { expect, test } from '@playwright/test';

// The supervisor's gallery: every chart kind from fixed data, in both themes, with the page's one tooltip.
const SECTIONS = ['line', 'column', 'hbar', 'hbar-target', 'diverging', 'small'];

test.beforeEach(async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
});

for (const theme of ['light', 'dark'] as const) {
  test(`draws every chart kind in the ${theme} theme`, async ({ page }) => {
    await page.goto(`/dev/gallery?theme=${theme}`);
    await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
    await expect(page.getByRole('img', { name: 'Atendidas, Não atendidas' }).first()).toBeVisible();
    await expect(page.getByRole('img', { name: 'NPS' })).toBeVisible();
    await expect(page.getByRole('img', { name: /^Disponível 4, Chamando 1/ })).toBeVisible();
    for (const id of SECTIONS) {
      const section = page.getByTestId(`gallery-${id}`);
      await section.scrollIntoViewIfNeeded();
      await section.screenshot({ path: test.info().outputPath(`chart-${id}-${theme}.png`) });
    }
    await page.screenshot({ path: test.info().outputPath(`gallery-${theme}.png`), fullPage: true });
  });
}

test('hovering a chart shows the tooltip, flipped to the left near the right edge', async ({ page }) => {
  await page.goto('/dev/gallery');
  const columns = page.getByTestId('gallery-column').locator('[data-slot]');
  const last = await columns.last().locator('rect').first().boundingBox();
  expect(last).not.toBeNull();
  const x = last!.x + last!.width / 2;
  const y = last!.y + last!.height / 2;
  await page.mouse.move(x, y);
  const tip = page.getByRole('tooltip');
  await expect(tip).toBeVisible();
  await expect(tip).toContainText('Espera mais de 2min');
  await expect(tip).toContainText('Na faixa 14');
  const flipped = (await tip.boundingBox())!;
  expect(flipped.x + flipped.width).toBeLessThanOrEqual(x);
  await page.screenshot({ path: test.info().outputPath('tooltip-flipped.png') });

  // A bar in the left column has room: the box opens to the right of the pointer.
  const bar = (await page.getByTestId('gallery-hbar').locator('[data-row="0"] rect').first().boundingBox())!;
  await page.mouse.move(bar.x + 200, bar.y + bar.height / 2);
  await expect(tip).toContainText('Suporte técnico');
  await expect(tip).toContainText('Total 48');
  expect((await tip.boundingBox())!.x).toBeGreaterThan(bar.x + 200);

  await page.mouse.move(5, 5);
  await expect(tip).toHaveCount(0);
});
