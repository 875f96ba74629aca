import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
// @ts-expect-error: the stand-in's test phone is plain JavaScript.
import { SipPhoneAgent } from '../../devserver/sipPhoneAgent.mjs';

// A transcribed call as a user without the agent workspace sees it: the drawer during the call, the
// summary with its checklist, and the dock after the hang-up. The call comes from a test line.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const SIP_WS_PORT = Number(process.env.QLM_SIP_WS_PORT ?? 28080);
const PASSWORD = 'Quilmo@2024';
const ANA = 'ana.souza@demo.quilmo.test';
const LINE = { extension: '1090', username: '1090', password: 'sip-1090-Qa1x' };

async function signIn(page: Page, request: APIRequestContext, features: string[]) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA, password: PASSWORD, client_type: 'desktop' },
  });
  const session = (await login.json()).data;
  const record = {
    state: {
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: ANA,
      // The shell asks the profile for the real wrapped password before it connects.
      sipExtension: '1001',
      sipUsername: '1001',
      sipEncryptedPassword: 'wrapped-at-sign-in',
      sipServer: `ws://127.0.0.1:${SIP_WS_PORT}`,
      sipDomain: '127.0.0.1',
      features,
      tenantFeatures: ['reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.setViewportSize({ width: 1280, height: 860 });
  // The test hooks: the phone's store tells when the softphone has registered.
  await page.addInitScript(() => ((window as unknown as { __QLM_E2E__: boolean }).__QLM_E2E__ = true));
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
  await page.goto('/');
  await expect(page.getByTestId('session-shell')).toBeVisible();
  // The scripted transcript goes out at once: its first events would be lost to a page not yet subscribed to them.
  await expect
    .poll(async () => {
      const state = (await (await request.get(`${DEVSERVER}/__control/state`)).json()).data;
      return state.hub.connections.some(
        (c: { user: string; subscriptions: unknown }) =>
          c.user === ANA && JSON.stringify(c.subscriptions).includes('transcript'),
      );
    })
    .toBe(true);
}

async function ringAndAnswer(page: Page) {
  const line = new SipPhoneAgent(LINE, SIP_WS_PORT, 'Linha de teste A');
  await line.open();
  await line.register();
  // The softphone registers on its own: the call goes out once it has.
  await expect
    .poll(
      () =>
        page.evaluate(
          () =>
            (
              window as unknown as { __qlmPhone?: { store: { getState(): { registered?: boolean } } } }
            ).__qlmPhone?.store.getState().registered === true,
        ),
      { timeout: 30_000 },
    )
    .toBe(true);
  // The SIP server may still know an earlier page's registration for a moment: a call that does not ring is
  // cancelled, so no stray call rings later, and placed again.
  let call = null;
  for (let i = 0; i < 6 && !call; i += 1) {
    const attempt = await line.call('1001');
    try {
      await expect(page.getByRole('button', { name: 'Atender' })).toBeVisible({ timeout: 5_000 });
      call = attempt;
    } catch {
      line.cancel(attempt);
    }
  }
  await page.getByRole('button', { name: 'Atender' }).click();
  await line.finalAnswer(call);
  return { line, call };
}

const script = async (request: APIRequestContext, extra: Record<string, unknown> = {}) =>
  (
    await (
      await request.post(`${DEVSERVER}/__control/transcript/start`, {
        data: { to: ANA, remote_number: '1090', interval_ms: 500, end: false, ...extra },
      })
    ).json()
  ).data.linked_id as string;

test.beforeEach(async ({ request, context }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
});

test('after a transcribed call the dock shows it; the summary is asked for, ticked, copied, refused by quota', async ({
  page,
  request,
}) => {
  test.setTimeout(90_000);
  await signIn(page, request, ['softphone', 'call_history', 'contacts', 'settings']);
  const id = await script(request, { interval_ms: 150, end: true });

  const dock = page.locator('[data-transcript-dock]');
  await expect(dock).toBeVisible({ timeout: 15_000 });
  await expect(dock.locator('[data-line]')).toHaveCount(4);
  await expect(dock.locator('[data-transcript-status]')).toContainText('Transcrição encerrada · 1090');
  await expect(
    dock.getByText('Obrigado. Vou abrir um protocolo e confirmar a entrega para amanhã.'),
  ).toBeVisible();

  await dock.getByRole('button', { name: 'Gerar resumo' }).click();
  await expect(dock.locator('[data-summary-text]')).toContainText('O cliente disse');
  const pending = dock.locator('[data-summary-item="pending"]').first();
  const pendingText = ((await pending.textContent()) ?? '').trim();
  await pending.click();
  await dock.getByRole('button', { name: 'Atualizar resumo' }).click();
  await expect(dock.locator(`[data-summary-item="done"]`, { hasText: pendingText })).toBeVisible();
  const sent = (
    await (
      await request.get(`${DEVSERVER}/__control/requests?path=/api/v1/tandu/realtime/${id}/summary`)
    ).json()
  ).data;
  expect(sent[sent.length - 1].body.manual_done).toEqual([pendingText]);

  await dock.getByRole('button', { name: 'Copiar o resumo' }).click();
  await expect(dock.getByRole('button', { name: 'Copiado' })).toBeVisible();
  const clip = await page.evaluate(() => navigator.clipboard.readText());
  expect(clip.split('\n')).toContain(`[x] ${pendingText}`);
  await page.screenshot({ path: test.info().outputPath('transcript-dock.png') });

  await request.post(`${DEVSERVER}/__control/fault`, {
    data: {
      path: `/api/v1/tandu/realtime/${id}/summary`,
      status: 429,
      body: { success: false, data: null, error: { code: 'TANDU_LIVE_QUOTA', message: 'quota' } },
    },
  });
  await dock.getByRole('button', { name: 'Atualizar resumo' }).click();
  await expect(dock.getByText('A cota de IA da empresa acabou neste ciclo.')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('transcript-quota.png') });

  await dock.getByRole('button', { name: 'Fechar a transcrição' }).click();
  await expect(dock).toBeHidden();
});

test('an agent is taken to the agent page when the transcript starts', async ({ page, request }) => {
  test.setTimeout(60_000);
  await signIn(page, request, ['softphone', 'call_history', 'contacts', 'agent', 'settings']);
  const { line } = await ringAndAnswer(page);
  await script(request);
  await expect(page).toHaveURL(/\/agent$/);
  line.close();
});
