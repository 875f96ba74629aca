import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, test, type Browser, type Page } from '@playwright/test';
import {
  ARTIFACTS,
  BEATRIZ_LINE,
  control,
  DEVSERVER,
  launchWithTone,
  openAgentUi,
  openEnginePhone,
  resetServer,
  uiPhoneState,
} from './phoneCalls';

// The recent calls page over the stand-in's history, learned from real calls through the SIP server: rows
// under "Hoje" with kind and duration, the server search, a refused delete, the clear confirmation and a
// server without the history.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;
const HISTORY = '/api/v1/portal/call-history';

let uiBrowser: Browser;
let otherBrowser: Browser;

async function historyRequests(request: Parameters<typeof resetServer>[0]) {
  const res = await request.get(`${DEVSERVER}/__control/requests?path=${encodeURIComponent(HISTORY)}`);
  return (await res.json()).data as { method: string; query: Record<string, string> }[];
}

const rows = (page: Page) => page.locator('[data-call-id]');

test.describe('recent calls', () => {
  test.skip(!haveKamailio, 'kamailio is not installed');
  test.describe.configure({ timeout: 150_000 });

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

  test('a real call shows under "Hoje"; search asks the server; a refused delete comes back; clear asks', async ({
    request,
  }) => {
    // Wide enough for the list's own columns beside the dial pad and the contact panel.
    const ui = await openAgentUi(uiBrowser, request, base(), { width: 1600 });
    const other = await openEnginePhone(otherBrowser, base(), BEATRIZ_LINE);
    const list = ui.getByRole('region', { name: 'Chamadas recentes' });
    await expect(list.getByText('Duração').first()).toBeVisible();
    await expect(rows(ui)).toHaveCount(3);

    const input = ui.locator('[data-dialer-panel]').getByPlaceholder('Nome, ramal ou número');
    await input.fill('1003');
    await input.press('Enter');
    await expect
      .poll(() =>
        other.evaluate(
          () =>
            (
              window as unknown as { __qlmPhone: { store: { getState(): { callState: string } } } }
            ).__qlmPhone.store.getState().callState,
        ),
      )
      .toBe('ringing');
    await other.evaluate(() =>
      (window as unknown as { __phone: { answer(): Promise<void> } }).__phone.answer(),
    );
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'connected' });
    await ui.waitForTimeout(2200);
    await other.evaluate(() =>
      (window as unknown as { __phone: { hangup(): Promise<void> } }).__phone.hangup(),
    );
    await expect.poll(() => uiPhoneState(ui)).toMatchObject({ callState: 'idle' });

    const today = list.getByRole('group', { name: 'Hoje' });
    const made = today.locator('[data-call-id]').first();
    await expect(made).toContainText('Beatriz Lima', { timeout: 20_000 });
    await expect(made).toContainText('Realizada');
    await expect(made).toContainText(/00:00:0[1-9]/, { timeout: 20_000 });
    await ui.screenshot({ path: join(ARTIFACTS, 'recents-wide.png') });

    const before = (await historyRequests(request)).length;
    await list.getByPlaceholder('Buscar no histórico…').pressSequentially('beat', { delay: 50 });
    await expect
      .poll(async () => (await historyRequests(request)).slice(before).map((r) => r.query.q))
      .toContain('beat');
    expect((await historyRequests(request)).slice(before).filter((r) => r.query.q)).toHaveLength(1);
    await list.getByRole('button', { name: 'Limpar', exact: true }).click();

    const id = await made.getAttribute('data-call-id');
    await control(request, '/fault', { path: `${HISTORY}/${id}`, method: 'DELETE', status: 500 });
    await made.getByRole('button', { name: 'Excluir do histórico' }).click();
    await expect(ui.locator(`[data-call-id="${id}"]`)).toBeVisible({ timeout: 15_000 });

    await list.getByRole('button', { name: 'Mais opções' }).click();
    await ui.getByRole('menuitem', { name: /Limpar histórico…/ }).click();
    await expect(
      ui.getByText('Apagar todo o histórico deste ramal em todos os seus dispositivos?'),
    ).toBeVisible();
    await ui.getByRole('button', { name: 'Limpar', exact: true }).click();
    await expect(list.getByText('Sem histórico de chamadas')).toBeVisible({ timeout: 15_000 });
    expect((await historyRequests(request)).some((r) => r.method === 'DELETE')).toBe(true);
  });

  test('narrow rows, and a server without the history', async ({ request }) => {
    const ui = await openAgentUi(uiBrowser, request, base(), { width: 900 });
    await expect(rows(ui)).toHaveCount(3);
    await expect(
      ui.getByRole('region', { name: 'Chamadas recentes' }).getByText('Contato', { exact: true }),
    ).toHaveCount(0);
    await ui.screenshot({ path: join(ARTIFACTS, 'recents-narrow.png') });

    await control(request, '/call-history', { available: false, status: 404 });
    // Without the calls this device kept, the page has only the server's answer to show.
    await ui.evaluate(() => {
      for (const key of Object.keys(localStorage))
        if (key.startsWith('qlm:call-history:')) localStorage.removeItem(key);
    });
    await ui.reload();
    await expect(ui.getByText('Histórico indisponível')).toBeVisible({ timeout: 20_000 });
    await expect(
      ui.getByText('O servidor Tolm QEV precisa ser atualizado para o histórico de chamadas.'),
    ).toBeVisible();
  });
});
