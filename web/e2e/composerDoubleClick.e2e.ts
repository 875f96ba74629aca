import { expect, test } from '@playwright/test';
import { ANA, DEVSERVER, as, conversationId, shot, signInAgent } from './chatSupport';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './chromium';

// Agents double-click "Enviar". The microphone takes the button's place as soon as the field empties; the
// second press of the double click must not start a voice note.
test.describe.configure({ timeout: 60_000 });
test.use({
  launchOptions: {
    executablePath: CHROMIUM_PATH,
    args: [...CHROMIUM_ARGS, '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
  },
});

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('a double click on "Enviar" sends once and opens no microphone; a later single press records', async ({
  page,
  request,
}) => {
  await page.addInitScript(() => {
    const w = window as unknown as { __micOpens: number };
    w.__micOpens = 0;
    const media = navigator.mediaDevices;
    const open = media.getUserMedia.bind(media);
    media.getUserMedia = (constraints) => {
      w.__micOpens += 1;
      return open(constraints);
    };
  });
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  await expect(view.locator('[data-msg-id]').first()).toBeVisible();
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const sentCount = async () =>
    (
      await as<{ content: string }[]>(request, ANA, 'GET', `/conversations/${withCarlos}/messages`)
    ).body.data.filter((m) => m.content === 'Já estou vendo').length;

  await view.getByLabel('Mensagem').fill('Já estou vendo');
  const send = view.getByRole('button', { name: 'Enviar (Enter)' });
  const box = (await send.boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForTimeout(90);
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.up({ clickCount: 2 });

  await expect.poll(sentCount).toBe(1);
  const mic = view.getByRole('button', { name: 'Gravar áudio' });
  await expect(mic).toBeVisible();
  await page.waitForTimeout(1000);
  await expect(view.getByTestId('voice-recorder')).toHaveCount(0);
  expect(await page.evaluate(() => (window as unknown as { __micOpens: number }).__micOpens)).toBe(0);
  expect(await sentCount()).toBe(1);
  await shot(page, 'composer-after-double-click');

  // A deliberate press on the microphone, where the double click was, a second later.
  await page.mouse.click(x, y);
  const recorder = view.getByTestId('voice-recorder');
  await expect(recorder.getByText('Gravando… clique em ■ para ouvir antes de enviar')).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { __micOpens: number }).__micOpens)).toBe(1);
  await recorder.getByRole('button', { name: 'Cancelar gravação' }).click();
  await expect(recorder).toBeHidden();
});
