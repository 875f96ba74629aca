import { expect, test, type APIRequestContext, type Page } from '@playwright/test';

// The settings page in a browser against the stand-in server: search, editors, account and sign-out.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const PASSWORD = 'Quilmo@2024';
const ANA = 'ana.souza@demo.quilmo.test';
const FEATURES = ['softphone', 'voicemail', 'chat', 'contacts', 'settings'];

async function signIn(page: Page, request: APIRequestContext, extra: Record<string, unknown> = {}) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const record = {
    state: {
      tabOrder: [],
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: ANA,
      sipExtension: '1001',
      features: FEATURES,
      tenantFeatures: ['reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
      ...extra,
    },
    version: 2,
  };
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
  await page.goto('/settings');
  await expect(page.getByTestId('session-shell')).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Configurações', exact: true })).toBeVisible();
}

const sections = (page: Page) =>
  page.getByRole('navigation', { name: 'Seções de configurações' }).getByRole('button');
const railKeys = (page: Page) =>
  page.locator('nav [data-nav-key]').evaluateAll((els) => els.map((e) => e.getAttribute('data-nav-key')));

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('the search folds accents and case, and an empty result keeps a section shown', async ({
  page,
  request,
}) => {
  await signIn(page, request);
  await expect(sections(page)).toHaveCount(8);
  const field = page.getByPlaceholder('Localizar em Configurações');
  await field.fill('AUDIO');
  await expect(sections(page)).toHaveText(['Áudio']);
  await expect(page.getByRole('heading', { level: 2 })).toHaveText('Áudio');
  await field.fill('sair');
  await expect(sections(page)).toHaveText(['Conta']);
  await expect(page.getByText('Servidor')).toBeVisible();
  await expect(page.getByText('127.0.0.1', { exact: true })).toBeVisible();
  await field.fill('xyz');
  await expect(page.getByText('Nada encontrado.')).toBeVisible();
  await expect(page.getByRole('heading', { level: 2 })).toHaveText('Geral');
  await page.getByTitle('Limpar').click();
  await expect(sections(page)).toHaveCount(8);
});

test('dragging a row reorders the rail at once and survives a reload', async ({ page, request }) => {
  await signIn(page, request);
  await sections(page).filter({ hasText: 'Navegação' }).click();
  expect(await railKeys(page)).toEqual([
    'softphone',
    'voicemail',
    'chat',
    'chat_external',
    'contacts',
    'settings',
  ]);

  const third = page.locator('[data-rail-key="chat"]');
  const first = page.locator('[data-rail-key="softphone"]');
  await third.hover();
  await page.mouse.down();
  await expect(third).toHaveClass(/opacity-40/);
  const box = (await first.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();

  await expect(page.locator('[data-rail-key]').first()).toHaveAttribute('data-rail-key', 'chat');
  await expect
    .poll(() => railKeys(page))
    .toEqual(['chat', 'softphone', 'voicemail', 'chat_external', 'contacts', 'settings']);
  await page.reload();
  await expect
    .poll(() => railKeys(page))
    .toEqual(['chat', 'softphone', 'voicemail', 'chat_external', 'contacts', 'settings']);

  await sections(page).filter({ hasText: 'Navegação' }).click();
  await page.getByRole('button', { name: 'Restaurar padrão' }).click();
  await expect
    .poll(() => railKeys(page))
    .toEqual(['softphone', 'voicemail', 'chat', 'chat_external', 'contacts', 'settings']);
  await expect(page.getByRole('button', { name: 'Restaurar padrão' })).toHaveCount(0);
});

test('theme, shortcut capture with its conflict, hub state and version', async ({ page, request }) => {
  await signIn(page, request, { updateChannel: 'beta' });

  await sections(page).filter({ hasText: 'Aparência' }).click();
  await page.getByRole('button', { name: 'Escuro' }).click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  await expect(page.getByRole('button', { name: 'Escuro' })).toHaveAttribute('aria-pressed', 'true');

  await sections(page).filter({ hasText: 'Atalhos' }).click();
  await page.getByRole('switch', { name: 'Habilitar atalhos de teclado' }).click();
  const hangup = page.locator('[data-shortcut="hangup"] button');
  await hangup.click();
  await expect(hangup).toHaveText('Pressione as teclas…');
  await page.keyboard.press('Control+K');
  await expect(page.getByRole('alert')).toHaveText('Ctrl+K já é usado por "Buscar no Quilmo".');
  // The key press stayed with the editor: the search palette did not take it.
  await expect(page.getByRole('combobox', { name: 'Buscar no Quilmo' })).not.toBeFocused();
  await page.keyboard.press('Control+Q');
  await expect(hangup).toHaveText('Ctrl+Q');
  await expect(page.getByRole('alert')).toHaveCount(0);
  await page.getByRole('button', { name: 'Restaurar padrão' }).click();
  await expect(hangup).toHaveText('Ctrl+D');

  await sections(page).filter({ hasText: 'Conexão' }).click();
  await expect(page.locator('[data-hub-status]')).toHaveText('Conectado');

  await sections(page).filter({ hasText: 'Sobre' }).click();
  await expect(page.getByText('Quilmo Desktop v3.43.2')).toBeVisible();
  await expect(page.getByText('Beta — recebe as versões de teste antes')).toBeVisible();
  await page.getByRole('button', { name: 'Verificar atualizações' }).click();
  await expect(page.getByTestId('update-status')).not.toBeEmpty();
});

test('"Sair da conta" ends the session on the server and lands on the sign-in page', async ({
  page,
  request,
}) => {
  await signIn(page, request);
  await sections(page).filter({ hasText: 'Conta' }).click();
  await expect(page.getByRole('main').getByText('Ana Souza')).toBeVisible();
  await request.delete(`${DEVSERVER}/__control/requests`);
  await page.getByRole('button', { name: 'Sair da conta' }).click();
  await expect(page).toHaveURL(/\/login$/);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('qev-uc-auth') ?? '{}').state);
  expect(stored.accessToken ?? null).toBeNull();
  await expect
    .poll(
      async () =>
        (
          (await (await request.get(`${DEVSERVER}/__control/requests?path=/api/v1/auth/logout`)).json())
            .data ?? []
        ).length,
    )
    .toBe(1);
});
