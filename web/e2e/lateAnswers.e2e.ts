import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { CHAT, DEVSERVER, shot, signInAgent } from './chatSupport';
import { signInSupervisor } from './supervisorSupport';

// Forms drawn before the server's answer: what the answer adds finds its own place, and no control the agent
// may already be aiming at moves after the form's first frame.
test.describe.configure({ timeout: 60_000 });

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

/** The next answer of `path` waits `ms` (and, with `body` or `status`, is that body or that failure). */
async function lateAnswer(
  request: APIRequestContext,
  path: string,
  ms: number,
  body?: unknown,
  status = 200,
) {
  const answer = body !== undefined ? { status, body } : status !== 200 ? { status } : {};
  const res = await request.post(`${DEVSERVER}/__control/fault`, {
    data: { path, method: 'GET', delay_ms: ms, ...answer },
  });
  expect(res.ok()).toBe(true);
}

interface Frame {
  /** The recorder's own test of whether the answer is still awaited. */
  waiting: boolean;
  boxes: Record<string, [number, number, number, number] | null>;
}

/**
 * From now on, once per frame while `root` is on the screen: the box of each control named in `controls`
 * (inside `root`: a CSS selector, or "text=" and a button's text), and whether the answer is still awaited:
 * while the drawn text holds `waiting.shows`, or until it holds one of `waiting.untilOneOf`.
 */
async function recordFrames(
  page: Page,
  root: string,
  controls: Record<string, string>,
  waiting: { shows: string } | { untilOneOf: string[] } | { untilResponse: string },
) {
  await page.evaluate(
    ({ root, controls, waiting }) => {
      const w = window as unknown as { __frames: Frame[]; __recording: boolean };
      w.__frames = [];
      w.__recording = true;
      const tick = () => {
        if (!w.__recording) return;
        const form = document.querySelector(root);
        if (form instanceof HTMLElement) {
          const boxes: Frame['boxes'] = {};
          // "*" stands for every button of `root`, each named by its place and text.
          const named: [string, string | Element][] =
            '*' in controls
              ? [...form.querySelectorAll('button')].map((b, i) => [`${i}:${b.textContent?.trim()}`, b])
              : Object.entries(controls);
          for (const [name, selector] of named) {
            // "text=..." names the button of that text; anything else is a CSS selector.
            const el =
              typeof selector !== 'string'
                ? selector
                : selector.startsWith('text=')
                  ? [...form.querySelectorAll('button')].find(
                      (b) => b.textContent?.trim() === selector.slice(5),
                    )
                  : form.querySelector(selector);
            const r = el?.getBoundingClientRect();
            boxes[name] = r
              ? [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)]
              : null;
          }
          // What is drawn: the text of what is hidden does not count.
          const text = form.innerText;
          const stillWaiting =
            'shows' in waiting
              ? text.includes(waiting.shows)
              : 'untilOneOf' in waiting
                ? !waiting.untilOneOf.some((t) => text.includes(t))
                : // An answer whose effect is not drawn, where the request's end is all there is to see.
                  !performance
                    .getEntriesByType('resource')
                    .some((e) => e.name.includes(waiting.untilResponse));
          w.__frames.push({ waiting: stillWaiting, boxes });
        }
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    },
    { root, controls, waiting },
  );
}

async function stopRecording(page: Page): Promise<Frame[]> {
  return page.evaluate(() => {
    const w = window as unknown as { __frames: Frame[]; __recording: boolean };
    w.__recording = false;
    return w.__frames;
  });
}

/** The frames drawn before and after the answer, and every box as it was in the first frame. */
async function expectSteady(page: Page): Promise<Frame[]> {
  // A few frames after the answer, then the verdict.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const frames = await stopRecording(page);
  expect(frames.length).toBeGreaterThan(2);
  // The run means something only when the form was drawn before the answer came, and kept being drawn after.
  expect(frames[0].waiting).toBe(true);
  expect(frames.some((f) => !f.waiting)).toBe(true);
  for (const [name, box] of Object.entries(frames[0].boxes)) expect(box, name).not.toBeNull();
  const moved = frames.filter((f) => JSON.stringify(f.boxes) !== JSON.stringify(frames[0].boxes));
  expect(
    moved.length,
    `first ${JSON.stringify(frames[0].boxes)}, then ${JSON.stringify(moved[0]?.boxes)}`,
  ).toBe(0);
  return frames;
}

async function openSocial(page: Page, name: string) {
  await page.locator('nav [data-nav-key="chat_external"]').click();
  await page.locator('[data-conversation-id]', { hasText: name }).click();
  await expect(page.getByRole('region', { name }).locator('[data-msg-id]').first()).toBeVisible();
}

const TRANSFER_FORM = '[role="group"][aria-label="Transferir atendimento"]';

// The stand-in offers the inbox for every customer channel; the second answer is one without it.
const WITHOUT_INBOX = {
  success: true,
  data: {
    queues: [
      { id: 2, name: 'Vendas', channel: 'whatsapp' },
      { id: 3, name: 'Financeiro', channel: 'whatsapp' },
    ],
    agents: [{ agent_number: '2003', name: 'Carlos Pereira', state: 'available' }],
  },
};

for (const { inbox, answer } of [
  { inbox: true, answer: undefined },
  { inbox: false, answer: WITHOUT_INBOX },
]) {
  test(`transfer form with late targets (${inbox ? 'the inbox chip joins' : 'no inbox'}): nothing moves, a click aimed at "Agente" picks "Agente"`, async ({
    page,
    request,
  }) => {
    await signInAgent(page, request);
    await openSocial(page, 'Mariana Gomes');
    await lateAnswer(request, `${CHAT}/queue/targets`, 700, answer);
    await recordFrames(
      page,
      TRANSFER_FORM,
      {
        fila: 'text=Fila',
        agente: 'text=Agente',
        note: 'input[aria-label="Observação para quem recebe"]',
        cancel: 'text=Cancelar',
        send: 'text=Transferir',
      },
      { shows: 'Carregando…' },
    );
    await page.getByRole('button', { name: 'Mais opções', exact: true }).click();
    await page
      .getByRole('menu', { name: 'Opções da conversa' })
      .getByRole('menuitem', { name: 'Transferir…' })
      .click();
    const form = page.locator(TRANSFER_FORM);
    await expect(form.getByTestId('transfer-targets').getByRole('button').first()).toBeVisible();
    await expect(form.getByRole('button', { name: 'HubSpot', exact: true })).toHaveCount(inbox ? 1 : 0);
    const frames = await expectSteady(page);
    await shot(page, `transfer-form-late-${inbox ? 'inbox' : 'no-inbox'}`);

    // Where "Agente" was first drawn is where it is: a real click there picks it.
    const [x, y, w, h] = frames[0].boxes.agente!;
    await page.mouse.click(x + w / 2, y + h / 2);
    await expect(form.getByRole('button', { name: 'Agente', exact: true })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
  });
}

const ONE_CHANNEL = 'Número: Atlântico Atendimento · +55 11 4000-1234';
for (const { name, answer, shows } of [
  { name: 'one number', answer: undefined, shows: ONE_CHANNEL },
  {
    name: 'two numbers',
    answer: {
      success: true,
      data: [
        { id: 1, name: 'Atlântico Atendimento', display_phone_number: '+55 11 4000-1234' },
        { id: 2, name: 'Atlântico Cobrança', display_phone_number: '+55 11 4000-5678' },
      ],
    },
    shows: 'select',
  },
  {
    name: 'no number',
    answer: { success: true, data: [] },
    shows: 'Nenhum número de WhatsApp ativo nesta empresa.',
  },
]) {
  test(`"Nova conversa por modelo" with late numbers (${name}): the phone and name fields stay where they were drawn`, async ({
    page,
    request,
  }) => {
    await signInAgent(page, request);
    await page.locator('nav [data-nav-key="chat_external"]').click();
    await lateAnswer(request, `${CHAT}/channels`, 700, answer);
    await recordFrames(
      page,
      '[data-testid="new-outbound"]',
      { phone: 'input[type="tel"]', name: 'input[placeholder="Como aparece na lista"]' },
      { untilOneOf: ['Número', 'Nenhum número'] },
    );
    await page.getByRole('button', { name: 'Nova conversa por modelo de WhatsApp' }).click();
    const panel = page.getByTestId('new-outbound');
    await expect(
      shows === 'select' ? panel.getByRole('combobox', { name: 'Número' }) : panel.getByText(shows),
    ).toBeVisible();
    await expectSteady(page);
    await shot(page, `outbound-late-${name.replace(/\W+/g, '-')}`);
  });
}

test('the card editor opened before a late answer (the WFM figures unavailable): no row or chip moves', async ({
  page,
  request,
}) => {
  const WFM_TODAY = '/api/v1/portal/supervisor/wfm/today';
  await lateAnswer(request, WFM_TODAY, 4000, undefined, 404);
  await signInSupervisor(page, request, '/supervisor/dashboard');
  await page.getByRole('tablist', { name: 'Dashboards' }).getByRole('tab', { name: 'Agentes' }).click();
  const table = page.getByRole('region', { name: 'Agentes', exact: true });
  await table.getByRole('button', { name: 'Configurar card' }).click();
  const editor = page.getByRole('dialog', { name: 'Configurar card' });
  await expect(editor.getByRole('checkbox', { name: 'Aderência hoje' })).toBeVisible();
  await recordFrames(
    page,
    '[role="dialog"][aria-label="Configurar card"]',
    { '*': '' },
    { untilResponse: WFM_TODAY },
  );
  await expect
    .poll(
      () =>
        page.evaluate(
          (path) => performance.getEntriesByType('resource').some((e) => e.name.includes(path)),
          WFM_TODAY,
        ),
      { timeout: 10_000 },
    )
    .toBe(true);
  await expectSteady(page);
  await page.screenshot({ path: test.info().outputPath('card-editor-late-wfm.png') });
});
