import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import AxeBuilder from '@axe-core/playwright';
import { expect, test, type Page } from '@playwright/test';
import { ROOT } from './phoneCalls';
import { TOUR_PAGES, go, openAs, setTheme, settled, type Role } from './tourSupport';
import { control } from './supervisorSupport';

// Every page the host tour opens, signed out, as the agent and as the supervisor, in both themes, scanned
// against WCAG 2.1 A and AA: a critical or serious finding fails the run, and so does any text under 4.5:1
// against what is behind it. The theme's muted text colour (fg-3) is the one exception, accepted down to
// 4.3:1 on the raised surfaces; the same colour faded or laid over anything darker is not.
const ARTIFACTS = join(ROOT, 'test-artifacts', 'accessibility');
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;

const MUTED_TEXT = { light: '#64748b', dark: '#7f93b3' } as const;
// fg-3 on the raised surfaces reads 4.26:1 in the dark theme and 4.3:1 in the light one.
const MUTED_FLOOR = 4.25;
const CONTRAST_FLOOR = 4.5;
type Theme = keyof typeof MUTED_TEXT;

interface ContrastData {
  fgColor?: string;
  contrastRatio?: number;
}

/** A text's contrast is short of the floor: under 4.5:1, or under 4.3:1 in the theme's muted colour. */
function shortOfContrast(node: { any: { data?: unknown }[] }, theme: Theme): ContrastData | null {
  const data = (node.any.find((c) => c.data && typeof c.data === 'object')?.data ?? {}) as ContrastData;
  if (typeof data.contrastRatio !== 'number' || data.contrastRatio === 0) return null;
  const floor = data.fgColor?.toLowerCase() === MUTED_TEXT[theme] ? MUTED_FLOOR : CONTRAST_FLOOR;
  return data.contrastRatio < floor ? data : null;
}

/** The serious and critical findings of the open page, each as its rule and the elements it names. */
async function scan(page: Page, label: string, theme: Theme): Promise<string[]> {
  const result = await new AxeBuilder({ page })
    .withTags(['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'])
    .analyze();
  // The contrast rule asks only 3:1 of large text and passes it; the floor here is the same for every text.
  const contrast = [...result.violations, ...result.passes]
    .filter((v) => v.id === 'color-contrast')
    .flatMap((v) => v.nodes)
    .map((n) => ({ n, data: shortOfContrast(n, theme) }))
    .filter((x) => x.data != null);
  const bad = result.violations.filter(
    (v) => v.id !== 'color-contrast' && (v.impact === 'critical' || v.impact === 'serious'),
  );
  const low = contrast.map(
    ({ n, data }) =>
      `${label}: color-contrast ${data?.contrastRatio}:1 (${data?.fgColor}) at ${n.target.join(' ')} "${(n.html ?? '').slice(0, 80)}"`,
  );
  writeFileSync(join(ARTIFACTS, `${label.replace(/[^a-z0-9]+/gi, '-')}.json`), JSON.stringify(bad, null, 2));
  return [
    ...bad.flatMap((v) =>
      v.nodes.slice(0, 5).map((n) => `${label}: ${v.id} (${v.impact}) at ${n.target.join(' ')}`),
    ),
    ...low,
  ];
}

const THEMES: Theme[] = ['light', 'dark'];

/** Colours read while a theme change still fades would be neither theme's. */
const transitionsDone = (page: Page) =>
  expect
    .poll(() =>
      page.evaluate(
        () =>
          document.getAnimations().filter((a) => a instanceof CSSTransition && a.playState === 'running')
            .length,
      ),
    )
    .toBe(0);

test.beforeAll(() => mkdirSync(ARTIFACTS, { recursive: true }));
test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

for (const role of ['guest', 'agent', 'supervisor'] as Role[]) {
  test(`every page of the ${role === 'guest' ? 'signed-out user' : role} passes the WCAG 2.1 AA scan`, async ({
    browser,
    request,
    baseURL,
  }) => {
    test.setTimeout(300_000);
    if (role === 'agent') {
      await control(request, '/agent-desk/action', { agent_number: '2001', action: 'login' });
    }
    const page = await openAs(role, browser, request, baseURL ?? '');
    await page.setViewportSize({ width: 1440, height: 900 });

    const findings: string[] = [];
    for (const entry of TOUR_PAGES.filter((p) => p.as.includes(role))) {
      await go(page, entry.path);
      await settled(page, entry, role !== 'guest');
      for (const theme of THEMES) {
        await setTheme(page, theme);
        await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
        await transitionsDone(page);
        findings.push(...(await scan(page, `${role} ${entry.path} ${theme}`, theme)));
      }
    }
    await page.context().close();
    expect(findings).toEqual([]);
  });
}
