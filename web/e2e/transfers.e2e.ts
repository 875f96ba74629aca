import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, test, type Browser, type Page } from '@playwright/test';
import {
  ARTIFACTS,
  TEST_LINE_A,
  TEST_LINE_B,
  engineCall,
  launchWithTone,
  openAgentUi,
  resetServer,
  uiPhoneState,
} from './phoneCalls';
import { expectTones, lineState, openTestLine } from './transferLines';

// Transfers and the three-way conference through the SIP server, with three browsers whose fake
// microphones each play one tone: the agent's UI (A), the caller (B) and the destination (C), both test
// lines that behave as ordinary phones.

const haveKamailio = spawnSync('sh', ['-c', 'command -v kamailio']).status === 0;
const A_TONE = 440;
const B_TONE = 1000;
const C_TONE = 1650;
const C_NUMBER = TEST_LINE_B.username;

let aBrowser: Browser;
let bBrowser: Browser;
let cBrowser: Browser;

test.describe('transfers and conference in the agent UI', () => {
  test.skip(!haveKamailio, 'kamailio is not installed');
  test.describe.configure({ timeout: 240_000 });

  test.beforeAll(async () => {
    [aBrowser, bBrowser, cBrowser] = await Promise.all([
      launchWithTone(A_TONE),
      launchWithTone(B_TONE),
      launchWithTone(C_TONE),
    ]);
  });
  test.afterAll(async () => {
    for (const b of [aBrowser, bBrowser, cBrowser]) await b?.close();
  });
  test.beforeEach(async ({ request }) => resetServer(request));
  test.afterEach(async () => {
    for (const b of [aBrowser, bBrowser, cBrowser])
      for (const c of b.contexts()) await c.close().catch(() => undefined);
  });

  const base = () => test.info().project.use.baseURL ?? 'http://127.0.0.1:4173';
  const panel = (page: Page) => page.getByTestId('active-call-panel');
  const cards = (page: Page) => page.getByTestId('participants-area');

  /** A in a call with B (B called, A answered from the panel) and C ready to pick up. */
  async function callInProgress({ request }: { request: Parameters<typeof resetServer>[0] }) {
    const a = await openAgentUi(aBrowser, request, base());
    const b = await openTestLine(bBrowser, base(), TEST_LINE_A);
    const c = await openTestLine(cBrowser, base(), TEST_LINE_B, { pickUp: true });
    await engineCall(b, '1001');
    await panel(a)
      .getByRole('button', { name: /Atender/ })
      .click();
    await expect(panel(a)).toContainText('Em chamada com');
    await expect.poll(() => lineState(b)).toMatchObject({ callState: 'connected' });
    await expectTones(b, [A_TONE], [C_TONE], 'B hears A');
    return { a, b, c };
  }

  async function pick(a: Page, control: 'Transferir' | 'Adicionar', number: string, supervised = false) {
    await panel(a).getByRole('button', { name: control, exact: true }).click();
    const picker = a.getByTestId('transfer-picker');
    await expect(picker).toBeVisible();
    if (supervised) await picker.getByRole('radio', { name: 'Supervisionada' }).click();
    await picker.getByPlaceholder('Nome, ramal ou número').fill(number);
    await picker.getByPlaceholder('Nome, ramal ou número').press('Enter');
  }

  const idle = (page: Page) => expect.poll(() => uiPhoneState(page)).toMatchObject({ callState: 'idle' });
  const remoteAudioMuted = (page: Page) =>
    page.evaluate(() => (document.getElementById('remoteAudio') as HTMLAudioElement).muted);

  test('a direct transfer leaves B talking to C and A idle', async ({ request }) => {
    const { a, b, c } = await callInProgress({ request });
    await pick(a, 'Transferir', C_NUMBER);
    await idle(a);
    await expect(panel(a)).toBeHidden();
    await expect.poll(() => lineState(c)).toMatchObject({ callState: 'connected', remoteNumber: '1090' });
    await expect.poll(() => lineState(b)).toMatchObject({ callState: 'connected' });
    await expectTones(b, [C_TONE], [A_TONE], 'B hears C');
    await expectTones(c, [B_TONE], [A_TONE], 'C hears B');
  });

  test('a supervised transfer: cards, swap each way, cancel, then complete', async ({ request }) => {
    const { a, b, c } = await callInProgress({ request });
    await pick(a, 'Transferir', C_NUMBER, true);
    await expect(cards(a)).toContainText('Você está falando com');
    await expect(cards(a).getByText('Consulta')).toBeVisible();
    await expect(cards(a).getByText('Em espera')).toBeVisible();
    await expectTones(a, [C_TONE], [B_TONE], 'A talks to C while B waits');
    await a.screenshot({ path: join(ARTIFACTS, 'transfer-supervised.png') });

    await cards(a).getByRole('button', { name: 'Trocar de participante' }).click();
    await expect(cards(a).getByText('Ativa')).toBeVisible();
    await expectTones(a, [B_TONE], [C_TONE], 'after the swap A hears B');
    await cards(a).getByRole('button', { name: 'Trocar de participante' }).click();
    await expect(cards(a).getByText('Consulta')).toBeVisible();
    await expectTones(a, [C_TONE], [B_TONE], 'swapped back, A hears C');

    await cards(a)
      .getByRole('button', { name: /Cancelar transferência/ })
      .click();
    await expect(cards(a)).toBeHidden();
    await expect.poll(() => lineState(c)).toMatchObject({ callState: 'idle' });
    await expectTones(a, [B_TONE], [C_TONE], 'after cancelling A hears B again');
    await expectTones(b, [A_TONE], [C_TONE], 'and B hears A');

    await pick(a, 'Transferir', C_NUMBER, true);
    await expect(cards(a).getByText('Consulta')).toBeVisible();
    await cards(a)
      .getByRole('button', { name: /Concluir transferência/ })
      .click();
    await idle(a);
    await expect.poll(() => lineState(c)).toMatchObject({ callState: 'connected', remoteNumber: '1090' });
    await expectTones(b, [C_TONE], [A_TONE], 'B hears C after the transfer');
    await expectTones(c, [B_TONE], [A_TONE], 'C hears B after the transfer');
  });

  test('adding C merges by itself; everybody hears the others; mute, end the conference, hang up all', async ({
    request,
  }) => {
    const { a, b, c } = await callInProgress({ request });
    await pick(a, 'Adicionar', C_NUMBER);
    await expect(panel(a)).toContainText('Em conferência (3 participantes)', { timeout: 30_000 });
    await expect(cards(a)).toContainText('Participante 2');
    expect(await remoteAudioMuted(a)).toBe(true);
    await expectTones(b, [A_TONE, C_TONE], [B_TONE], 'B hears A and C');
    await expectTones(c, [A_TONE, B_TONE], [C_TONE], 'C hears A and B');
    await expectTones(a, [B_TONE, C_TONE], [A_TONE], 'A hears B and C');
    await a.screenshot({ path: join(ARTIFACTS, 'transfer-conference.png') });

    await panel(a).getByRole('button', { name: 'Mudo', exact: true }).click();
    await expectTones(b, [C_TONE], [A_TONE], 'muted: B hears only C');
    await expectTones(c, [B_TONE], [A_TONE], 'muted: C hears only B');
    await panel(a).getByRole('button', { name: 'Ativar', exact: true }).click();
    await expectTones(b, [A_TONE, C_TONE], [], 'unmuted: B hears A again');

    await cards(a).getByRole('button', { name: 'Encerrar conferência' }).click();
    await expect(cards(a)).toBeHidden();
    await expect.poll(() => lineState(c)).toMatchObject({ callState: 'idle' });
    await expect(panel(a)).toContainText('Em chamada com');
    expect(await remoteAudioMuted(a)).toBe(false);
    await expectTones(b, [A_TONE], [C_TONE], 'after the conference B hears A alone');
    await expectTones(a, [B_TONE], [C_TONE], 'and A hears B');

    await pick(a, 'Adicionar', C_NUMBER);
    await expect(panel(a)).toContainText('Em conferência (3 participantes)');
    await panel(a)
      .getByRole('button', { name: /Desligar todos/ })
      .click();
    await idle(a);
    await expect.poll(() => lineState(b)).toMatchObject({ callState: 'idle' });
    await expect.poll(() => lineState(c)).toMatchObject({ callState: 'idle' });
  });
});
