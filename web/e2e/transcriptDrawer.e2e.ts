import { spawnSync } from 'node:child_process';
import { expect, test, type Browser, type Page } from '@playwright/test';
import {
  ANA,
  BEATRIZ_LINE,
  DEVSERVER,
  control,
  engineCall,
  engineState,
  launchWithTone,
  openAgentUi,
  openEnginePhone,
  resetServer,
  uiPhoneState,
} from './phoneCalls';

// The live transcript drawer over a real answered call, as a user without the agent workspace sees it:
// the caller is a second browser whose phone speaks WebRTC, so the call stays up while the lines arrive.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;
const FEATURES = ['softphone', 'call_history', 'contacts', 'settings'];

let uiBrowser: Browser;
let otherBrowser: Browser;

test.describe('transcript drawer during a call', () => {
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
  const panel = (page: Page) => page.getByTestId('active-call-panel');

  test('lines arrive live in the drawer, the summary is made and ticked, L hides and shows it', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base(), { features: FEATURES });
    await ui.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base() });
    // The call panel's keys are off until the user turns them on in the settings.
    await ui.evaluate(() =>
      localStorage.setItem(
        'qev-uc-shortcuts',
        JSON.stringify({ state: { enabled: true, bindings: {} }, version: 0 }),
      ),
    );
    await ui.reload();
    await expect.poll(() => uiPhoneState(ui), { timeout: 20_000 }).toMatchObject({ registered: true });

    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    await engineCall(other, '1001');
    await panel(ui)
      .getByRole('button', { name: /Atender/ })
      .click();
    await expect(panel(ui)).toContainText('Em chamada com Beatriz Lima');
    await expect.poll(() => engineState(other)).toBe('connected');

    const started = await control(request, '/transcript/start', {
      to: ANA.email,
      remote_number: BEATRIZ_LINE.username,
      interval_ms: 700,
      end: false,
    });
    const linkedId = (await started.json()).data.linked_id as string;

    const drawer = ui.locator('[data-transcript-drawer]');
    await expect(drawer).toBeVisible({ timeout: 15_000 });
    await expect(drawer.locator('[data-transcript-status]')).toContainText('Transcrevendo…');
    // A growing partial shows in italics before its final line replaces it.
    await expect(drawer.locator('[data-partial]').first()).toBeVisible({ timeout: 15_000 });
    await expect(drawer.locator('[data-partial]').first()).toHaveCSS('font-style', 'italic');
    await expect(drawer.getByText('Boa tarde, meu pedido ainda não chegou.')).toBeVisible();
    await expect(
      drawer.getByText('Obrigado. Vou abrir um protocolo e confirmar a entrega para amanhã.'),
    ).toBeVisible({ timeout: 20_000 });
    await expect(drawer.locator('[data-partial]')).toHaveCount(0);
    await expect(drawer.locator('[data-line]')).toHaveCount(4);
    expect((await uiPhoneState(ui)).callState).not.toBe('idle');

    await drawer.getByRole('button', { name: 'Gerar resumo' }).click();
    await expect(drawer.locator('[data-summary-text]')).toContainText('O cliente disse', { timeout: 15_000 });
    const pending = drawer.locator('[data-summary-item="pending"]').first();
    const pendingText = ((await pending.textContent()) ?? '').trim();
    await pending.click();
    await drawer.getByRole('button', { name: 'Atualizar resumo' }).click();
    await expect(drawer.locator('[data-summary-item="done"]', { hasText: pendingText })).toBeVisible();
    const sent = (
      await (
        await request.get(`${DEVSERVER}/__control/requests?path=/api/v1/tandu/realtime/${linkedId}/summary`)
      ).json()
    ).data;
    expect(sent[sent.length - 1].body.manual_done).toEqual([pendingText]);
    await ui.screenshot({ path: test.info().outputPath('transcript-drawer-live.png') });

    await ui.locator('body').click({ position: { x: 5, y: 5 } });
    await ui.keyboard.press('l');
    await expect(drawer).toBeHidden();
    await expect(panel(ui).locator('[data-control="transcript"]')).toHaveAttribute('title', /Mostrar/);
    await ui.keyboard.press('l');
    await expect(drawer).toBeVisible();

    await ui.getByRole('button', { name: /^Desligar/ }).click();
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
  });
});
