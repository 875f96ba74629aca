import { spawnSync } from 'node:child_process';
import { expect, test, type APIRequestContext, type Browser, type Page } from '@playwright/test';
import {
  ANA,
  BEATRIZ_LINE,
  DEVSERVER,
  PASSWORD,
  SIP_DOMAIN,
  SIP_WS_PORT,
  control,
  engineCall,
  engineState,
  launchWithTone,
  openEnginePhone,
  resetServer,
  uiPhoneState,
} from './phoneCalls';

// The knowledge assistant as an agent uses it: on its own page with the choice of bases, and in the agent
// page's live assist during a transcribed call, where a question carries the call's id.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;
const AGENT = ['softphone', 'call_history', 'contacts', 'agent', 'settings'];

async function signIn(page: Page, request: APIRequestContext, features: string[]) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA.email, password: PASSWORD, client_type: 'desktop' },
  });
  const session = (await login.json()).data;
  const record = {
    state: {
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: ANA.email,
      sipExtension: ANA.extension,
      sipUsername: ANA.extension,
      sipEncryptedPassword: 'wrapped-at-sign-in',
      sipServer: `ws://${SIP_DOMAIN}:${SIP_WS_PORT}`,
      sipDomain: SIP_DOMAIN,
      features,
      tenantFeatures: ['knowledge', 'wfm', 'reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.addInitScript((text) => {
    const w = window as unknown as { __QLM_E2E__: boolean };
    w.__QLM_E2E__ = true;
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
}

const asked = async (request: APIRequestContext) =>
  (await (await request.get(`${DEVSERVER}/__control/knowledge/asked`)).json()).data as {
    question: string;
    base_ids: number[];
    linked_id: string | null;
  }[];

test.beforeEach(async ({ request }) => resetServer(request));

test('the knowledge page: bases chosen and kept, questions, sources, limits and not found', async ({
  page,
  request,
  context,
}) => {
  test.setTimeout(90_000);
  await page.setViewportSize({ width: 1280, height: 860 });
  await signIn(page, request, AGENT);
  await page.goto('/knowledge');
  const kb = page.locator('[data-kb-variant="page"]');
  const chips = kb.getByRole('group', { name: 'Bases consultadas' });
  await expect(chips.getByRole('button')).toHaveCount(4, { timeout: 15_000 });
  await expect(chips.getByRole('button', { name: 'Todas' })).toHaveAttribute('aria-pressed', 'true');
  const notReady = chips.getByRole('button', { name: 'Novidades de janeiro' });
  await expect(notReady).toHaveAttribute('title', 'Novidades de janeiro: ainda sem conteúdo indexado');
  await expect(notReady).toHaveCSS('font-style', 'italic');

  await chips.getByRole('button', { name: 'Regras de atendimento' }).click();
  await expect(chips.getByRole('button', { name: 'Todas' })).toHaveAttribute('aria-pressed', 'false');
  await page.reload();
  await expect(chips.getByRole('button', { name: 'Regras de atendimento' })).toHaveAttribute(
    'aria-pressed',
    'false',
    { timeout: 15_000 },
  );
  await expect(chips.getByRole('button', { name: 'Produtos e entregas' })).toHaveAttribute(
    'aria-pressed',
    'true',
  );

  const box = kb.getByRole('textbox', { name: 'Pergunta à base de conhecimento' });
  await box.click();
  await box.pressSequentially('Qual o prazo');
  await box.press('Shift+Enter');
  await box.pressSequentially('de entrega?');
  await expect(box).toHaveValue('Qual o prazo\nde entrega?');
  expect(await asked(request)).toEqual([]);

  await control(request, '/fault', { path: '/api/v1/knowledge/ask', delay_ms: 1500 });
  await box.press('Enter');
  await expect(kb.getByText('Consultando a base…')).toBeVisible();
  await expect(box).toBeDisabled();
  await expect(kb.getByRole('button', { name: 'Limpar a conversa' })).toBeDisabled();
  const answer = kb.locator('[data-kb-answer="found"]');
  await expect(answer).toContainText('O prazo de entrega é de 3 a 7 dias úteis', { timeout: 15_000 });
  await expect(box).toBeFocused();
  await expect(answer).toContainText('Fontes:');
  await expect(answer).toContainText('Produtos e entregas › Política de entregas · p. 3–7');
  expect((await asked(request))[0]).toMatchObject({
    question: 'Qual o prazo\nde entrega?',
    base_ids: [3, 9],
    linked_id: null,
  });

  await context.route('https://ajuda.quilmo.test/**', (route) =>
    route.fulfill({ contentType: 'text/html', body: '<title>Entregas</title>' }),
  );
  const opened = context.waitForEvent('page');
  await answer.getByRole('button', { name: 'Prazos no site' }).click();
  const popup = await opened;
  await popup.waitForLoadState();
  expect(popup.url()).toBe('https://ajuda.quilmo.test/entregas');
  expect(await popup.evaluate(() => window.opener)).toBeNull();
  await popup.close();
  // A link of another scheme is only text: nothing to click, nothing opened.
  await expect(answer.getByText('Atalho da intranet')).toBeVisible();
  await expect(answer.getByRole('button', { name: 'Atalho da intranet' })).toHaveCount(0);
  await expect(answer.getByRole('button', { name: 'Página antiga de fretes' })).toHaveCount(0);

  await box.fill('x'.repeat(812));
  await expect(kb.getByText('812/1000')).toBeVisible();
  await box.fill('x'.repeat(998));
  await box.pressSequentially('abcd');
  await expect(box).toHaveValue(`${'x'.repeat(998)}ab`);
  await expect(kb.getByText('1000/1000')).toBeVisible();

  await box.fill('Qual a cor do céu?');
  await box.press('Enter');
  const missing = kb.locator('[data-kb-answer="not-found"]');
  await expect(missing).toContainText('Não encontrado nas bases');
  await expect(missing.getByRole('button', { name: 'Copiar a resposta' })).toBeEnabled();
  await page.screenshot({ path: test.info().outputPath('knowledge-page.png') });
});

let uiBrowser: Browser;
let otherBrowser: Browser;

test.describe('live assist during a call', () => {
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

  test('the tab shows the call, its transcript, the summary and the assistant, whose question carries the call', async ({
    request,
  }) => {
    const base = test.info().project.use.baseURL ?? 'http://127.0.0.1:4173';
    const context = await uiBrowser.newContext({ baseURL: base, viewport: { width: 1366, height: 900 } });
    await context.grantPermissions(['microphone'], { origin: base });
    const ui = await context.newPage();
    await signIn(ui, request, AGENT);
    await ui.goto('/agent');
    await ui.getByRole('tab', { name: 'Atendimento' }).click({ timeout: 20_000 });
    await expect(ui.locator('[data-live-assist="waiting"]')).toBeVisible();
    await expect(ui.locator('[data-live-assist-title]')).toHaveText('Sem atendimento em andamento');
    await expect.poll(() => uiPhoneState(ui), { timeout: 20_000 }).toMatchObject({ registered: true });

    const other = await openEnginePhone(otherBrowser, base, BEATRIZ_LINE);
    await engineCall(other, '1001');
    await ui
      .getByTestId('active-call-panel')
      .getByRole('button', { name: /Atender/ })
      .click();
    await expect.poll(() => engineState(other)).toBe('connected');
    await expect(ui.locator('[data-live-assist-status]')).toHaveText('Aguardando a transcrição…');

    const started = await control(request, '/transcript/start', {
      to: ANA.email,
      remote_number: BEATRIZ_LINE.username,
      interval_ms: 400,
      end: false,
    });
    const linkedId = (await started.json()).data.linked_id as string;
    const panel = ui.locator('[data-live-assist="session"]');
    await expect(panel).toBeVisible({ timeout: 15_000 });
    await expect(ui).toHaveURL(/\/agent$/);
    await expect(panel.locator('[data-live-assist-title]')).toHaveText('Beatriz Lima · 1003');
    await expect(panel).toContainText('Agente Ana Souza (2001)');
    await expect(panel.locator('[data-live-assist-status]')).toHaveText('Transcrevendo…');
    await expect(
      panel.getByText('Obrigado. Vou abrir um protocolo e confirmar a entrega para amanhã.'),
    ).toBeVisible({ timeout: 20_000 });
    await panel.getByRole('button', { name: 'Gerar resumo' }).click();
    await expect(panel.locator('[data-summary-text]')).toContainText('O cliente disse', { timeout: 15_000 });

    const box = panel.getByRole('textbox', { name: 'Pergunta à base de conhecimento' });
    await box.fill('Como informo o protocolo?');
    await box.press('Enter');
    await expect(panel.locator('[data-kb-answer="found"]')).toContainText('número do protocolo', {
      timeout: 15_000,
    });
    expect((await asked(request)).at(-1)).toMatchObject({
      question: 'Como informo o protocolo?',
      linked_id: linkedId,
    });
    await ui.screenshot({ path: test.info().outputPath('live-assist.png') });

    await ui.getByRole('button', { name: /^Desligar/ }).click();
    await control(request, '/transcript/end', { linked_id: linkedId, reason: 'hangup' });
    await expect(panel.locator('[data-live-assist-status]')).toContainText('Transcrição encerrada');
    await expect(panel.locator('[data-live-assist-title]')).toHaveText('Cliente 1003');
    await panel.getByRole('button', { name: 'Fechar este atendimento' }).click();
    await expect(ui.locator('[data-live-assist="waiting"]')).toBeVisible();
    await context.close();
    await other.context().close();
  });
});
