import { createHash } from 'node:crypto';
import { expect, test, type APIRequestContext, type Page, type Request } from '@playwright/test';

// The boot, the root and its routes, and the session shell, in the built UI against the stand-in server.
const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const PASSWORD = 'Quilmo@2024';
const ANA = 'ana.souza@demo.quilmo.test';

/**
 * The host's policy, put into the document as the host does. The stand-in server speaks plain HTTP, which
 * the policy does not allow for connections, so its origin alone is added to connect-src; every other
 * directive is the host's own.
 */
function hostPolicy(html: string): string {
  const hashes = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map(
    (m) => `'sha256-${createHash('sha256').update(m[1]).digest('base64')}'`,
  );
  return (
    `default-src 'self'; connect-src 'self' https: wss: ws: ${DEVSERVER}; script-src 'self' ${hashes.join(' ')}; ` +
    "style-src 'self' 'unsafe-inline'; font-src 'self'; " +
    "media-src 'self' blob:; img-src 'self' data: blob:"
  );
}

/**
 * What the browser reports on its own about resources is not an error of the UI: the browser asks for a favicon the document
 * never names, the stand-in server refuses the knowledge bases, the schedule and the supervisor's scope to
 * an account or a tenant without them, and Teams control to a user without Teams, and a build without
 * single sign-on settings points its hub probe at a name that never resolves; the UI handles each of those
 * answers.
 */
const EXPECTED_RESOURCE_FAILURES = [
  /^https:\/\/sso\.tolm\.invalid\//,
  /\/favicon\.ico$/,
  new RegExp(`^${DEVSERVER}/api/v1/(knowledge/bases/mine|portal/wfm/me/today|portal/supervisor/scope)$`),
  new RegExp(`^${DEVSERVER}/api/v1/portal/control/token$`),
];

interface Watched {
  errors: string[];
  /** The page's requests not yet answered or failed. */
  pending: Set<Request>;
  violations(): Promise<string[]>;
}

async function watch(page: Page): Promise<Watched> {
  const errors: string[] = [];
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    const url = m.location().url;
    const resource = m.text().startsWith('Failed to load resource');
    if (resource && EXPECTED_RESOURCE_FAILURES.some((p) => p.test(url))) return;
    errors.push(`${m.text()} (${url})`);
  });
  page.on('pageerror', (e) => errors.push(`uncaught: ${e.message}`));
  const pending = new Set<Request>();
  page.on('request', (r) => pending.add(r));
  page.on('requestfinished', (r) => pending.delete(r));
  page.on('requestfailed', (r) => pending.delete(r));
  await page.addInitScript(() => {
    // The host seam's record of calls, where the hub's connection is logged.
    (window as unknown as { __QLM_E2E__: boolean }).__QLM_E2E__ = true;
    const seen: string[] = [];
    (window as unknown as { __violations: string[] }).__violations = seen;
    document.addEventListener('securitypolicyviolation', (e) =>
      seen.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  await page.route('**/*', async (route) => {
    if (route.request().resourceType() !== 'document') return route.continue();
    const response = await route.fetch();
    const html = await response.text();
    const meta = `<meta http-equiv="Content-Security-Policy" content="${hostPolicy(html)}">`;
    return route.fulfill({ response, body: html.replace('<head>', `<head>${meta}`) });
  });
  return {
    errors,
    pending,
    violations: () => page.evaluate(() => (window as unknown as { __violations: string[] }).__violations),
  };
}

interface StoredSession {
  features?: string[];
  theme?: 'light' | 'dark';
}

/** Signs in over REST and leaves the session record a restart after that sign-in would find. */
async function storeSession(page: Page, request: APIRequestContext, stored: StoredSession = {}) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const context = session.current_context;
  const record = {
    state: {
      theme: stored.theme ?? 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      userName: session.identity.display_name,
      userEmail: ANA,
      sipExtension: '1001',
      sipServer: 'ws://127.0.0.1:8080',
      features: stored.features ?? context.features,
      tenantFeatures: Object.keys(context.tenant_features).filter((k) => context.tenant_features[k] === true),
      agentNumber: context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
}

function hubConnected(page: Page): Promise<boolean> {
  return page.evaluate(() =>
    (
      window as unknown as { __qlmHost: { calls(): { name: string; args: { message?: string } }[] } }
    ).__qlmHost
      .calls()
      .some(
        (c) => c.name === 'plugin:log|log' && String(c.args.message).startsWith('coordination_connected'),
      ),
  );
}

/**
 * No error and no policy violation once what a start does has been done: signed in, the hub connected
 * (on its worker, after the shell's first loads began), then every request of the page answered.
 */
async function expectClean(page: Page, watched: Watched) {
  if ((await page.getByTestId('session-shell').count()) > 0)
    await expect.poll(() => hubConnected(page), { timeout: 20_000 }).toBe(true);
  await expect.poll(() => [...watched.pending].map((r) => r.url()), { timeout: 20_000 }).toEqual([]);
  expect(watched.errors).toEqual([]);
  expect(await watched.violations()).toEqual([]);
}

test.beforeEach(async ({ request }) => {
  await request.post(`${DEVSERVER}/__control/reset`);
});

test('a signed-out start lands on the sign-in page', async ({ page }) => {
  const watched = await watch(page);
  await page.goto('/agent');
  await expect(page).toHaveURL(/\/login$/);
  await expect(page.locator('#root')).not.toBeEmpty();
  await expect(page.getByTestId('session-shell')).toHaveCount(0);
  await expectClean(page, watched);
});

test('a stored session opens the shell on the page its features allow', async ({ page, request }) => {
  const watched = await watch(page);
  await storeSession(page, request);
  await page.goto('/login');
  await expect(page).toHaveURL(/\/$/);
  await expect(page.getByTestId('session-shell')).toBeVisible();
  await expectClean(page, watched);
});

for (const [features, path, text] of [
  [['supervisor', 'chat'], '/supervisor', null],
  [['chat', 'supervisor'], '/chat', null],
  [['knowledge'], '/', null],
] as const) {
  test(`features ${features.join(', ')} land on ${path}`, async ({ page, request }) => {
    const watched = await watch(page);
    await storeSession(page, request, { features: [...features] });
    await page.goto('/');
    await expect(page).toHaveURL(new RegExp(`${path === '/' ? '' : path}/?$`));
    await expect(page.getByTestId('session-shell')).toBeVisible();
    if (text) await expect(page.getByText(text)).toBeVisible();
    await expectClean(page, watched);
  });
}

test('a toast page gets its background from the query; the main page gets no inline style', async ({
  page,
}) => {
  const watched = await watch(page);
  const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const inlineStyles = () =>
    page.evaluate(
      () =>
        [...document.head.querySelectorAll('style')].filter((s) => s.textContent?.includes('#root{')).length,
    );

  await page.goto('/toast?theme=light&title=Chamada');
  expect(await background()).toBe('rgb(255, 255, 255)');
  expect(await inlineStyles()).toBe(1);

  await page.goto('/toast?theme=sepia');
  expect(await background()).toBe('rgb(14, 28, 54)');

  await page.goto('/');
  await expect(page).toHaveURL(/\/login$/);
  expect(await inlineStyles()).toBe(0);
  await expectClean(page, watched);
});

test('the theme of the session is the theme of the document', async ({ page, request }) => {
  const watched = await watch(page);
  await page.goto('/login');
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');

  await storeSession(page, request, { theme: 'dark' });
  await page.evaluate(() => sessionStorage.clear());
  await page.goto('/');
  await expect(page.getByTestId('session-shell')).toBeVisible();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  const appBackground = await page
    .getByTestId('session-shell')
    .evaluate((e) => getComputedStyle(e).backgroundColor);
  expect(appBackground).not.toBe('rgb(255, 255, 255)');
  await expectClean(page, watched);
});

test('a right click opens no menu on text, and the native one where text is edited', async ({
  page,
  request,
}) => {
  const watched = await watch(page);
  await storeSession(page, request);
  await page.goto('/');
  await expect(page.getByTestId('session-shell')).toBeVisible();
  await page.evaluate(() => {
    const w = window as unknown as { __menus: boolean[] };
    w.__menus = [];
    // Runs after the document's own listener: it sees whether the browser's menu was cancelled.
    window.addEventListener('contextmenu', (e) => w.__menus.push(!e.defaultPrevented));
    const field = document.createElement('input');
    field.id = 'probe-field';
    const editable = document.createElement('div');
    editable.id = 'probe-editable';
    editable.setAttribute('contenteditable', 'true');
    editable.textContent = 'editável';
    const text = document.createElement('p');
    text.id = 'probe-text';
    text.textContent = 'texto comum';
    document.body.append(text, field, editable);
  });
  for (const id of ['probe-text', 'probe-field', 'probe-editable']) {
    await page.locator(`#${id}`).click({ button: 'right' });
    await page.keyboard.press('Escape');
  }
  expect(await page.evaluate(() => (window as unknown as { __menus: boolean[] }).__menus)).toEqual([
    false,
    true,
    true,
  ]);
  await expectClean(page, watched);
});
