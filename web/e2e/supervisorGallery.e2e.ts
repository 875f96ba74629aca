import { expect, test } from '@playwright/test';

// The supervisor's gallery: every chart kind from fixed data, in both themes, with the page's one tooltip.
const SECTIONS = ['line', 'column', 'hbar', 'hbar-target', 'diverging', 'small', 'hero'];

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

test('the hero layout sizes the number to the card', async ({ page }) => {
  await page.goto('/dev/gallery');
  const tme = page.getByTestId('hero-tme');
  await expect(tme.getByText('00:00:42')).toHaveCSS('font-size', '56px');
  await expect(tme.getByText('TME · Tempo médio de espera')).toHaveCSS('font-size', '13px');
  const waiting = page.getByTestId('hero-waiting').getByTestId('hero');
  await expect(waiting).toHaveAttribute('title', 'Alerta: Esperando agora maior ou igual a 5');
});

test('a rule from the editor colours the sample value, blinks and reads durations', async ({ page }) => {
  await page.goto('/dev/gallery');
  const rules = page.getByTestId('gallery-rules');
  const sample = page.getByTestId('sample-abandonedPct');
  await expect(sample).toContainText('85%');
  await expect(sample.locator('[data-alert]')).toHaveCount(0);

  await rules.getByRole('button', { name: 'Adicionar alerta' }).click();
  const first = rules.locator('[data-rule]').first();
  await first.getByLabel('Métrica').selectOption({ label: 'Taxa de abandono' });
  await expect(first.getByLabel('Condição')).toHaveValue('gt');
  await expect(first.getByLabel('Valor')).toHaveValue('80');
  const pill = sample.locator('[data-alert="red"]');
  await expect(pill).toBeVisible();
  await expect(pill).toHaveAttribute('title', 'Alerta: Taxa de abandono maior que 80%');
  await expect(pill).not.toHaveClass(/qlm-alert-blink/);
  await first.getByRole('checkbox', { name: 'Piscar' }).check();
  await expect(pill).toHaveClass(/qlm-alert-blink/);
  await rules.screenshot({ path: test.info().outputPath('rules-red-blink.png') });

  // A second rule starts on the first metric the card shows, a duration.
  await rules.getByRole('button', { name: 'Adicionar alerta' }).click();
  const second = rules.locator('[data-rule]').nth(1);
  const value = second.getByLabel('Valor');
  await expect(value).toHaveValue('00:01:00');
  await value.fill('1:30');
  await value.press('Enter');
  await expect(value).toHaveValue('00:01:30');
  // 59.6 s rounds to 60 s, under 00:01:30: no alert on the TMA sample.
  await expect(page.getByTestId('sample-tma').locator('[data-alert]')).toHaveCount(0);
  await value.fill('0:59');
  await value.press('Enter');
  await expect(page.getByTestId('sample-tma').locator('[data-alert="red"]')).toBeVisible();
});
