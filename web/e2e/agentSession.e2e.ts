import { expect, test, type APIRequestContext, type Page, type WebSocketRoute } from '@playwright/test';

// The agent's queue session on the agent page, as the agent uses it, against the stand-in and the SIP server.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const SIP_WS_PORT = Number(process.env.QLM_SIP_WS_PORT ?? 28080);
const PASSWORD = 'Quilmo@2024';
const ANA = 'ana.souza@demo.quilmo.test';
const AGENT_FEATURES = ['softphone', 'call_history', 'voicemail', 'chat', 'contacts', 'agent', 'settings'];

interface PageWorld {
  __notes: Array<{ title: string; body: string }>;
}

/** Every socket to the SIP server goes through here, so a test can cut them and refuse new ones. */
class SipLine {
  sockets: WebSocketRoute[] = [];
  cut = false;

  async install(page: Page) {
    await page.routeWebSocket(new RegExp(`:${SIP_WS_PORT}(/|$)`), (ws) => {
      if (this.cut) {
        void ws.close();
        return;
      }
      ws.connectToServer();
      this.sockets.push(ws);
    });
  }

  async cutAll() {
    this.cut = true;
    await Promise.all(this.sockets.map((ws) => ws.close()));
    this.sockets = [];
  }
}

async function signIn(page: Page, request: APIRequestContext) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const record = {
    state: {
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: ANA,
      sipExtension: '1001',
      sipServer: `ws://127.0.0.1:${SIP_WS_PORT}`,
      features: AGENT_FEATURES,
      tenantFeatures: ['reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
    // Notifications shown are kept for the test to read.
    const world = window as unknown as PageWorld & { Notification: typeof Notification };
    const Real = world.Notification;
    world.__notes = [];
    class Recorded {
      static get permission() {
        return Real.permission;
      }
      static requestPermission() {
        return Real.requestPermission();
      }
      constructor(title: string, options?: NotificationOptions) {
        world.__notes.push({ title, body: options?.body ?? '' });
      }
    }
    world.Notification = Recorded as unknown as typeof Notification;
  }, JSON.stringify(record));
  await page.goto('/agent');
  await expect(page.getByTestId('session-shell')).toBeVisible();
}

const panel = (page: Page) => page.getByRole('region', { name: 'Status na fila' });
const title = (page: Page) => panel(page).locator('[data-agent-title]');
const line = (page: Page) => panel(page).locator('[data-agent-line]');
const deskAgent = async (request: APIRequestContext, number = '2001') => {
  const desk = (await (await request.get(`${DEVSERVER}/__control/agent-desk`)).json()).data;
  return desk.agents.find((a: { agent_number: string }) => a.agent_number === number);
};

test.beforeEach(async ({ request, context }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
  await context.grantPermissions(['notifications']);
});

test('the agent enters the queue, pauses with a reason, resumes and leaves', async ({ page, request }) => {
  await signIn(page, request);
  await expect(page.getByText('Número 2001')).toBeVisible();
  await expect(title(page)).toHaveText('Deslogado');
  const enter = page.getByRole('button', { name: 'Entrar na fila' });
  await expect(enter).toBeEnabled({ timeout: 15_000 });
  await enter.click();

  await expect(title(page)).toHaveText('Disponível');
  await expect(line(page)).toHaveText(/^desde \d{2}:\d{2}$/);
  const time = panel(page).locator('[data-agent-time]');
  await expect(time).toHaveText(/^00:00:0\d$/);
  const first = await time.textContent();
  await expect(time).not.toHaveText(first ?? '');
  await page.screenshot({ path: test.info().outputPath('agent-available.png') });

  await page.getByRole('button', { name: /Pausar/ }).click();
  const menu = page.getByRole('menu', { name: 'Motivo da pausa' });
  await expect(menu.getByRole('menuitem')).toHaveText(['Almoço', 'Café', 'Banheiro', 'Treinamento']);
  await page.screenshot({ path: test.info().outputPath('agent-pause-menu.png') });
  await menu.getByRole('menuitem', { name: 'Café' }).click();
  await expect(title(page)).toHaveText('Em pausa');
  await expect(line(page)).toHaveText(/^Café · desde \d{2}:\d{2}$/);
  expect(await deskAgent(request)).toMatchObject({ state: 'paused', pause_reason: 'Café' });
  await page.screenshot({ path: test.info().outputPath('agent-paused.png') });

  await page.getByRole('button', { name: 'Retomar' }).click();
  await expect(title(page)).toHaveText('Disponível');

  // The server stops knowing the reason the page offers: the agent reads the server's refusal.
  await request.post(`${DEVSERVER}/__control/agent-desk/config`, {
    data: { pause_reasons: [{ code: 'almoco', name: 'Almoço' }] },
  });
  await page.getByRole('button', { name: /Pausar/ }).click();
  await menu.getByRole('menuitem', { name: 'Banheiro' }).click();
  await expect(page.getByRole('alert')).toHaveText('Motivo de pausa desconhecido: banheiro');
  await expect(title(page)).toHaveText('Disponível');
  await page.screenshot({ path: test.info().outputPath('agent-pause-refused.png') });

  await page.getByRole('button', { name: 'Sair da fila' }).click();
  await expect(title(page)).toHaveText('Deslogado');
  expect((await deskAgent(request)).state).toBe('logged_out');
});

test('with the extension gone the agent waits for it, and is taken out of the queues 30 s later', async ({
  page,
  request,
}) => {
  test.setTimeout(120_000);
  const sip = new SipLine();
  await sip.install(page);
  await signIn(page, request);
  const enter = page.getByRole('button', { name: 'Entrar na fila' });
  await expect(enter).toBeEnabled({ timeout: 15_000 });
  await enter.click();
  await expect(title(page)).toHaveText('Disponível');

  await sip.cutAll();
  const cutAt = Date.now();
  // The own presence follows the phone: offline once the registration is lost.
  await expect(page.getByRole('region', { name: 'Agente' }).locator('[data-presence="offline"]')).toBeVisible(
    {
      timeout: 15_000,
    },
  );
  // Still in the queue while the 30 s run.
  await page.waitForTimeout(10_000);
  expect((await deskAgent(request)).state).toBe('available');

  await expect(title(page)).toHaveText('Deslogado', { timeout: 40_000 });
  expect(Date.now() - cutAt).toBeGreaterThan(25_000);
  expect((await deskAgent(request)).state).toBe('logged_out');
  await expect(enter).toBeDisabled();
  await expect(enter).toHaveAttribute('title', 'Aguardando ramal…');
  await expect(line(page)).toHaveText('Aguardando o ramal conectar');
  const notes = await page.evaluate(() => (window as unknown as PageWorld).__notes);
  expect(notes).toEqual([
    {
      title: 'Quilmo — Agente desconectado',
      body: 'Seu ramal SIP ficou offline e você foi removido da fila automaticamente.',
    },
  ]);
  await page.screenshot({ path: test.info().outputPath('agent-auto-logout.png') });
});

test('entering and leaving the queues that fail without a server message read in Portuguese', async ({
  page,
  request,
}) => {
  await signIn(page, request);
  const enter = page.getByRole('button', { name: 'Entrar na fila' });
  await expect(enter).toBeEnabled({ timeout: 15_000 });

  // No answer at all: the connection text.
  await page.route('**/api/v1/portal/agent/login', (route) => route.abort('connectionreset'));
  await enter.click();
  await expect(page.getByRole('alert')).toHaveText('Erro ao conectar com o servidor');
  await expect(title(page)).toHaveText('Deslogado');
  await page.screenshot({ path: test.info().outputPath('agent-enter-no-answer.png') });
  await page.unroute('**/api/v1/portal/agent/login');
  await enter.click();
  await expect(title(page)).toHaveText('Disponível');

  // An answer without the server's message: the action's own text, not the HTTP client's.
  await page.route('**/api/v1/portal/agent/logout', (route) =>
    route.fulfill({ status: 500, contentType: 'text/plain', body: 'upstream down' }),
  );
  await page.getByRole('button', { name: 'Sair da fila' }).click();
  await expect(page.getByRole('alert')).toHaveText('Erro inesperado');
  await expect(title(page)).toHaveText('Disponível');
  await page.screenshot({ path: test.info().outputPath('agent-leave-http-500.png') });
});

test("the header's chat count follows the sessions the agent takes and closes", async ({ page, request }) => {
  await signIn(page, request);
  const enter = page.getByRole('button', { name: 'Entrar na fila' });
  await expect(enter).toBeEnabled({ timeout: 15_000 });
  await enter.click();
  await expect(title(page)).toHaveText('Disponível');
  const count = page.locator('header').getByTitle('Conversas de chat abertas / capacidade');
  const state = (await (await request.get(`${DEVSERVER}/__control/messaging/state`)).json()).data;
  const mine = state.sessions.filter(
    (s: { status: string; agent_number?: string }) => s.status === 'assigned' && s.agent_number === '2001',
  ).length;
  await expect(count).toHaveText(`${mine}/6 chats`);

  const written = await (
    await request.post(`${DEVSERVER}/__control/messaging/customer`, {
      data: { phone: '5511977776666', name: 'Tiago Freitas', text: 'Olá', offer_to: '2001', timeout_s: 600 },
    })
  ).json();
  const card = page.getByRole('alertdialog', { name: 'Oferta de Tiago Freitas' });
  await card.getByRole('button', { name: 'Aceitar' }).click();
  await expect(count).toHaveText(`${mine + 1}/6 chats`);
  await page.screenshot({ path: test.info().outputPath('agent-header-chats.png') });

  // Closed as Ana from elsewhere: the count comes back with the server's word only.
  const closed = await request.post(`${DEVSERVER}/__control/messaging/as`, {
    data: {
      email: ANA,
      method: 'POST',
      path: `/api/v1/portal/chat/sessions/${written.data.session_id}/close`,
      body: { reason: 'resolved', note: '' },
    },
  });
  expect(closed.ok()).toBe(true);
  await expect(count).toHaveText(`${mine}/6 chats`);
});
