import { expect, test, type Locator, type Page } from '@playwright/test';
import { ANA, DEVSERVER, as, control, conversationId, shot, signInAgent, CARLOS } from './chatSupport';

// A conversation of 10,000 messages, read as an agent reads it: the thread draws only the rows near what
// is seen, and still keeps its end pinned, its place when older pages come in front, its jumps and its
// keyboard order.
test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

const SEEDED = 10_000;

/** Signs in as the agent and opens the conversation with Carlos, its newest message in view. */
async function signInAndOpen(page: Page, request: Parameters<typeof signInAgent>[1]) {
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  const scroller = view.getByTestId('message-scroller');
  await expect(line(view, SEEDED)).toBeInViewport();
  return { view, scroller };
}

async function openLongThread(page: Page, request: Parameters<typeof signInAgent>[1]) {
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const seeded = await control<{ first_id: number; last_id: number }>(request, '/messaging/seed', {
    conversation_id: withCarlos,
    count: SEEDED,
    text: 'Linha',
  });
  const { view, scroller } = await signInAndOpen(page, request);
  return { withCarlos, seeded, view, scroller };
}

/** Seeds the conversation with Carlos and shows the agent the chat page, no conversation open yet. */
async function seedAndShowChat(page: Page, request: Parameters<typeof signInAgent>[1]) {
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  await control(request, '/messaging/seed', { conversation_id: withCarlos, count: SEEDED, text: 'Linha' });
  await signInAgent(page, request);
  await page.locator('nav [data-nav-key="chat"]').click();
}

/** The bubble of seeded message number `n` (exact text: "Linha 1" is also in "Linha 10"). */
const line = (view: Locator, n: number) =>
  view.locator('[data-msg-id]').filter({ has: view.page().getByText(`Linha ${n}`, { exact: true }) });

const distanceFromEnd = (scroller: Locator) =>
  scroller.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);

/** Whether the rows drawn fill what is seen of the thread, top to bottom. */
const filled = (scroller: Locator) =>
  scroller.evaluate((el) => {
    const box = el.getBoundingClientRect();
    const rows = [...el.querySelectorAll('[data-row-key]')].map((r) => r.getBoundingClientRect());
    const top = Math.max(box.top, Math.min(...rows.map((r) => r.top)));
    const bottom = Math.min(box.bottom, Math.max(...rows.map((r) => r.bottom)));
    return top <= box.top + 1 && bottom >= box.bottom - 1;
  });

test('the thread opens at its end with few rows drawn, and stays pinned there as messages arrive', async ({
  page,
  request,
}) => {
  const { withCarlos, view, scroller } = await openLongThread(page, request);
  expect(await distanceFromEnd(scroller)).toBeLessThan(48);
  const drawn = await view.locator('[data-msg-id]').count();
  expect(drawn).toBeGreaterThan(5);
  expect(drawn).toBeLessThan(50);
  await shot(page, 'long-thread-end');

  for (const content of ['Chegou agora', 'E mais uma']) {
    await as(request, CARLOS, 'POST', `/conversations/${withCarlos}/messages`, { content });
    await expect(view.locator('[data-msg-id]', { hasText: content })).toBeInViewport();
    await expect.poll(() => distanceFromEnd(scroller)).toBeLessThan(48);
  }
  await expect(page.getByRole('button', { name: /novas? mensage/ })).toHaveCount(0);
});

test('opening the thread paints first only the rows in sight, and draws those beyond its edges right after', async ({
  page,
  request,
}) => {
  await seedAndShowChat(page, request);
  // Each animation frame until the first one with rows: what that frame paints, row by row, against the
  // thread's visible box.
  const firstFrame = page.evaluate(
    () =>
      new Promise<{ rows: number; outside: number }>((resolve) => {
        const look = () => {
          const el = document.querySelector('[data-testid="message-scroller"]');
          const rows = el
            ? [...el.querySelectorAll('[data-row-key]')].map((r) => r.getBoundingClientRect())
            : [];
          if (!el || rows.length === 0) return void requestAnimationFrame(look);
          const box = el.getBoundingClientRect();
          resolve({
            rows: rows.length,
            outside: rows.filter((r) => r.bottom < box.top - 1 || r.top > box.bottom + 1).length,
          });
        };
        requestAnimationFrame(look);
      }),
  );
  await page.locator('[data-conversation-id]', { hasText: 'Carlos Pereira' }).click();
  const first = await firstFrame;
  expect(first.rows).toBeGreaterThan(5);
  expect(first.outside).toBe(0);

  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  const scroller = view.getByTestId('message-scroller');
  await expect(line(view, SEEDED)).toBeInViewport();
  // Then rows above what is seen are there for a short scroll or the keyboard.
  await expect
    .poll(() =>
      scroller.evaluate((el) => {
        const top = el.getBoundingClientRect().top;
        return [...el.querySelectorAll('[data-row-key]')].filter(
          (r) => r.getBoundingClientRect().bottom < top,
        ).length;
      }),
    )
    .toBeGreaterThan(5);
  expect(await distanceFromEnd(scroller)).toBeLessThan(48);
});

/**
 * Clicks the conversation `name` and answers, for the first frame that paints rows of its thread, how many it
 * paints, how far below the thread's top the first one starts, and how many rows were drawn and removed again
 * before that frame.
 */
async function firstFrameOfOpening(page: Page, name: string) {
  const first = page.evaluate(
    (n) =>
      new Promise<{ rows: number; gap: number; removed: number }>((resolve) => {
        const rowsOf = (nodes: NodeList) =>
          [...nodes].filter((node) => node instanceof HTMLElement && node.dataset.rowKey).length;
        let removed = 0;
        const watch = new MutationObserver((records) => {
          for (const r of records) removed += rowsOf(r.removedNodes);
        });
        watch.observe(document.body, { childList: true, subtree: true });
        const look = () => {
          const box = document.querySelector(`section[aria-label="${n}"] [data-testid="message-scroller"]`);
          const rows = box ? [...box.querySelectorAll('[data-row-key]')] : [];
          if (!box || rows.length === 0) return void requestAnimationFrame(look);
          watch.disconnect();
          const top = Math.min(...rows.map((r) => r.getBoundingClientRect().top));
          resolve({ rows: rows.length, gap: top - box.getBoundingClientRect().top, removed });
        };
        requestAnimationFrame(look);
      }),
    name,
  );
  await page.locator('[data-conversation-id]', { hasText: name }).click();
  return first;
}

test('opening the thread, the first time and on coming back, draws no row that goes again before it is painted', async ({
  page,
  request,
}) => {
  await seedAndShowChat(page, request);
  const view = page.getByRole('region', { name: 'Carlos Pereira' });
  for (const opening of ['first', 'again']) {
    const first = await firstFrameOfOpening(page, 'Carlos Pereira');
    expect(first.rows, opening).toBeGreaterThan(5);
    expect(first.gap, opening).toBeLessThanOrEqual(1);
    expect(first.removed, opening).toBe(0);
    await expect(line(view, SEEDED)).toBeInViewport();
    await page.locator('[data-conversation-id]', { hasText: 'Paulo Mendes' }).click();
    await expect(page.getByRole('region', { name: 'Paulo Mendes' })).toBeVisible();
  }
});

test('older pages come in front without moving what is read, and the drawn rows stay few', async ({
  page,
  request,
}) => {
  const { view, scroller } = await openLongThread(page, request);
  for (let round = 0; round < 4; round += 1) {
    // Just outside the near-top band, then into it: the page that loads must not move what is seen.
    await scroller.evaluate((el) => (el.scrollTop = 400));
    await expect.poll(() => filled(scroller)).toBe(true);
    const before = await scroller.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const first = [...el.querySelectorAll<HTMLElement>('[data-msg-id]')].find(
        (r) => r.getBoundingClientRect().top >= box.top,
      )!;
      return { id: first.dataset.msgId!, y: first.getBoundingClientRect().top, height: el.scrollHeight };
    });
    await scroller.evaluate((el) => (el.scrollTop -= 300));
    await expect
      .poll(() => scroller.evaluate((el) => el.scrollHeight), { timeout: 20_000 })
      .toBeGreaterThan(before.height + 1000);
    // Within a pixel: the rows' heights are fractions of one.
    await expect
      .poll(async () => {
        const y = await scroller.evaluate(
          (el, id) => el.querySelector(`[data-msg-id="${id}"]`)?.getBoundingClientRect().top ?? null,
          before.id,
        );
        return y === null ? null : Math.abs(y - (before.y + 300));
      })
      .toBeLessThan(1.5);
    expect(await filled(scroller)).toBe(true);
  }
  await shot(page, 'long-thread-after-older-pages');
  // 250 messages loaded, a few dozen drawn.
  expect(await view.locator('[data-msg-id]').count()).toBeLessThan(60);
  expect(await page.locator('*').count()).toBeLessThan(4000);
});

test('a pinned message far up is brought to the middle of the thread at once and highlighted', async ({
  page,
  request,
}) => {
  const withCarlos = await conversationId(request, ANA, 'Carlos Pereira');
  const seeded = await control<{ last_id: number }>(request, '/messaging/seed', {
    conversation_id: withCarlos,
    count: SEEDED,
    text: 'Linha',
  });
  // The 40th message from the end: in the first page, far above what is seen.
  await as(request, ANA, 'PUT', `/messages/${seeded.last_id - 39}/pin`);
  const { view, scroller } = await signInAndOpen(page, request);
  await expect(line(view, SEEDED - 39)).toHaveCount(0);

  await page
    .getByRole('region', { name: 'Mensagens fixadas' })
    .getByRole('button', { name: /Mensagem fixada/ })
    .click();
  const target = line(view, SEEDED - 39);
  await expect(target).toBeInViewport();
  const offCentre = await scroller.evaluate(
    (el, id) => {
      const box = el.getBoundingClientRect();
      const row = el.querySelector(`[data-msg-id="${id}"]`)!.getBoundingClientRect();
      return Math.abs(row.top + row.height / 2 - (box.top + box.height / 2));
    },
    String(seeded.last_id - 39),
  );
  expect(offCentre).toBeLessThan(30);
  await expect(target.locator('.ring-amber-400')).toHaveCount(1);
  expect(await filled(scroller)).toBe(true);
  await shot(page, 'long-thread-jump');
});

test('the keyboard walks the thread upwards through rows that were not drawn', async ({ page, request }) => {
  const { view, scroller } = await openLongThread(page, request);
  const last = line(view, SEEDED);
  await last.hover();
  await last.getByRole('button', { name: 'Mais ações' }).focus();
  // Each Shift+Tab goes to the "Mais ações" of the message before (reply and react are left out).
  for (let i = 1; i <= 40; i += 1) await page.keyboard.press('Shift+Tab');
  const focused = await page.evaluate(() => {
    const row = document.activeElement?.closest<HTMLElement>('[data-msg-id]');
    return { title: document.activeElement?.getAttribute('title'), text: row?.innerText ?? '' };
  });
  expect(focused.title).toBe('Mais ações');
  expect(focused.text).toContain(`Linha ${SEEDED - 40}`);
  await expect(line(view, SEEDED - 40)).toBeInViewport();

  // Page Up from there scrolls the thread (older pages may come in front meanwhile), what comes into sight
  // is drawn, and the focus stays where it was.
  const focusedTop = () =>
    page.evaluate(
      () => document.activeElement?.closest('[data-msg-id]')?.getBoundingClientRect().top ?? null,
    );
  const before = (await focusedTop())!;
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('PageUp');
  await expect.poll(async () => ((await focusedTop()) ?? -Infinity) - before).toBeGreaterThan(300);
  await expect.poll(() => filled(scroller)).toBe(true);
  expect(await page.evaluate(() => document.activeElement?.getAttribute('title'))).toBe('Mais ações');

  await page.keyboard.press('Enter');
  await expect(page.getByRole('menu', { name: 'Ações da mensagem' })).toBeVisible();
  await shot(page, 'long-thread-keyboard');
});
