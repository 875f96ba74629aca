import { expect, type APIRequestContext, type Page } from '@playwright/test';

// Shared steps of the chat runs: a signed-in agent, and the stand-in's control calls that play the
// customer and the other agents.
export const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
export const PASSWORD = 'Quilmo@2024';
export const ANA = 'ana.souza@demo.quilmo.test';
export const CARLOS = 'carlos.pereira@demo.quilmo.test';
export const BEATRIZ = 'beatriz.lima@demo.quilmo.test';
export const AGENT_FEATURES = [
  'softphone',
  'call_history',
  'voicemail',
  'chat',
  'contacts',
  'agent',
  'settings',
];
export const CHAT = '/api/v1/portal/chat';

export async function control<T = unknown>(
  request: APIRequestContext,
  path: string,
  data: unknown = {},
): Promise<T> {
  const res = await request.post(`${DEVSERVER}/__control${path}`, { data });
  expect(res.ok(), `${path}: ${await res.text()}`).toBe(true);
  return (await res.json()).data as T;
}

/** Runs a REST call as another seeded user; gives the envelope. */
export async function as<T = unknown>(
  request: APIRequestContext,
  email: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<{ status: number; body: { success: boolean; data: T; error?: { code?: string } } }> {
  return control(request, '/messaging/as', { email, method, path: `${CHAT}${path}`, body });
}

export async function conversationId(
  request: APIRequestContext,
  email: string,
  name: string,
): Promise<number> {
  const list = await as<{ id: number; name: string }[]>(request, email, 'GET', '/conversations');
  const found = list.body.data.find((c) => c.name === name);
  expect(found, `conversation ${name}`).toBeTruthy();
  return found!.id;
}

export async function requestsTo(
  request: APIRequestContext,
  path: string,
): Promise<{ method: string; query: Record<string, string> }[]> {
  const res = await request.get(`${DEVSERVER}/__control/requests?path=${encodeURIComponent(path)}`);
  return (await res.json()).data;
}

/** Signs in over REST and hands the page the stored session record, as a restart after a sign-in finds it. */
export async function signInAgent(
  page: Page,
  request: APIRequestContext,
  { width = 1280, height = 800 } = {},
) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: ANA, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const record = {
    state: {
      tabOrder: [],
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: null,
      userName: session.identity.display_name,
      userEmail: ANA,
      sipExtension: '1001',
      features: AGENT_FEATURES,
      tenantFeatures: ['reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.setViewportSize({ width, height });
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
    // Which sounds the page started, for the ringing checks.
    const w = window as unknown as { __plays: string[] };
    w.__plays = [];
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
      w.__plays.push(this.src);
      return play.call(this).catch(() => undefined);
    };
  }, JSON.stringify(record));
  await page.goto('/');
  await expect(page.getByTestId('session-shell')).toBeVisible();
}

export const shot = (page: Page, name: string) =>
  page.screenshot({ path: `../test-artifacts/chat/${name}.png`, fullPage: false });
