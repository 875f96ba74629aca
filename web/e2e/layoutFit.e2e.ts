import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import {
  WIDGET_FORMAT_LABELS,
  WIDGET_TYPES,
  newWidget,
  type WidgetType,
} from '../src/supervisor/model/dashboardModel';
import { newLeaf, newSplit } from '../src/supervisor/model/layoutTree';
import { READY_DASHBOARDS } from '../src/supervisor/model/readyDashboards';
import { ROOT } from './phoneCalls';
import { TOUR_PAGES, go, openAs, setTheme, settled, type Role } from './tourSupport';
import { control, signInSupervisor } from './supervisorSupport';

// Every page the host tour opens, at the sizes people use (a 1366 x 768 laptop at 125 %, whose page is
// 1093 x 614; a 1024 x 700 laptop, a 1440 x 900 desk screen, a 1920 x 1080 wall-board) in both themes: a text
// that carries meaning (marked data-clip-check where it is drawn) must not be cut, a text cut with "…" keeps
// its whole text as a tooltip, no two texts nor a chart and a text of one dashboard card lie over each other,
// and nothing may lie outside the window unless it sits in a scroll area. Besides: every navigation entry is
// in sight or in a scroll area that shows its scroll bar, every open dialog lies inside the window, a card's
// table shows its header and a whole row, and no tile of a card is cut in half by the card's edge. One
// sign-in per role; the sizes and themes change under the open page.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const ARTIFACTS = join(ROOT, 'test-artifacts', 'layout');
const SIZES = [
  { width: 1093, height: 614 },
  { width: 1024, height: 700 },
  { width: 1440, height: 900 },
  { width: 1920, height: 1080 },
];
const THEMES = ['light', 'dark'] as const;

/** What a picture got wrong; computed in the page. */
interface Fault {
  kind: 'clipped' | 'outside' | 'overlap' | 'untitled' | 'unreachable' | 'dialog' | 'table' | 'tile';
  what: string;
}

/** Runs in the page: the marked texts that are cut, and the boxes outside the window but in no scroll area. */
function layoutFaults([wallBoard, cardChecks]: [boolean, boolean]): Fault[] {
  const faults: Fault[] = [];
  const describe = (el: Element) => {
    const text = (el.getAttribute('placeholder') || el.textContent || '').trim().replace(/\s+/g, ' ');
    const cls = typeof el.className === 'string' ? el.className.split(' ').slice(0, 3).join('.') : '';
    return `<${el.tagName.toLowerCase()}${cls ? `.${cls}` : ''}> "${text.slice(0, 60)}"`;
  };
  const shown = (el: Element) => {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return false;
    const cs = getComputedStyle(el);
    return cs.visibility !== 'hidden' && Number(cs.opacity) > 0;
  };
  const canvas = document.createElement('canvas').getContext('2d')!;

  for (const el of document.querySelectorAll<HTMLElement>('[data-clip-check]')) {
    if (!shown(el)) continue;
    if (el instanceof HTMLInputElement) {
      // A field's text (or, while empty, its placeholder) against the width it has for it.
      const cs = getComputedStyle(el);
      canvas.font = `${cs.fontStyle} ${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
      const room = el.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
      const need = canvas.measureText(el.value || el.placeholder).width;
      if (need > room + 0.5)
        faults.push({ kind: 'clipped', what: `${describe(el)} needs ${Math.ceil(need)} px, has ${room}` });
    } else if ([...el.childNodes].every((n) => n.nodeType === Node.TEXT_NODE)) {
      // Plain text, measured to the fraction: a name a fifth of a pixel too wide already ends in "…", which
      // the whole-pixel scrollWidth does not see.
      const cs = getComputedStyle(el);
      const range = document.createRange();
      range.selectNodeContents(el);
      const need = range.getBoundingClientRect().width;
      const box = el.getBoundingClientRect().width;
      const room =
        box -
        ['borderLeftWidth', 'borderRightWidth', 'paddingLeft', 'paddingRight'].reduce(
          (sum, k) => sum + parseFloat(cs[k as 'paddingLeft']),
          0,
        );
      if (need > room + 0.05) {
        faults.push({
          kind: 'clipped',
          what: `${describe(el)} needs ${need.toFixed(1)} px, has ${room.toFixed(1)}`,
        });
        continue;
      }
    } else if (el.scrollWidth > el.clientWidth) {
      faults.push({ kind: 'clipped', what: `${describe(el)} ${el.scrollWidth} > ${el.clientWidth} px` });
      continue;
    }
    // Cut by a box around it is cut too; on the wall-board (read from afar, no hand on a scroll bar) so is
    // a text reached only through a horizontal scroll bar.
    const r = el.getBoundingClientRect();
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      const overflow = getComputedStyle(a).overflowX;
      if (overflow === 'visible') continue;
      if (!wallBoard && (overflow === 'auto' || overflow === 'scroll')) break;
      const box = a.getBoundingClientRect();
      const inner = { left: box.left + a.clientLeft, right: box.left + a.clientLeft + a.clientWidth };
      if (r.left < inner.left - 0.5 || r.right > inner.right + 0.5) {
        faults.push({
          kind: 'clipped',
          what: `${describe(el)} lies past the edge of ${describe(a).split(' ')[0]}`,
        });
        break;
      }
    }
  }

  // A text cut with "…" for room keeps its whole text as a tooltip, on itself or on what holds it.
  for (const el of document.querySelectorAll<HTMLElement>('body *')) {
    if (
      !el.firstChild ||
      ![...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent?.trim())
    )
      continue;
    const cs = getComputedStyle(el);
    const cut =
      (cs.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth) ||
      (cs.webkitLineClamp !== 'none' && cs.webkitLineClamp !== '' && el.scrollHeight > el.clientHeight + 1);
    if (!cut || !shown(el)) continue;
    const whole = (el.textContent ?? '').trim().replace(/\s+/g, ' ');
    const titled = (a: Element | null): boolean =>
      !!a &&
      ((a.getAttribute('title') ?? '').replace(/\s+/g, ' ').includes(whole) || titled(a.parentElement));
    if (!titled(el)) faults.push({ kind: 'untitled', what: `${describe(el)} is cut with no tooltip` });
  }

  // Words of the call bar that give way to the name end in "…" and still leave a space before it.
  for (const title of document.querySelectorAll('[data-call-title]')) {
    const pieces = [...title.children];
    pieces.slice(0, -1).forEach((el, i) => {
      const gap = pieces[i + 1].getBoundingClientRect().left - el.getBoundingClientRect().right;
      if (el.scrollWidth > el.clientWidth && gap < 3 && !/^\s/.test(pieces[i + 1].textContent ?? ''))
        faults.push({ kind: 'clipped', what: `${describe(el)} runs into the name (${gap.toFixed(1)} px)` });
    });
  }

  const vw = document.documentElement.clientWidth;
  const vh = document.documentElement.clientHeight;
  for (const el of document.body.querySelectorAll('*')) {
    if (!shown(el)) continue;
    const r = el.getBoundingClientRect();
    let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
    if (left >= -0.5 && top >= -0.5 && right <= vw + 0.5 && bottom <= vh + 0.5) continue;
    // What the user can reach: a scroll area holds it, or a clipping box cuts it down to what is drawn.
    let scrollsX = false;
    let scrollsY = false;
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      const cs = getComputedStyle(a);
      const box = a.getBoundingClientRect();
      if (cs.overflowX === 'auto' || cs.overflowX === 'scroll') scrollsX = true;
      else if (cs.overflowX !== 'visible')
        [left, right] = [Math.max(left, box.left), Math.min(right, box.right)];
      if (cs.overflowY === 'auto' || cs.overflowY === 'scroll') scrollsY = true;
      else if (cs.overflowY !== 'visible')
        [top, bottom] = [Math.max(top, box.top), Math.min(bottom, box.bottom)];
      if (cs.position === 'fixed') break;
    }
    if (right <= left || bottom <= top) continue;
    const outX = !scrollsX && (left < -0.5 || right > vw + 0.5);
    const outY = !scrollsY && (top < -0.5 || bottom > vh + 0.5);
    if (outX || outY) {
      faults.push({
        kind: 'outside',
        what: `${describe(el)} at ${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)}`,
      });
    }
  }
  // Within one dashboard card, no two texts and no chart and text lie over each other. A text counts where it
  // is drawn: cut down by the boxes that clip it, and not at all where a scroll area hides it.
  type Box = { left: number; top: number; right: number; bottom: number; what: string; owner: Element };
  const clipTo = (el: Element, card: Element, r: DOMRect) => {
    // A DOMRect's sides are getters of its prototype: a spread would copy none of them.
    const out = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    // A text's own box clips it too (a name cut with "…").
    for (let a: Element | null = el; a; a = a.parentElement) {
      const cs = getComputedStyle(a);
      const box = a.getBoundingClientRect();
      if (cs.overflowX !== 'visible')
        [out.left, out.right] = [Math.max(out.left, box.left), Math.min(out.right, box.right)];
      if (cs.overflowY !== 'visible')
        [out.top, out.bottom] = [Math.max(out.top, box.top), Math.min(out.bottom, box.bottom)];
      if (a === card) break;
    }
    return out.right - out.left > 1 && out.bottom - out.top > 1 ? out : null;
  };
  for (const card of document.querySelectorAll('[data-testid="dashboard-card"]')) {
    if (!shown(card)) continue;
    const title = card.getAttribute('aria-label') ?? '';
    const texts: Box[] = [];
    const walker = document.createTreeWalker(card, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const text = (n.textContent ?? '').trim();
      const el = n.parentElement;
      if (!text || !el || !shown(el) || el.closest('[aria-hidden="true"]')) continue;
      // The ranges of an SVG text answer no boxes: its element's box is the text's own.
      const range = document.createRange();
      range.selectNodeContents(n);
      const rects = el instanceof SVGElement ? [el.getBoundingClientRect()] : [...range.getClientRects()];
      // The glyphs, not the line's box: a big figure's box reaches past its line into the caption above, with
      // no ink there. Capitals and digits span about 0.72 of the font size around the box's middle.
      const band = 0.36 * parseFloat(getComputedStyle(el).fontSize);
      const edge = card.getBoundingClientRect();
      if (
        el instanceof SVGElement &&
        rects.some((r) => r.left < edge.left - 0.5 || r.right > edge.right + 0.5)
      )
        faults.push({
          kind: 'clipped',
          what: `in "${title}": chart text "${text.slice(0, 30)}" past the card's edge`,
        });
      for (const r of rects) {
        const mid = (r.top + r.bottom) / 2;
        const glyphs = new DOMRect(
          r.left,
          Math.max(r.top, mid - band),
          r.width,
          Math.min(r.height, 2 * band),
        );
        const box = clipTo(el, card, glyphs);
        if (box) texts.push({ ...box, what: `"${text.slice(0, 30)}"`, owner: el });
      }
    }
    const charts: Box[] = [];
    for (const svg of card.querySelectorAll('svg[role="img"]')) {
      const box = shown(svg) && clipTo(svg, card, svg.getBoundingClientRect());
      if (box) charts.push({ ...box, what: `chart "${svg.getAttribute('aria-label') ?? ''}"`, owner: svg });
    }
    const over = (a: Box, b: Box) =>
      Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 &&
      Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
    const seen = new Set<string>();
    const report = (a: Box, b: Box) => {
      const what = `in "${title}": ${a.what} over ${b.what}`;
      if (seen.has(what)) return;
      seen.add(what);
      faults.push({ kind: 'overlap', what });
    };
    texts.forEach((a, i) => {
      for (const b of texts.slice(i + 1)) if (a.owner !== b.owner && over(a, b)) report(a, b);
      for (const c of charts) if (!c.owner.contains(a.owner) && over(a, c)) report(c, a);
    });
  }

  // Every navigation entry is in sight, or in a scroll area whose scroll bar shows that there is more.
  const visibleIn = (el: Element) => {
    const r = el.getBoundingClientRect();
    let [top, bottom] = [r.top, r.bottom];
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      if (getComputedStyle(a).overflowY === 'visible') continue;
      const box = a.getBoundingClientRect();
      [top, bottom] = [
        Math.max(top, box.top + a.clientTop),
        Math.min(bottom, box.top + a.clientTop + a.clientHeight),
      ];
    }
    return { seen: Math.max(0, Math.min(bottom, vh) - Math.max(top, 0)), whole: r.height };
  };
  for (const link of document.querySelectorAll('nav [data-nav-key]')) {
    if (!shown(link)) continue;
    const { seen, whole } = visibleIn(link);
    if (seen >= whole - 1) continue;
    let cue = false;
    for (let a = link.parentElement; a && a !== document.body; a = a.parentElement) {
      const oy = getComputedStyle(a).overflowY;
      if (
        (oy === 'auto' || oy === 'scroll') &&
        a.scrollHeight > a.clientHeight &&
        a.offsetWidth > a.clientWidth
      )
        cue = true;
    }
    if (!cue) faults.push({ kind: 'unreachable', what: `${describe(link)} out of sight with no scroll bar` });
  }

  // An open dialog or popover lies inside the window, whole.
  for (const dialog of document.querySelectorAll('[role="dialog"], [role="menu"]')) {
    if (!shown(dialog)) continue;
    const r = dialog.getBoundingClientRect();
    if (r.left < -0.5 || r.top < -0.5 || r.right > vw + 0.5 || r.bottom > vh + 0.5)
      faults.push({
        kind: 'dialog',
        what: `${describe(dialog)} at ${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},${Math.round(r.bottom)}`,
      });
  }

  for (const card of cardChecks ? document.querySelectorAll('[data-testid="dashboard-card"]') : []) {
    if (!shown(card)) continue;
    const title = card.getAttribute('aria-label') ?? '';
    // A card's table shows its header and at least one whole row of figures.
    for (const table of card.querySelectorAll('table')) {
      if (!shown(table) || table.closest('[aria-hidden="true"]')) continue;
      const head = table.querySelector('thead');
      const row = [...table.querySelectorAll('tbody tr')].find((tr) => tr.getBoundingClientRect().height > 8);
      if (!row) continue;
      const headSeen = head ? visibleIn(head) : { seen: 1, whole: 1 };
      const rowSeen = visibleIn(row);
      if (headSeen.seen < headSeen.whole - 1 || rowSeen.seen < rowSeen.whole - 1)
        faults.push({
          kind: 'table',
          what: `in "${title}": header ${Math.round(headSeen.seen)} of ${Math.round(headSeen.whole)} px, first row ${Math.round(rowSeen.seen)} of ${Math.round(rowSeen.whole)} px in sight`,
        });
    }
    // No tile of the card is cut across by the card's edge before anything is scrolled.
    for (const tile of card.querySelectorAll('[data-kpi], [data-metric]')) {
      if (!shown(tile)) continue;
      const { seen, whole } = visibleIn(tile);
      if (seen > 1 && seen < whole - 1)
        faults.push({
          kind: 'tile',
          what: `in "${title}": ${describe(tile)} ${Math.round(seen)} of ${Math.round(whole)} px in sight`,
        });
    }
  }

  // The innermost box outside the window says where; its parents only repeat it.
  return faults.filter(
    (f, i) =>
      f.kind !== 'outside' ||
      !faults.slice(i + 1).some((g) => g.kind === 'outside' && f.what.includes(g.what.split(' at ')[0])),
  );
}

const slug = (path: string) =>
  path
    .split('?')[0]
    .slice(1)
    .replace(/[^a-z0-9]+/gi, '-') || 'home';

/**
 * Pictures the open page at every size and theme; answers the faults, each prefixed with where it was seen.
 * A fault is read again until the layout has settled (a resize reaches resize observers a frame later).
 */
async function pictureAll(page: Page, role: Role, path: string, wallBoard = true): Promise<string[]> {
  const faults: string[] = [];
  for (const size of SIZES) {
    await page.setViewportSize(size);
    for (const theme of THEMES) {
      await setTheme(page, theme);
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      let seen: Fault[] = [];
      await expect
        .poll(
          async () => {
            seen = await page.evaluate(layoutFaults, [wallBoard && size.width >= 1920, wallBoard] as [
              boolean,
              boolean,
            ]);
            return seen.length;
          },
          { timeout: 3_000 },
        )
        .toBe(0)
        .catch(() => undefined);
      const label = `${role} ${path} ${size.width}x${size.height} ${theme}`;
      faults.push(...seen.map((f) => `${label}: ${f.kind} ${f.what}`));
      const file = `${role}-${slug(path)}-${size.width}x${size.height}-${theme}.png`;
      // The picture shows the theme once its colours have finished their transitions.
      await expect
        .poll(() =>
          page.evaluate(
            () =>
              document.getAnimations().filter((a) => a instanceof CSSTransition && a.playState === 'running')
                .length,
          ),
        )
        .toBe(0)
        .catch(() => undefined);
      await page.screenshot({ path: join(ARTIFACTS, file) });
    }
  }
  return faults;
}

/** Sets the phone's state the call bar draws from (a start time as epoch milliseconds). */
const setPhone = (page: Page, state: Record<string, unknown>) =>
  page.evaluate((s) => {
    const phone = (window as unknown as { __qlmPhone: { store: { setState(s: object): void } } }).__qlmPhone;
    const start = s.callStartTime;
    phone.store.setState({ ...s, callStartTime: typeof start === 'number' ? new Date(start) : start });
  }, state);

/** The agent's screens that no route shows at rest: a call in the dock, an open customer conversation. */
async function agentStates(page: Page): Promise<string[]> {
  const faults: string[] = [];
  await go(page, '/');
  // The call bar draws from the phone's state alone; the longest name the seed has would not test it.
  await setPhone(page, {
    callState: 'connected',
    remoteName: 'Mariana Albuquerque Figueiredo',
    remoteNumber: '5511987654321',
    queueLabel: 'Vendas',
    direction: 'inbound',
    callStartTime: Date.now() - 125_000,
  });
  await expect(page.getByTestId('active-call-panel')).toBeVisible();
  faults.push(...(await pictureAll(page, 'agent', '/call')));
  // The transfer picker opens upwards from the call panel: on a low window it must not pass the top.
  await page
    .getByTestId('active-call-panel')
    .getByRole('button', { name: 'Transferir', exact: true })
    .click();
  await expect(page.getByTestId('transfer-picker')).toBeVisible();
  faults.push(...(await pictureAll(page, 'agent', '/call-transfer')));
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('transfer-picker')).toHaveCount(0);
  await setPhone(page, {
    callState: 'idle',
    remoteName: '',
    remoteNumber: '',
    queueLabel: '',
    callStartTime: null,
  });
  await expect(page.getByTestId('active-call-panel')).toHaveCount(0);

  await go(page, '/social');
  await page.locator('[data-conversation-id]', { hasText: 'Mariana Gomes' }).first().click();
  await expect(page.getByRole('heading', { name: 'Mariana Gomes' })).toBeVisible();
  faults.push(...(await pictureAll(page, 'agent', '/social-open')));
  return faults;
}

/** The supervisor's card editor over an empty title, and presentation mode with its floating bar. */
async function supervisorStates(page: Page): Promise<string[]> {
  const faults: string[] = [];
  await go(page, '/supervisor/dashboard');
  await expect(page.getByRole('tablist', { name: 'Dashboards' })).toBeVisible();

  // An empty title shows the card's own name as a hint, drawn as a hint and not as a value.
  await page
    .getByRole('region', { name: 'Filas' })
    .first()
    .getByRole('button', { name: 'Configurar card' })
    .click();
  const editor = page.getByRole('dialog', { name: 'Configurar card' });
  const title = editor.getByRole('textbox', { name: 'Título' });
  await expect(title).toHaveValue('');
  await expect(title).not.toHaveAttribute('placeholder', '');
  for (const theme of THEMES) {
    await setTheme(page, theme);
    const [hint, value] = await title.evaluate((el) => [
      getComputedStyle(el, '::placeholder').color,
      getComputedStyle(el).color,
    ]);
    expect(hint, `placeholder colour in ${theme}`).not.toBe(value);
  }
  faults.push(...(await pictureAll(page, 'supervisor', '/card-editor')));
  await editor.getByRole('button', { name: 'Cancelar' }).click();
  await expect(editor).toBeHidden();

  await page.getByRole('button', { name: 'Tela cheia' }).click();
  const bar = page.getByTestId('presentation-bar');
  await expect(bar).toHaveAttribute('data-visible', 'true');
  for (const size of SIZES) {
    await page.setViewportSize(size);
    const [barBox, firstCard] = await Promise.all([
      bar.boundingBox(),
      page.locator('main [data-card-header], main header').first().boundingBox(),
    ]);
    expect(
      barBox && firstCard && barBox.y + barBox.height <= firstCard.y,
      `bar over the first card at ${size.width}`,
    ).toBe(true);
  }
  faults.push(...(await pictureAll(page, 'supervisor', '/presentation')));
  await page.keyboard.press('Escape');
  await expect(bar).toHaveCount(0);
  return faults;
}

test.beforeAll(() => mkdirSync(ARTIFACTS, { recursive: true }));
test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

for (const role of ['guest', 'agent', 'supervisor'] as Role[]) {
  test(`every page of the ${role === 'guest' ? 'signed-out user' : role} fits 1093 x 614 to 1920 x 1080, light and dark`, async ({
    browser,
    request,
    baseURL,
  }) => {
    test.setTimeout(360_000);
    if (role === 'agent') {
      // Paused with a reason and a chat queue: the header's pill carries its longest text.
      await control(request, '/agent-desk/action', { agent_number: '2001', action: 'login' });
      await control(request, '/agent-desk/action', {
        agent_number: '2001',
        action: 'pause',
        reason_code: 'cafe',
      });
    }
    if (role === 'supervisor') {
      // A call answered in time: the service level reads 100 % and an agent card runs a talk time.
      const call = await control(request, '/queue/call', {
        queue_number: '8003',
        caller_name: 'Mariana Gomes',
      });
      await control(request, '/queue/answer', { call_id: call.id, agent_number: '2004' });
      // The first visit to the reports seeds the ready-made ones; a slow server shows what is happening.
      await control(request, '/fault', {
        path: '/api/v1/portal/supervisor/reports',
        method: 'POST',
        delay_ms: 2500,
      });
    }
    const page = await openAs(role, browser, request, baseURL ?? '');
    if (role === 'agent') await expect(page.locator('[data-agent-status="paused"]')).toBeVisible();

    const faults: string[] = [];
    for (const entry of TOUR_PAGES.filter((p) => p.as.includes(role))) {
      await go(page, entry.path);
      if (entry.path === '/supervisor/history') {
        await expect(page.getByText('Criando os relatórios prontos…')).toBeVisible();
      }
      await settled(page, entry, role !== 'guest');
      faults.push(...(await pictureAll(page, role, entry.path)));
    }
    if (role === 'agent') faults.push(...(await agentStates(page)));
    if (role === 'supervisor') faults.push(...(await supervisorStates(page)));
    await page.context().close();
    expect(faults).toEqual([]);
  });
}

// Twelve cards, three rows of four: every type that has a format of its choice, with the indicators.
const EVERY_FORMAT: WidgetType[][] = [
  ['kpis', 'queues', 'agents', 'hourly'],
  ['agentStats', 'service', 'waitBands', 'hero'],
  ['tandu', 'chats', 'bots', 'surveys'],
];
const everyFormatDashboard = () => ({
  id: 'every-format',
  name: 'Todos os formatos',
  root: newSplit(
    'col',
    EVERY_FORMAT.map(() => 33.33),
    EVERY_FORMAT.map((row) =>
      newSplit(
        'row',
        row.map(() => 25),
        row.map((type) => newLeaf(newWidget(type))),
      ),
    ),
  ),
});

test('the ready dashboards and a card of each type in each of its formats, under load, draw nothing over anything', async ({
  page,
  request,
}) => {
  test.setTimeout(600_000);
  // 200 agents over 20 queues, held still: the pictures show one moment, and each check reads it.
  await control(request, '/supervisor/load', { agents: 200, queues: 20, period_ms: 0, seed: 7 });
  const dashboards = [
    ...READY_DASHBOARDS.map((r, i) => ({ id: `ready-${i}`, name: r.name, root: r.build() })),
  ];
  dashboards.push(everyFormatDashboard());
  await control(request, '/supervisor/dashboards', {
    model: { version: 1, active: dashboards[0].id, dashboards },
  });
  await page.addInitScript(() => ((window as unknown as { __QLM_E2E__: boolean }).__QLM_E2E__ = true));
  await signInSupervisor(page, request, '/supervisor/dashboard');
  const tabs = page.getByRole('tablist', { name: 'Dashboards' });
  await expect(tabs.getByRole('tab')).toHaveCount(dashboards.length);

  const faults: string[] = [];
  const open = async (name: string) => {
    await tabs.getByRole('tab', { name, exact: true }).click();
    await expect(tabs.getByRole('tab', { name, exact: true })).toHaveAttribute('aria-selected', 'true');
    await expect(page.locator('main .animate-spin')).toHaveCount(0, { timeout: 20_000 });
  };
  for (const d of dashboards.slice(0, -1)) {
    await open(d.name);
    faults.push(...(await pictureAll(page, 'supervisor', `/load-${slug(`/${d.name}`)}`)));
  }
  await open('Todos os formatos');
  const rounds = Math.max(...EVERY_FORMAT.flat().map((t) => WIDGET_TYPES[t].formats.length));
  for (let round = 0; round < rounds; round++) {
    await page.setViewportSize(SIZES[1]);
    for (const type of EVERY_FORMAT.flat()) {
      const formats = WIDGET_TYPES[type].formats;
      if (formats.length < 2) continue;
      const format = formats[round % formats.length];
      const card = page.locator(`[data-testid="dashboard-card"][aria-label="${WIDGET_TYPES[type].label}"]`);
      const radio = card.getByRole('radiogroup', { name: 'Formato' }).getByRole('radio', {
        name: WIDGET_FORMAT_LABELS[format],
        exact: true,
      });
      await radio.click();
      await expect(radio).toHaveAttribute('aria-checked', 'true');
    }
    // A desk's dashboard of twelve cards, not a wall-board: a wide table may scroll sideways in its card, and
    // cards this small may scroll to their tables' rows and tiles.
    faults.push(...(await pictureAll(page, 'supervisor', `/every-format-${round + 1}`, false)));
  }
  await control(request, '/supervisor/load', { agents: 0 });
  expect(faults).toEqual([]);
});
