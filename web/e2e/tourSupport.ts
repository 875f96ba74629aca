import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { expect, type APIRequestContext, type Browser, type Page } from '@playwright/test';
import { ROOT, openAgentUi } from './phoneCalls';
import { signInSupervisor } from './supervisorSupport';

// The pages the host tour opens, for the browser runs that go over every page as each kind of user.
export interface TourPage {
  path: string;
  as: string[];
  ready?: string;
}
export const { TOUR_PAGES } = (await import(
  pathToFileURL(join(ROOT, 'host', 'tests', 'e2e', 'tour_pages.mjs')).href
)) as { TOUR_PAGES: TourPage[] };

export type Role = 'guest' | 'agent' | 'supervisor';

/** Sends the router to `path` the way its own links do: the session, the hub and the phone stay. */
export const go = (page: Page, path: string) =>
  page.evaluate((p) => {
    history.pushState(null, '', p);
    dispatchEvent(new PopStateEvent('popstate', { state: null }));
  }, path);

/** The page has its data in: its own ready mark, or no spinner left in the content. */
export async function settled(page: Page, entry: TourPage, signedIn: boolean) {
  await expect(
    page.locator(entry.ready ?? (signedIn ? '[data-testid="session-shell"]' : '#root > *')).first(),
  ).toBeVisible({
    timeout: 20_000,
  });
  await expect(page.locator('main .animate-spin, [role="status"][aria-busy="true"]')).toHaveCount(0, {
    timeout: 20_000,
  });
}

/**
 * Opens the UI as `role`: the agent's own app with its phone registered on the run's SIP server (without it
 * the queue session ends by itself), the supervisor signed in, or the sign-in page.
 */
export async function openAs(
  role: Role,
  browser: Browser,
  request: APIRequestContext,
  baseURL: string,
): Promise<Page> {
  const page =
    role === 'agent'
      ? await openAgentUi(browser, request, baseURL)
      : await (await browser.newContext()).newPage();
  if (role !== 'agent') {
    await page.addInitScript(() => ((window as unknown as { __QLM_E2E__: boolean }).__QLM_E2E__ = true));
  }
  if (role === 'supervisor') await signInSupervisor(page, request, '/');
  if (role === 'guest') await page.goto('/login');
  return page;
}

/** Switches the open page's theme the way the settings page does. */
export const setTheme = (page: Page, theme: 'light' | 'dark') =>
  page.evaluate((t) => {
    const s = (
      window as unknown as { __qlmSession: { store: { getState(): { setTheme(t: string): void } } } }
    ).__qlmSession;
    s.store.getState().setTheme(t);
  }, theme);
