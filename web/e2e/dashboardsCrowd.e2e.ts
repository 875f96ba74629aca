import { expect, test, type Locator } from '@playwright/test';
import { control, feedSubscribed, signInSupervisor } from './supervisorSupport';

// The "Agentes" dashboard over a crowd of 200 synthetic agents: the long lists draw only the rows near what is
// seen, and must still scroll through every agent, keep their columns' widths and follow the keyboard.
test.beforeEach(async ({ request }) => {
  await control(request, '/reset');
  // Frozen (no period): the lists only move when the test scrolls them.
  await control(request, '/supervisor/load', { agents: 200, queues: 4, period_ms: 0, seed: 7 });
});

test.afterEach(async ({ request }) => {
  await control(request, '/reset');
});

const headWidths = (card: Locator) =>
  card
    .locator('thead th')
    .evaluateAll((ths) => ths.map((th) => Math.round(th.getBoundingClientRect().width)));

/** Scrolls a card's list from top to bottom a screen at a time; the agents seen on the way. */
async function scrollThrough(card: Locator): Promise<Set<string>> {
  const body = card.locator('table').locator('xpath=ancestor::div[contains(@class,"overflow-auto")][1]');
  const head = await card.locator('thead').evaluate((el) => el.getBoundingClientRect().height);
  const seenNow = () =>
    body.evaluate((el, head) => {
      const box = el.getBoundingClientRect();
      return [...el.querySelectorAll('tr[data-agent]')]
        .filter((tr) => {
          const r = tr.getBoundingClientRect();
          return r.bottom > box.top + head && r.top < box.bottom;
        })
        .map((tr) => tr.getAttribute('data-agent') ?? '');
    }, head);
  const seen = new Set<string>();
  for (let step = 0; step < 200; step++) {
    // Wherever the list stands, what is seen is drawn (once the scroll has been taken in).
    await expect.poll(async () => (await seenNow()).length).toBeGreaterThan(0);
    (await seenNow()).forEach((a) => seen.add(a));
    const atEnd = await body.evaluate((el) => {
      const end = el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
      el.scrollTop += el.clientHeight - 80;
      return end;
    });
    if (atEnd) break;
  }
  return seen;
}

test('200-agent tables scroll through every agent with steady columns, and Tab follows the rows', async ({
  page,
  request,
}) => {
  await signInSupervisor(page, request, '/supervisor/dashboard');
  await page.getByRole('tab', { name: 'Agentes', exact: true }).click();
  // Every agent of the scope, as the state chart (drawn whole) counts them.
  await expect(page.getByTestId('agent-state-legend')).toBeVisible();
  const counts = await page.getByTestId('agent-state-legend').locator('[data-count]').allTextContents();
  const total = counts.reduce((sum, c) => sum + Number(c), 0);
  expect(total).toBeGreaterThanOrEqual(200);
  // The agents' live states come over the hub, whose socket opens on a worker of its own once the page is
  // drawn: the columns are read once the feed is subscribed and the table has taken its frames in.
  await expect.poll(() => feedSubscribed(request), { timeout: 20_000 }).toBe(true);

  for (const name of ['Agentes', 'Desempenho dos agentes']) {
    const card = page.getByRole('region', { name, exact: true });
    await expect(card.locator('tr[data-agent]').first()).toBeVisible();
    let before = '';
    await expect
      .poll(
        async () => {
          const now = (await headWidths(card)).join();
          const same = now === before;
          before = now;
          return same;
        },
        { intervals: [500], timeout: 10_000 },
      )
      .toBe(true);
    const widthsAtTop = await headWidths(card);
    expect((await scrollThrough(card)).size).toBe(total);
    await page.screenshot({ path: test.info().outputPath(`crowd-${name.split(' ')[0]}-end.png`) });
    const widthsAtEnd = await headWidths(card);
    expect(widthsAtEnd.length).toBe(widthsAtTop.length);
    widthsAtEnd.forEach((w, i) => expect(Math.abs(w - widthsAtTop[i]), name).toBeLessThanOrEqual(1));
    // Far fewer rows drawn than agents, or the window does nothing.
    expect(await card.locator('tr[data-agent]').count()).toBeLessThan(total / 2);
  }

  // Back at the top, Tab goes from name to name past the drawn rows, and the focused row is on screen.
  const card = page.getByRole('region', { name: 'Agentes', exact: true });
  await card
    .locator('tbody')
    .first()
    .evaluate((el) => {
      const box = el.closest('.overflow-auto');
      if (box) box.scrollTop = 0;
    });
  // The window follows the scroll a frame later: until then the rows drawn are still the bottom ones.
  await expect(card.locator('tr[data-agent]').first()).toHaveAttribute('aria-rowindex', '2');
  await card.locator('tr[data-agent]').first().getByRole('button').focus();
  const focused = page.locator('tr[data-agent]:focus-within');
  for (let i = 1; i <= 20; i++) {
    await page.keyboard.press('Tab');
    await expect(focused).toHaveAttribute('aria-rowindex', String(i + 2));
  }
  await expect(focused).toBeInViewport();
  // A held Tab: keys come faster than frames, and each still finds the next row drawn.
  for (let i = 1; i <= 40; i++) await page.keyboard.press('Tab');
  await expect(focused).toHaveAttribute('aria-rowindex', '62');
  await expect(focused).toBeInViewport();
});
