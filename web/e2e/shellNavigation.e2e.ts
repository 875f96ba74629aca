import { expect, test, type APIRequestContext, type Page } from '@playwright/test';

// Navigation, header, search and home page of the signed-in shell, against the stand-in server.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const PASSWORD = 'Quilmo@2024';
const ANA = 'ana.souza@demo.quilmo.test';
const AGENT_FEATURES = ['softphone', 'call_history', 'voicemail', 'chat', 'contacts', 'agent', 'settings'];

interface Seat {
  features: string[];
  tabOrder?: string[];
  width?: number;
}

/**
 * Signs in over REST and hands the page the stored session record, as a restart after a sign-in would
 * find it; the features are the ones the test needs, whatever the account has.
 */
async function signIn(page: Page, request: APIRequestContext, seat: Seat, email = ANA) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const record = {
    state: {
      tabOrder: seat.tabOrder ?? [],
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: null,
      userName: session.identity.display_name,
      userEmail: email,
      sipExtension: '1001',
      features: seat.features,
      tenantFeatures: ['reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.setViewportSize({ width: seat.width ?? 1280, height: 800 });
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
  await page.goto('/');
  await expect(page.getByTestId('session-shell')).toBeVisible();
}

const navKeys = (page: Page, selector = 'nav [data-nav-key]') =>
  page.locator(selector).evaluateAll((els) => els.map((e) => e.getAttribute('data-nav-key')));

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('each user sees only the entries of its features, in its own order', async ({ page, request }) => {
  await signIn(page, request, { features: AGENT_FEATURES });
  await expect(page.locator('nav [data-nav-key="settings"]')).toBeVisible();
  expect(await navKeys(page)).toEqual([
    'softphone',
    'voicemail',
    'chat',
    'chat_external',
    'contacts',
    'agent',
    'settings',
  ]);
  await expect(page.getByRole('heading', { name: 'Chamadas recentes' })).toBeVisible();
});

test('a user without the phone, with a chosen order', async ({ page, request }) => {
  await signIn(page, request, {
    features: ['call_history', 'chat', 'contacts', 'settings'],
    tabOrder: ['contacts', 'chat'],
  });
  await expect(page.locator('nav [data-nav-key="settings"]')).toBeVisible();
  expect(await navKeys(page)).toEqual(['contacts', 'chat', 'call_history', 'chat_external', 'settings']);
  await expect(page.getByRole('button', { name: 'Minimizar' })).toBeVisible();
  await expect(page.getByTitle(/Estado na fila/)).toHaveCount(0);
});

test('below 768 px the bottom bar holds four tabs and "Mais" the rest', async ({ page, request }) => {
  await signIn(page, request, { features: AGENT_FEATURES, width: 600 });
  await expect(page.locator('nav a[data-nav-key]').first()).toBeVisible();
  expect(await navKeys(page, 'nav a[data-nav-key]')).toEqual([
    'softphone',
    'voicemail',
    'chat',
    'chat_external',
  ]);
  await expect(page.getByRole('heading', { name: 'Chamadas', exact: true })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Minimizar' })).toHaveCount(0);

  await page.getByRole('button', { name: 'Mais', exact: true }).click();
  const sheet = page.getByRole('heading', { name: 'Mais' }).locator('xpath=../..');
  await expect(sheet.locator('button[data-nav-key]')).toHaveText(['Contatos', 'Agente', 'Configurações']);
  await sheet.getByRole('button', { name: 'Agente' }).click();
  await expect(page).toHaveURL(/\/agent$/);
  await expect(page.getByRole('heading', { name: 'Agente', exact: true })).toBeVisible();
});

test('a pause pushed by the server shows "Em pausa · motivo" with a ticking time', async ({
  page,
  request,
}) => {
  await signIn(page, request, { features: AGENT_FEATURES });
  // Wait until the hub connection is up, so the pushed event has someone to reach.
  await expect
    .poll(
      async () =>
        ((await (await request.get(`${DEVSERVER}/__control/state`)).json()).data?.hub?.connections ?? [])
          .length,
    )
    .toBeGreaterThan(0);
  const since = new Date(Date.now() - 65_000).toISOString();
  const emit = await request.post(`${DEVSERVER}/__control/emit`, {
    data: {
      event: 'agent.state.changed',
      data: { agent_number: '2001', state: 'paused', pause_reason: 'Almoço', state_since: since },
      to: ANA,
      force: true,
    },
  });
  expect((await emit.json()).data.delivered).toBeGreaterThan(0);

  const pill = page.getByTitle('Estado na fila — Pausar / Retomar / Entrar / Sair');
  await expect(pill).toContainText('Em pausa · Almoço');
  const time = pill.locator('[data-agent-time]');
  await expect(time).toHaveText(/^00:01:0\d$/);
  const first = await time.textContent();
  await expect(time).not.toHaveText(first ?? '');
  await expect(page.locator('nav [data-nav-key="agent"] [data-dot]')).toHaveAttribute('data-dot', 'amber');
});

test('the search offers to dial a number and lists the matching contacts', async ({ page, request }) => {
  await signIn(page, request, { features: AGENT_FEATURES });
  const field = page.getByRole('combobox', { name: 'Buscar no Quilmo' });
  const contacts = (
    await (
      await request.get(`${DEVSERVER}/api/v1/portal/contacts`, {
        headers: {
          authorization: `Bearer ${await page.evaluate(() => JSON.parse(localStorage.getItem('qev-uc-auth')!).state.accessToken)}`,
        },
      })
    ).json()
  ).data as { display_name: string; extension_number: string }[];

  await field.fill('12');
  await expect(page.getByText('Ligar para 12')).toBeVisible();
  // The phone is not registered in this run.
  await expect(page.getByText('Telefonia desconectada')).toBeVisible();
  const twelve = contacts.filter((c) => c.extension_number.includes('12') || c.display_name.includes('12'));
  await expect(page.locator('[data-contact-id]')).toHaveCount(twelve.length);

  await field.fill('a');
  const byName = contacts.filter(
    (c) => c.display_name.toLowerCase().includes('a') || c.extension_number.includes('a'),
  );
  expect(byName.length).toBeGreaterThan(1);
  await expect(page.locator('[data-contact-id]')).toHaveCount(Math.min(8, byName.length));
  await expect(page.getByText('Ligar para')).toHaveCount(0);

  await field.press('Escape');
  await expect(page.locator('[data-contact-id]')).toHaveCount(0);
  await expect(field).toHaveValue('a');
  await field.press('Escape');
  await expect(field).toHaveValue('');
});

for (const width of [900, 1100]) {
  test(`the home page at ${width} px`, async ({ page, request }) => {
    await signIn(page, request, { features: AGENT_FEATURES, width });
    await expect(page.locator('[data-dialer-panel]')).toBeVisible();
    const calls = page.locator('[data-call-id]');
    await expect(calls).toHaveCount(3);
    const panel = page.locator('[data-contact-panel]');
    if (width === 1100) {
      await expect(panel).toContainText('Nenhuma chamada selecionada');
      await calls.first().click({ position: { x: 24, y: 12 } });
      await expect(panel).not.toContainText('Nenhuma chamada selecionada');
      await expect(panel.getByRole('button', { name: 'Fechar' })).toHaveCount(0);
    } else {
      await expect(panel).toHaveCount(0);
      await calls.first().click({ position: { x: 24, y: 12 } });
      await expect(panel).toBeVisible();
      await panel.getByRole('button', { name: 'Fechar' }).click();
      await expect(panel).toHaveCount(0);
    }
  });
}
