import { expect, test, type Locator, type Page } from '@playwright/test';
import { control, feedSubscribed, signInSupervisor } from './supervisorSupport';

// The dashboards by keyboard alone: every dialog, drawer and panel of the page is opened with Tab and Enter;
// the focus is inside it once it shows, Tab and Shift+Tab go round inside it, Escape closes it and the focus
// is back on what opened it. One dashboard holds a card of each kind that opens one.
const KEYBOARD_DASHBOARD = {
  version: 1,
  active: 'k1',
  dashboards: [
    {
      id: 'k1',
      name: 'Teclado',
      root: {
        kind: 'split',
        id: 's1',
        dir: 'row',
        sizes: [34, 33, 33],
        children: [
          {
            kind: 'leaf',
            id: 'n1',
            widget: { type: 'agents', format: 'cards', queues: [], title: 'Agentes' },
          },
          { kind: 'leaf', id: 'n2', widget: { type: 'chatSessions', format: 'table', title: 'Sessões' } },
          {
            kind: 'leaf',
            id: 'n3',
            widget: { type: 'surveys', format: 'table', surveyBy: 'latest', queues: [], title: 'Respostas' },
          },
        ],
      },
    },
  ],
};

test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
});

const isFocused = (target: Locator) => target.evaluate((el) => el === document.activeElement);

/** Presses Tab (Shift+Tab with `back`) until `target` has the focus; fails past `limit` presses. */
async function tabTo(page: Page, target: Locator, { back = false, limit = 160 } = {}) {
  await expect(target).toBeVisible();
  for (let i = 0; i < limit; i++) {
    if (await isFocused(target)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`no focus on ${target} after ${limit} presses of Tab`);
}

/** Where the focus is, in words, for a failure's message. */
const focusedText = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'the page body';
    return `<${el.tagName.toLowerCase()}> "${(el.getAttribute('aria-label') || el.textContent || '').trim().slice(0, 40)}"`;
  });

/**
 * The panel took the focus; `rounds` presses of Tab and as many of Shift+Tab (more than it has stops, so
 * both ends are passed) keep it inside; Escape closes it and gives the focus back to `opener`.
 */
async function holdsFocus(page: Page, panel: Locator, opener: Locator, name: string, trap = true) {
  await expect(panel).toBeVisible();
  await expect.poll(() => panel.evaluate((el) => el.contains(document.activeElement)), name).toBe(true);
  if (trap) {
    const stops = await panel.evaluate(
      (el) =>
        el.querySelectorAll('button:not([disabled]), input:not([disabled]), textarea, select, [tabindex="0"]')
          .length,
    );
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < stops + 2; i++) {
        await page.keyboard.press(key);
        const inside = await panel.evaluate((el) => el.contains(document.activeElement));
        expect(inside, `${name}: ${key} ×${i + 1} left the panel for ${await focusedText(page)}`).toBe(true);
      }
    }
  }
  await page.screenshot({ path: test.info().outputPath(`${name}.png`) });
  await page.keyboard.press('Escape');
  await expect(panel).toBeHidden();
  await expect.poll(() => isFocused(opener), `${name}: focus back on its opener`).toBe(true);
}

test('every dialog of the dashboards opens, holds the focus, closes and hands it back by keyboard alone', async ({
  page,
  request,
}) => {
  test.setTimeout(180_000);
  await control(request, '/agent-desk/action', { agent_number: '2001', action: 'login' });
  const session = await control(request, '/supervisor/chat-session', {
    queue_id: 7,
    queue_name: 'Atendimento WhatsApp',
    customer_name: 'Paula Reis',
    agent_number: '2001',
  });
  await control(request, '/supervisor/dashboards', { model: KEYBOARD_DASHBOARD });
  await signInSupervisor(page, request, '/supervisor/dashboard');
  await expect(page.getByRole('tablist', { name: 'Dashboards' })).toBeVisible({ timeout: 20_000 });
  await expect.poll(() => feedSubscribed(request), { timeout: 20_000 }).toBe(true);
  const run = (await control(request, '/supervisor/survey-runs', {
    channel: 'voice',
    queue_number: '8001',
    agent_number: '2001',
    customer: 'Marta Lima',
    answers: [{ kind: 'nps', value: 9, question: 'Recomendaria a empresa?' }],
  })) as { run_id: number };

  // The card editor, from the card's own tool; its "Formato" group answers the arrows.
  const agentsCard = page.getByRole('region', { name: 'Agentes' });
  const configure = agentsCard.getByRole('button', { name: 'Configurar card' });
  await tabTo(page, configure);
  await page.keyboard.press('Enter');
  const editor = page.getByRole('dialog', { name: 'Configurar card' });
  await expect(editor).toBeVisible();
  const formats = editor.getByRole('radiogroup', { name: 'Formato' });
  const cards = formats.getByRole('radio', { name: 'Cartões' });
  await expect(cards).toHaveAttribute('aria-checked', 'true');
  await tabTo(page, cards);
  await page.keyboard.press('ArrowRight');
  const next = formats.getByRole('radio', { name: 'Gráfico', exact: true });
  await expect(next).toHaveAttribute('aria-checked', 'true');
  expect(await isFocused(next)).toBe(true);
  await page.keyboard.press('ArrowLeft');
  await expect(cards).toHaveAttribute('aria-checked', 'true');
  await expect(agentsCard.locator('[data-agent="2001"]')).toBeVisible();
  await holdsFocus(page, editor, configure, 'card-editor');
  // "Salvar" closes it too, and the focus is back on the tool.
  await page.keyboard.press('Enter');
  await expect(editor).toBeVisible();
  await tabTo(page, editor.locator('footer').getByRole('button', { name: 'Salvar' }));
  await page.keyboard.press('Enter');
  await expect(editor).toBeHidden();
  expect(await isFocused(configure)).toBe(true);

  // The agent actions dialog, from the agent's card; its pause reasons and back again.
  const agent = agentsCard.locator('[data-agent="2001"]');
  await tabTo(page, agent);
  await page.keyboard.press('Enter');
  const actions = page.getByRole('dialog', { name: 'Ações do agente Ana Souza' });
  await expect(actions).toBeVisible();
  await tabTo(page, actions.getByRole('button', { name: 'Pausar' }), { limit: 12 });
  await page.keyboard.press('Enter');
  await expect(actions.getByText('Motivo da pausa')).toBeVisible();
  await holdsFocus(page, actions, agent, 'agent-actions');

  // The live transcript panel, opened from that dialog: the page stays usable beside it, so Tab may leave
  // it, but it takes the focus and gives it back.
  await page.keyboard.press('Enter');
  await expect(actions).toBeVisible();
  await tabTo(page, actions.getByRole('button', { name: 'Transcrição da próxima chamada' }), { limit: 12 });
  await page.keyboard.press('Enter');
  const watch = page.getByRole('dialog', { name: 'Transcrição ao vivo de Ana Souza' });
  await holdsFocus(page, watch, agent, 'live-transcript', false);

  // The chat session's two dialogs, from the buttons of its row.
  const row = page.locator(`tr[data-session="${session.id}"]`);
  for (const [button, title] of [
    ['Encerrar o atendimento', 'Encerrar atendimento'],
    ['Transferir para outra fila ou agente', 'Transferir atendimento'],
  ]) {
    const opener = row.getByRole('button', { name: button });
    await tabTo(page, opener);
    await page.keyboard.press('Enter');
    await holdsFocus(page, page.getByRole('dialog', { name: title }), opener, `chat-${button}`);
  }

  // The survey run's drawer, from its row of the latest answers.
  const answer = page.locator(`tr[data-run="${run.run_id}"]`).first();
  await expect(answer).toBeVisible({ timeout: 30_000 });
  await tabTo(page, answer);
  await page.keyboard.press('Enter');
  await holdsFocus(page, page.getByRole('dialog', { name: 'Marta Lima' }), answer, 'survey-run');
});
