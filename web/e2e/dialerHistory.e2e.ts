import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, test, type Browser } from '@playwright/test';
import {
  ARTIFACTS,
  BEATRIZ_LINE,
  engineCall,
  engineHangUp,
  engineState,
  launchWithTone,
  openAgentUi,
  openEnginePhone,
  resetServer,
  uiPhoneState,
} from './phoneCalls';

// The dial pad and the call history through the SIP server: what may be dialled, a contact found by part of
// its name, the last number recalled, a link's number filling the input, and a missed call that raises the
// navigation badge as the stand-in learns it from the SIP server.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;

let uiBrowser: Browser;
let otherBrowser: Browser;

test.describe('dial pad and call history', () => {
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

  test('dials a contact by part of its name, recalls the last number, refuses a number with blanks', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    const dialer = ui.locator('[data-dialer-panel]');
    const input = dialer.getByPlaceholder('Nome, ramal ou número');
    const ligar = dialer.getByRole('button', { name: 'Ligar', exact: true });

    await input.fill('11 9999-0000');
    await expect(ligar).toBeDisabled();
    await input.press('Enter');
    expect((await uiPhoneState(ui)).callState).toBe('idle');

    await input.fill('beat');
    await expect(ui.getByRole('listbox', { name: 'Sugestões' })).toContainText('Ramal 1003');
    await ui.screenshot({ path: join(ARTIFACTS, 'dialer.png') });
    await input.press('Enter');
    await expect.poll(() => engineState(other)).toBe('ringing');
    await expect(ui.getByTestId('active-call-panel')).toContainText('Chamando 1003…');
    await engineHangUp(other);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
    await expect(input).toHaveValue('');

    await input.press('Enter');
    await expect(input).toHaveValue('1003');
    expect((await uiPhoneState(ui)).callState).toBe('idle');
  });

  test('a missed call raises the navigation badge at once; it clears only while the list is looked at', async ({
    request,
  }) => {
    const ui = await openAgentUi(uiBrowser, request, base());
    const calls = ui.locator('nav [data-nav-key="softphone"]');
    // The list is on screen in a focused window: the seeded missed call counts as seen.
    await expect(calls).toHaveText('Chamadas', { timeout: 15_000 });
    await ui.evaluate(() => {
      document.hasFocus = () => false;
    });
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    await engineCall(other, '1001');
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'ringing' });
    await engineHangUp(other);
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });
    await expect(calls).toContainText('1', { timeout: 15_000 });
    await ui.waitForTimeout(1000);
    await expect(calls).toContainText('1');

    await ui.evaluate(() => {
      document.hasFocus = () => true;
      window.dispatchEvent(new Event('focus'));
    });
    await expect(calls).toHaveText('Chamadas', { timeout: 15_000 });
  });
});
