import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { DEVSERVER, control, signInSupervisor } from './supervisorSupport';

// The supervisor's dashboards page against the stand-in: the document, edit mode, presets, the card editor
// and presentation mode.
async function serverWrites(request: APIRequestContext) {
  const res = await request.get(`${DEVSERVER}/__control/supervisor`);
  return (await res.json()).data.dashboard_writes as {
    tabs: number | null;
    model?: { dashboards: { name: string }[] };
  }[];
}

async function openDashboards(page: Page, request: APIRequestContext) {
  await signInSupervisor(page, request, '/supervisor/dashboard');
  await expect(page.getByRole('tablist', { name: 'Dashboards' })).toBeVisible();
}

const tab = (page: Page, name: string) => page.getByRole('tab', { name, exact: true });

test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

test('a first visit writes the four default tabs to the server', async ({ page, request }) => {
  await openDashboards(page, request);
  for (const name of ['Visão geral', 'Wallboard', 'Filas', 'Agentes'])
    await expect(tab(page, name)).toBeVisible();
  await expect(tab(page, 'Visão geral')).toHaveAttribute('aria-selected', 'true');
  await expect.poll(async () => (await serverWrites(request)).at(-1)?.tabs ?? 0, { timeout: 15_000 }).toBe(4);
  await page.screenshot({ path: test.info().outputPath('default-tabs.png') });
});

test('edit mode splits and removes a card, and "Desfazer" brings it back', async ({ page, request }) => {
  await openDashboards(page, request);
  await tab(page, 'Filas').click();
  const cards = page.getByTestId('dashboard-card');
  await expect(cards).toHaveCount(4);
  await page.getByRole('button', { name: 'Editar layout' }).click();
  await cards.first().getByRole('button', { name: 'Dividir lado a lado' }).click();
  await expect(cards).toHaveCount(5);
  await expect(page.getByRole('region', { name: 'Card vazio' })).toBeVisible();
  await expect(page.getByText('Escolha o conteúdo')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('split-card.png') });
  await page
    .getByRole('region', { name: 'Chamadas na fila' })
    .getByRole('button', { name: 'Remover card' })
    .click();
  await expect(cards).toHaveCount(4);
  await expect(page.getByText('Card removido')).toBeVisible();
  await page.getByRole('button', { name: 'Desfazer' }).click();
  await expect(cards).toHaveCount(5);
  await expect(page.getByRole('region', { name: 'Chamadas na fila' })).toBeVisible();
  await page.getByRole('button', { name: 'Concluir' }).click();
  await expect(page.getByRole('button', { name: 'Editar layout' })).toBeVisible();
});

test('a 2×2 grid over six cards reports the two that did not fit, and undo restores them', async ({
  page,
  request,
}) => {
  await openDashboards(page, request);
  await tab(page, 'Filas').click();
  const cards = page.getByTestId('dashboard-card');
  await page.getByRole('button', { name: 'Editar layout' }).click();
  await cards.nth(0).getByRole('button', { name: 'Dividir lado a lado' }).click();
  await page
    .getByRole('region', { name: 'Card vazio' })
    .getByRole('button', { name: /Número em destaque/ })
    .click();
  await cards.nth(0).getByRole('button', { name: 'Dividir empilhado' }).click();
  await page
    .getByRole('region', { name: 'Card vazio' })
    .getByRole('button', { name: /Agentes/ })
    .click();
  await expect(cards).toHaveCount(6);
  await page.getByRole('button', { name: 'Modelos' }).click();
  await page.getByRole('button', { name: 'Grade 2×2' }).click();
  await expect(cards).toHaveCount(4);
  await expect(page.getByText('2 cards não couberam no modelo')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('grid-preset.png') });
  await page.getByRole('button', { name: 'Desfazer' }).click();
  await expect(cards).toHaveCount(6);
});

test('the card editor applies a change at once and "Cancelar" puts the card back', async ({
  page,
  request,
}) => {
  await openDashboards(page, request);
  await tab(page, 'Filas').click();
  const card = page.getByRole('region', { name: 'Nível de serviço' });
  await card.getByRole('button', { name: 'Configurar card' }).click();
  const editor = page.getByRole('dialog', { name: 'Configurar card' });
  await expect(editor).toBeVisible();
  await editor.getByRole('textbox', { name: 'Título' }).fill('Meta do dia');
  await expect(page.getByRole('region', { name: 'Meta do dia' })).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('card-editor.png') });
  await editor.getByRole('button', { name: 'Cancelar' }).click();
  await expect(editor).toBeHidden();
  await expect(page.getByText('Alterações do card descartadas')).toBeVisible();
  await expect(page.getByRole('region', { name: 'Nível de serviço' })).toBeVisible();
  await page.getByRole('button', { name: 'Desfazer' }).click();
  await expect(page.getByRole('region', { name: 'Meta do dia' })).toBeVisible();
});

test('presentation mode hides the shell and its bar, and Escape leaves it', async ({ page, request }) => {
  await page.clock.install();
  await openDashboards(page, request);
  await page.getByRole('button', { name: 'Tela cheia' }).click();
  const bar = page.getByTestId('presentation-bar');
  await expect(bar).toHaveAttribute('data-visible', 'true');
  await expect(page.getByRole('tablist', { name: 'Dashboards' })).toBeHidden();
  await page.clock.runFor(3_000);
  await expect(bar).toHaveAttribute('data-visible', 'false');
  await page.screenshot({ path: test.info().outputPath('presentation.png') });
  await page.mouse.move(400, 300);
  await page.mouse.move(420, 310);
  await expect(bar).toHaveAttribute('data-visible', 'true');
  await page.keyboard.press('Escape');
  await expect(bar).toBeHidden();
  await expect(page.getByRole('tablist', { name: 'Dashboards' })).toBeVisible();
});

test('a narrow window stacks the cards', async ({ page, request }) => {
  await openDashboards(page, request);
  await page.setViewportSize({ width: 700, height: 900 });
  await expect(page.getByTestId('stacked-cards')).toBeVisible();
  await expect(page.getByRole('separator')).toHaveCount(0);
  await page.screenshot({ path: test.info().outputPath('stacked.png') });
});

test('an edit whose last write is refused as the page is left is there on return and reaches the server', async ({
  page,
  request,
}) => {
  await page.clock.install();
  await openDashboards(page, request);
  await expect.poll(async () => (await serverWrites(request)).at(-1)?.tabs ?? 0, { timeout: 15_000 }).toBe(4);
  // Time stands still from here: the save's wait after an edit never runs out, so the only write of the edit
  // is the one made when the page goes.
  await page.clock.pauseAt(Date.now() + 5_000);
  await control(request, '/fault', {
    path: '/api/v1/portal/supervisor/dashboards',
    method: 'PUT',
    status: 503,
  });

  await tab(page, 'Filas').dblclick();
  const field = page.getByRole('textbox', { name: 'Nome do dashboard' });
  await field.fill('Filas da manhã');
  await field.press('Enter');
  await expect(tab(page, 'Filas da manhã')).toBeVisible();

  const nav = page.getByRole('navigation', { name: 'Navegação' });
  await nav.getByRole('link', { name: 'Configurações' }).click();
  await expect(page.getByRole('tablist', { name: 'Dashboards' })).toBeHidden();
  const refused = async () =>
    (
      (
        await (
          await request.get(`${DEVSERVER}/__control/requests?path=/api/v1/portal/supervisor/dashboards`)
        ).json()
      ).data as { method: string; status: number }[]
    ).filter((r) => r.method === 'PUT' && r.status === 503).length;
  await expect.poll(refused).toBe(1);
  const names = async () =>
    ((await serverWrites(request)).at(-1)?.model?.dashboards ?? []).map((d) => d.name);
  expect(await names()).not.toContain('Filas da manhã');

  await nav.getByRole('link', { name: 'Dashboard' }).click();
  await expect(tab(page, 'Filas da manhã')).toBeVisible();
  await expect
    .poll(names, { timeout: 15_000 })
    .toEqual(['Visão geral', 'Wallboard', 'Filas da manhã', 'Agentes']);
  await page.screenshot({ path: test.info().outputPath('refused-write-kept.png') });
});
