import { expect, test } from '@playwright/test';
import { ANA, BEATRIZ, CARLOS, DEVSERVER, as, conversationId, shot, signInAgent } from './chatSupport';
import { startSampling, stopSampling } from './framesSampler';

// The forward dialog open while the conversations it lists keep getting messages: what it drew stays put,
// and a press lands on the conversation that was drawn under it.
test.describe.configure({ timeout: 90_000 });

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('the forward dialog keeps its rows and frame while messages arrive, and a press forwards to the drawn row', async ({
  page,
  request,
}) => {
  const source = 'Pode ser no fim do turno mesmo.';
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const withBeatriz = await conversationId(request, ANA, 'Beatriz Lima');
  const group = await conversationId(request, ANA, 'Equipe Atendimento');
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const bubble = page.locator('[data-msg-id]', { hasText: source }).first();
  await expect(bubble).toBeVisible();
  await bubble.click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Encaminhar…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Encaminhar mensagem' });
  const list = dialog.getByRole('listbox', { name: 'Destinos' });
  const beatrizRow = list.locator(`[data-target-key="c:${withBeatriz}"]`);
  await expect(beatrizRow).toBeVisible();
  const drawnAt = (await beatrizRow.boundingBox())!;

  await startSampling(
    page,
    { frame: '[role="dialog"]', row: '[role="option"][data-target-key]' },
    'data-target-key',
  );
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: CARLOS, password: 'Quilmo@2024', client_type: 'desktop' },
  });
  const contacts = (
    await (
      await request.get(`${DEVSERVER}/api/v1/portal/contacts`, {
        headers: { Authorization: `Bearer ${(await login.json()).data.token}` },
      })
    ).json()
  ).data as { id: number; display_name: string }[];
  const idOf = (name: string) => contacts.find((c) => c.display_name === name)!.id;
  // Three listed conversations get messages for three seconds, each moving to the top of the live list,
  // and a conversation that did not exist when the dialog opened becomes a target.
  const writers: [string, number][] = [
    [BEATRIZ, withBeatriz],
    [CARLOS, group],
    [CARLOS, withCarlos],
  ];
  const end = Date.now() + 3000;
  let round = 0;
  while (Date.now() < end) {
    for (const [who, id] of writers)
      await as(request, who, 'POST', `/conversations/${id}/messages`, { content: `Nova ${round} ${id}` });
    if (round === 1)
      await as(request, CARLOS, 'POST', '/conversations', {
        type: 'group',
        name: 'Plantão de sábado',
        participants: [idOf('Ana Souza'), idOf('Beatriz Lima')],
      });
    round += 1;
    await page.waitForTimeout(150);
  }
  await expect(list.getByRole('option', { name: /Plantão de sábado/ })).toBeVisible();
  const drift = await stopSampling(page);
  expect(drift.frames).toBeGreaterThan(10);
  expect(Object.keys(drift.moved).filter((k) => k.startsWith('row:')).length).toBeGreaterThan(3);
  expect(Object.entries(drift.moved).filter(([, d]) => d > 0.5)).toEqual([]);
  await shot(page, 'forward-dialog-live');

  // A real press where Beatriz's row was drawn before the messages came.
  await page.mouse.click(drawnAt.x + drawnAt.width / 2, drawnAt.y + drawnAt.height / 2);
  await expect(beatrizRow).toHaveAttribute('aria-selected', 'true');
  await dialog.getByRole('button', { name: 'Encaminhar', exact: true }).click();
  await expect(page.getByText('Mensagem encaminhada', { exact: true })).toBeVisible();

  const lastOf = async (id: number) =>
    (
      await as<{ content: string; forwarded?: boolean }[]>(
        request,
        ANA,
        'GET',
        `/conversations/${id}/messages`,
      )
    ).body.data[0]; // newest first
  expect(await lastOf(withBeatriz)).toMatchObject({ content: source, forwarded: true });
  for (const other of [group, withCarlos]) expect((await lastOf(other))?.forwarded ?? false).toBe(false);
});
