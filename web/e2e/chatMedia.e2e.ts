import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './chromium';
import {
  ANA,
  CARLOS,
  CHAT,
  DEVSERVER,
  PASSWORD,
  as,
  control,
  conversationId,
  requestsTo,
  shot,
  signInAgent,
} from './chatSupport';

// Attachments, voice notes and templates as the agent meets them: pictures that load when scrolled to,
// the viewer, saving a customer's file under a safe name, a voice note from Chromium's fake microphone,
// and a template sent outside the WhatsApp window.
test.use({
  launchOptions: {
    executablePath: CHROMIUM_PATH,
    args: [...CHROMIUM_ARGS, '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
  },
});

// A loaded machine builds and records slowly: room beyond the default 30 s.
test.describe.configure({ timeout: 60_000 });

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

// A 2 x 2 PNG, enough for the browser to draw.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFklEQVR42mP8z8Dwn4EIwDiqkL4KAcT9BP9tcZ1xAAAAAElFTkSuQmCC',
  'base64',
);

async function tokenOf(request: APIRequestContext, email: string): Promise<string> {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  return (await login.json()).data.token as string;
}

/** Carlos sends a file into his conversation with Ana; gives the attachment's id. */
async function carlosUploads(
  request: APIRequestContext,
  conversation: number,
  file: { name: string; mimeType: string; buffer: Buffer },
): Promise<number> {
  const token = await tokenOf(request, CARLOS);
  const res = await request.post(`${DEVSERVER}${CHAT}/conversations/${conversation}/upload`, {
    headers: { Authorization: `Bearer ${token}` },
    multipart: { file },
  });
  expect(res.ok(), await res.text()).toBe(true);
  return (await res.json()).data.attachments[0].id as number;
}

async function openWithCarlos(page: Page) {
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  await expect(view.locator('[data-msg-id]').first()).toBeVisible();
  return view;
}

function enableHostSeam(page: Page) {
  return page.addInitScript(() => {
    (window as unknown as { __QLM_E2E__: boolean }).__QLM_E2E__ = true;
  });
}

test('a picture far up loads only when scrolled into view, once, and its viewer closes on Escape', async ({
  page,
  request,
}) => {
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const attachment = await carlosUploads(request, withCarlos, {
    name: 'foto.png',
    mimeType: 'image/png',
    buffer: PNG,
  });
  await control(request, '/messaging/seed', {
    conversation_id: withCarlos,
    count: 30,
    text: 'Depois da foto',
  });
  const path = `${CHAT}/conversations/${withCarlos}/attachments/${attachment}`;
  await request.delete(`${DEVSERVER}/__control/requests`);

  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  // An exact match: "Depois da foto 3" beside a time such as 00:03 would contain the text too.
  const last = view
    .locator('[data-msg-id]')
    .filter({ has: page.getByText('Depois da foto 30', { exact: true }) });
  await expect(last).toBeVisible();
  expect(await requestsTo(request, path)).toHaveLength(0);

  // Far above what is seen the photo's row is not even drawn; scrolled to, it is, and only then loads.
  const scroller = view.getByTestId('message-scroller');
  await scroller.evaluate((el) => (el.scrollTop = 0));
  const picture = view.getByRole('img', { name: 'Foto' });
  await expect(picture).toBeVisible();
  await expect.poll(async () => (await requestsTo(request, path)).length).toBe(1);

  // Scrolled away the photo's row is no longer drawn; back at it, it is drawn anew without a new fetch.
  await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await expect(last).toBeInViewport();
  await expect(picture).toHaveCount(0);
  await scroller.evaluate((el) => (el.scrollTop = 0));
  await picture.scrollIntoViewIfNeeded();
  await picture.click();
  const viewer = page.getByRole('dialog', { name: 'Foto' });
  await expect(viewer).toBeVisible();
  await expect(viewer.getByRole('button', { name: 'Baixar' })).toBeVisible();
  await shot(page, 'attachment-lightbox');
  await page.keyboard.press('Escape');
  await expect(viewer).toBeHidden();
  // The keyboard opens it as well: the photo is a button of its own.
  const opener = picture.locator('xpath=ancestor::button[1]');
  await expect(opener).toHaveAttribute('title', 'Abrir');
  await opener.focus();
  await page.keyboard.press('Enter');
  await expect(viewer).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(viewer).toBeHidden();
  expect(await requestsTo(request, path)).toHaveLength(1);
});

test('"Salvar como…" of a hostile name asks the dialog for the cleaned name and downloads under it when the dialog fails', async ({
  page,
  request,
}) => {
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const bytes = Buffer.from('%PDF-1.4\n% nota fiscal\n');
  await carlosUploads(request, withCarlos, {
    name: '../../.config/autostart/nota<fiscal>.pdf',
    mimeType: 'application/pdf',
    buffer: bytes,
  });
  await enableHostSeam(page);
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  await page.evaluate(() =>
    (window as unknown as { __qlmHost: { refuse(n: string, t: string): void } }).__qlmHost.refuse(
      'plugin:dialog|save',
      'dialog unavailable',
    ),
  );
  const card = view.getByTitle('Salvar como…');
  await expect(card).toContainText('nota<fiscal>.pdf');
  const downloading = page.waitForEvent('download');
  await card.click();
  const download = await downloading;
  expect(download.suggestedFilename()).toBe('notafiscal.pdf');
  const saved = await download.path();
  const { readFile } = await import('node:fs/promises');
  expect(await readFile(saved)).toEqual(bytes);
  const calls = await page.evaluate(() =>
    (window as unknown as { __qlmHost: { calls(): { name: string; args: unknown }[] } }).__qlmHost.calls(),
  );
  expect(calls.filter((c) => c.name === 'plugin:dialog|save')).toEqual([
    { name: 'plugin:dialog|save', args: { defaultPath: 'notafiscal.pdf' } },
  ]);
  expect(calls.some((c) => c.name === 'plugin:fs|write_file')).toBe(false);
});

test('a voice note from the fake microphone previews, sends a webm file and plays in the bubble', async ({
  page,
  request,
}) => {
  await signInAgent(page, request);
  const view = await openWithCarlos(page);
  await view.getByRole('button', { name: 'Gravar áudio' }).click();
  const recorder = view.getByTestId('voice-recorder');
  await expect(recorder.getByText('Gravando… clique em ■ para ouvir antes de enviar')).toBeVisible();
  await expect(view.getByText('Áudio de até 10 minutos · a lixeira descarta sem enviar')).toBeVisible();
  await expect(recorder.getByTestId('voice-elapsed')).toHaveText('00:00:02', { timeout: 15_000 });
  await shot(page, 'voice-recorder');
  await recorder.getByRole('button', { name: 'Parar e ouvir' }).click();
  await expect(recorder.getByRole('button', { name: 'Ouvir' })).toBeEnabled();
  await recorder.getByRole('button', { name: 'Enviar áudio' }).click();
  await expect(recorder).toBeHidden();
  await expect(view.getByLabel('Mensagem')).toBeVisible();

  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const page1 = await as<
    { id: number; attachments?: { id: number; file_name: string; mime_type: string }[] }[]
  >(request, ANA, 'GET', `/conversations/${withCarlos}/messages`);
  const note = page1.body.data.find((m) => m.attachments?.length);
  expect(note).toBeTruthy();
  const file = note!.attachments![0];
  expect(file.file_name).toMatch(/^audio-\d{8}-\d{6}\.webm$/);
  expect(file.mime_type).toBe('audio/webm');
  const token = await tokenOf(request, ANA);
  const res = await request.get(`${DEVSERVER}${CHAT}/conversations/${withCarlos}/attachments/${file.id}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const body = await res.body();
  // A WebM file begins with the EBML magic number; two seconds of Opus are well over a kilobyte.
  expect(body.subarray(0, 4).toString('hex')).toBe('1a45dfa3');
  expect(body.length).toBeGreaterThan(1000);

  const bubble = view.locator(`[data-msg-id="${note!.id}"]`);
  const player = bubble.getByTestId('audio-player');
  await expect(player.getByRole('button', { name: 'Ouvir' })).toBeEnabled();
  await player.getByRole('button', { name: 'Ouvir' }).click();
  await expect(player.getByRole('button', { name: 'Pausar' })).toBeVisible();
});

test('an expired WhatsApp conversation sends a filled template and shows it', async ({ page, request }) => {
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat_external"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'João Carvalho' }).click();
  const view = page.getByRole('region', { name: 'João Carvalho' });
  const footer = view.getByTestId('template-footer');
  await expect(footer).toContainText('Fora da janela de 24 h — envie um modelo');
  await footer.getByRole('button', { name: 'Enviar modelo…' }).click();
  const select = footer.getByRole('combobox');
  await expect(select).toBeEnabled();
  await select.selectOption({ label: 'boas_vindas · pt_BR · Utilidade' });
  await footer.getByRole('button', { name: 'Enviar' }).click();
  await expect(footer.getByRole('alert')).toHaveText('Preencha o valor do cabeçalho.');
  await footer.getByLabel('Cabeçalho · valor de {{1}}').fill('VIP');
  await footer.getByLabel('Variável {{1}}').fill('João');
  await expect(footer.getByTestId('template-preview')).toHaveText(
    'Atendimento VIP\n\nOlá João, aqui é da {{2}}. Podemos continuar seu atendimento?\n\nResponda para continuar',
  );
  await footer.getByLabel('Variável {{2}}').fill('Atlântico');
  await shot(page, 'template-form');
  await footer.getByRole('button', { name: 'Enviar' }).click();
  const sent = view.locator('[data-msg-id]', { hasText: 'Modelo · boas_vindas' });
  await expect(sent).toContainText('Olá João, aqui é da Atlântico. Podemos continuar seu atendimento?');
  await expect(footer.getByRole('button', { name: 'Enviar modelo…' })).toBeVisible();
  const posted = (await requestsTo(request, `${CHAT}/outbound`)) as unknown as { body: unknown }[];
  expect(posted.at(-1)?.body).toEqual({
    channel_id: 1,
    template_id: 11,
    phone: '5521998877665',
    customer_name: 'João Carvalho',
    params: { header: { text: 'VIP' }, body: ['João', 'Atlântico'] },
  });
});
