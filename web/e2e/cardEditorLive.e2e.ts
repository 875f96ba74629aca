import { expect, test } from '@playwright/test';
import { control, DEVSERVER } from './chatSupport';
import { startSampling, stopSampling } from './framesSampler';
import { signInSupervisor } from './supervisorSupport';

// The card editor opened before the scope's lists come in full: a scope reload brings the chat queues and
// more call queues while it is open. They show up, and nothing the editor drew first moves.
test.describe.configure({ timeout: 120_000 });

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('the card editor shows the queues a scope reload brings without moving what it drew', async ({
  page,
  request,
}) => {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: 'carlos.pereira@demo.quilmo.test', password: 'Quilmo@2024', client_type: 'desktop' },
  });
  const token = (await login.json()).data.token as string;
  const scope = (
    await (
      await request.get(`${DEVSERVER}/api/v1/portal/supervisor/scope`, {
        headers: { Authorization: `Bearer ${token}` },
      })
    ).json()
  ).data as { queues: { queue_number: string | number; queue_name: string }[] };
  expect(scope.queues.length).toBeGreaterThan(2);
  const later = scope.queues.slice(2);
  await control(request, '/supervisor/scope', {
    extra: { chat_queues: [], queues: scope.queues.slice(0, 2) },
  });

  await signInSupervisor(page, request, '/supervisor/dashboard');
  await page.getByRole('tablist', { name: 'Dashboards' }).getByRole('tab', { name: 'Agentes' }).click();
  const table = page.getByRole('region', { name: 'Agentes', exact: true });
  await table.getByRole('button', { name: 'Configurar card' }).click();
  const editor = page.getByRole('dialog', { name: 'Configurar card' });
  await expect(editor.getByRole('region', { name: 'Filas' })).toBeVisible();
  await expect(editor.getByRole('region', { name: 'Filas de chat' })).toHaveCount(0);

  const root = '[role="dialog"][aria-label="Configurar card"]';
  await startSampling(
    page,
    { frame: root, control: `${root} :is(button, input, [role="checkbox"], [role="radio"])` },
    'text',
  );
  // The next scope reload (every 30 s) brings the chat queues and the other call queues.
  await control(request, '/supervisor/scope', { extra: {} });
  const filas = editor.getByRole('region', { name: 'Filas', exact: true });
  await expect(
    filas.getByRole('button', { name: later[0].queue_name || String(later[0].queue_number) }),
  ).toBeVisible({
    timeout: 45_000,
  });
  await expect(editor.getByRole('region', { name: 'Filas de chat' })).toBeVisible();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const drift = await stopSampling(page);
  expect(drift.frames).toBeGreaterThan(10);
  expect(Object.entries(drift.moved).filter(([, d]) => d > 0.5)).toEqual([]);
  await page.screenshot({ path: '../test-artifacts/supervisor/card-editor-late-scope.png' });
});
