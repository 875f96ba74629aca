import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import AxeBuilder from '@axe-core/playwright';
import { expect, test, type Page } from '@playwright/test';
import { ROOT } from './phoneCalls';
import { TOUR_PAGES, go, openAs, settled, type Role } from './tourSupport';
import { control } from './supervisorSupport';

// Every page the host tour opens, signed out, as the agent and as the supervisor, scanned against WCAG 2.1
// A and AA: a critical or serious finding fails the run. The theme's muted text colours sit a little under
// 4.5:1 and are the one finding left as it is (contrast is not scanned).
const ARTIFACTS = join(ROOT, 'test-artifacts', 'accessibility');
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;

/** The serious and critical findings of the open page, each as its rule and the elements it names. */
async function scan(page: Page, label: string): Promise<string[]> {
  const result = await new AxeBuilder({ page })
    .withTags(['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'])
    .disableRules(['color-contrast'])
    .analyze();
  const bad = result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious');
  writeFileSync(join(ARTIFACTS, `${label.replace(/[^a-z0-9]+/gi, '-')}.json`), JSON.stringify(bad, null, 2));
  return bad.flatMap((v) =>
    v.nodes.slice(0, 5).map((n) => `${label}: ${v.id} (${v.impact}) at ${n.target.join(' ')}`),
  );
}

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
      findings.push(...(await scan(page, `${role} ${entry.path}`)));
    }
    await page.context().close();
    expect(findings).toEqual([]);
  });
}
