import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, test, type Browser, type Page } from '@playwright/test';
import {
  ARTIFACTS,
  BEATRIZ_LINE,
  TEST_LINE_A,
  TEST_LINE_B,
  control,
  engineCall,
  engineHangUp,
  engineState,
  hearsTone,
  launchWithTone,
  openAgentUi,
  openEnginePhone,
  receivedDtmf,
  recordDtmf,
  resetServer,
  uiPhoneState,
} from './phoneCalls';

// Incoming calls to the agent's UI through the SIP server: ringing, answering from the panel and from the
// call toast, audio both ways, the in-call keypad, and automatic answer asked by a dialler line.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;
const UI_TONE = 500;
const OTHER_TONE = 900;

let uiBrowser: Browser;
let otherBrowser: Browser;

test.describe('incoming calls in the agent UI', () => {
  test.skip(!haveKamailio, 'kamailio is not installed');
  test.describe.configure({ timeout: 120_000 });

  test.beforeAll(async () => {
    uiBrowser = await launchWithTone(UI_TONE);
    otherBrowser = await launchWithTone(OTHER_TONE);
  });
  test.afterAll(async () => {
    await uiBrowser?.close();
    await otherBrowser?.close();
  });
  test.beforeEach(async ({ request }) => resetServer(request));
  // Every phone of a test unregisters with its page: a second registration of the agent would ring too.
  test.afterEach(async () => {
    for (const b of [uiBrowser, otherBrowser])
      for (const c of b.contexts()) await c.close().catch(() => undefined);
  });

  const base = () => test.info().project.use.baseURL ?? 'http://127.0.0.1:4173';
  const panel = (page: Page) => page.getByTestId('active-call-panel');

  async function endCall(ui: Page, other: Page) {
    await ui.getByRole('button', { name: /^Desligar/ }).click();
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
    await expect.poll(() => engineState(other)).toBe('idle');
  }

  test('rings with the ringtone, answers, carries audio both ways and sends keypad tones in order', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    await engineCall(other, '1001');
    await expect(panel(ui)).toContainText('Chamada recebida de Beatriz Lima');
    await expect
      .poll(() => ui.evaluate(() => !(document.getElementById('ringtone') as HTMLAudioElement).paused))
      .toBe(true);
    await ui.screenshot({ path: join(ARTIFACTS, 'incoming-ringing.png') });

    await panel(ui)
      .getByRole('button', { name: /Atender/ })
      .click();
    await expect(panel(ui)).toContainText('Em chamada com Beatriz Lima');
    await expect.poll(() => engineState(other)).toBe('connected');
    expect(await ui.evaluate(() => (document.getElementById('ringtone') as HTMLAudioElement).paused)).toBe(
      true,
    );
    for (const [page, hz] of [
      [ui, OTHER_TONE],
      [other, UI_TONE],
    ] as const) {
      await expect
        .poll(
          async () => {
            const heard = await hearsTone(page, hz);
            return heard.packets > 0 && heard.aboveMedianDb > 25;
          },
          { timeout: 15_000 },
        )
        .toBe(true);
    }

    await recordDtmf(other);
    await panel(ui).getByRole('button', { name: 'Teclado' }).click();
    for (const key of ['1', '2', '#']) await ui.keyboard.press(key);
    await expect(ui.getByRole('dialog', { name: 'Teclado DTMF' })).toContainText('Enviado: 12#');
    await ui.screenshot({ path: join(ARTIFACTS, 'incoming-keypad.png') });
    await expect.poll(() => receivedDtmf(other), { timeout: 15_000 }).toEqual(['1', '2', '#']);
    await endCall(ui, other);
  });

  test('a window the user cannot see gets the call toast with the queue label, whose "Atender" answers', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    await ui.evaluate(() => {
      document.hasFocus = () => false;
      (window as unknown as { __qlmHost: { answer(n: string, v: unknown): void } }).__qlmHost.answer(
        'main_window_seen',
        false,
      );
    });
    const rung = await control(request, '/agent-ringing', {
      to: 'ana.souza@demo.quilmo.test',
      caller_id_num: '1003',
      queue_label: 'Suporte',
      force: true,
    });
    expect((await rung.json()).data.delivered).toBeGreaterThan(0);
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    const toastOpened = ui.context().waitForEvent('page');
    await engineCall(other, '1001');
    const toast = await toastOpened;
    await expect(toast.getByText('Chamada Recebida')).toBeVisible();
    await expect(toast.getByText('Suporte')).toBeVisible();
    await expect(panel(ui)).toContainText('Fila: Suporte');
    await toast.getByRole('button', { name: /Atender/ }).click();
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'connected' });
    await expect.poll(() => engineState(other)).toBe('connected');
    await endCall(ui, other);
  });

  test('a dialler line asking for it is answered by itself; the same ask from a user account only rings', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    // A microphone that takes a moment to open shows the answering step.
    await ui.evaluate(() => ((window as unknown as { __micDelayMs: number }).__micDelayMs = 1500));

    const lineA = await openEnginePhone(otherBrowser, base(), TEST_LINE_A);
    await engineCall(lineA, '1001', ['X-QEV-Auto-Answer: 1']);
    await expect(panel(ui)).toContainText('Atendendo automaticamente…');
    await expect(panel(ui)).toContainText('Atendida automaticamente');
    await ui.screenshot({ path: join(ARTIFACTS, 'incoming-auto-answered.png') });
    expect(await uiPhoneState(ui)).toMatchObject({ callState: 'connected', autoAnswered: true });
    await engineHangUp(lineA);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });

    const lineB = await openEnginePhone(otherBrowser, base(), TEST_LINE_B);
    await engineCall(lineB, '1001', ['Call-Info: <sip:127.0.0.1>;answer-after=0']);
    await expect(panel(ui)).toContainText('Atendida automaticamente');
    await engineHangUp(lineB);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });

    const colleague = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    await engineCall(colleague, '1001', [
      'X-QEV-Auto-Answer: 1',
      'Call-Info: <sip:127.0.0.1>;answer-after=0',
    ]);
    await expect(panel(ui).getByRole('button', { name: /Atender/ })).toBeVisible();
    await ui.waitForTimeout(2500);
    expect(await uiPhoneState(ui)).toMatchObject({ callState: 'ringing', autoAnswered: false });
    await panel(ui)
      .getByRole('button', { name: /Recusar/ })
      .click();
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
    await expect.poll(() => engineState(colleague)).toBe('idle');
  });
});
