import { expect, test, type APIRequestContext, type Browser, type Page } from '@playwright/test';

// Shared steps of the supervisor runs against the stand-in server.
export const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
export const PASSWORD = 'Quilmo@2024';
export const CARLOS = 'carlos.pereira@demo.quilmo.test';
export const ANA = 'ana.souza@demo.quilmo.test';
const SUPERVISOR_FEATURES = ['call_history', 'chat', 'contacts', 'supervisor', 'settings'];

export async function control(request: APIRequestContext, path: string, data: unknown = {}) {
  const res = await request.post(`${DEVSERVER}/__control${path}`, { data });
  expect(res.ok(), `${path}: ${await res.text()}`).toBe(true);
  return (await res.json()).data;
}

/** Signs the supervisor in over REST and hands the page the stored session, as after a restart. */
export async function signInSupervisor(page: Page, request: APIRequestContext, path = '/supervisor') {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email: CARLOS, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const record = {
    state: {
      tabOrder: [],
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: CARLOS,
      sipExtension: '',
      features: SUPERVISOR_FEATURES,
      tenantFeatures: ['reports', 'wfm'],
      agentNumber: null,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem('qlm-e2e-seeded')) {
      localStorage.setItem('qev-uc-auth', text);
      sessionStorage.setItem('qlm-e2e-seeded', '1');
    }
  }, JSON.stringify(record));
  await page.goto(path);
  // The first page of a run also waits for the preview server's cold start on a loaded machine.
  await expect(page.getByTestId('session-shell')).toBeVisible({ timeout: 20_000 });
}

/** Signs an agent in over REST; its own app's calls then go out with this token. */
export async function agentToken(request: APIRequestContext, email = ANA): Promise<string> {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  return (await login.json()).data.token;
}

const AGENT_FEATURES = ['softphone', 'call_history', 'chat', 'contacts', 'agent', 'settings'];

/**
 * The agent's own app in a browser context of its own, signed in over REST with its phone on the SIP
 * server of the run (a registered phone keeps the queue login), open on the agent page.
 */
export async function openAgentApp(
  browser: Browser,
  request: APIRequestContext,
  email = ANA,
  extension = '1001',
) {
  const login = await request.post(`${DEVSERVER}/api/v1/auth/login`, {
    data: { email, password: PASSWORD, client_type: 'desktop' },
  });
  expect(login.ok()).toBe(true);
  const session = (await login.json()).data;
  const record = {
    state: {
      theme: 'light',
      apiBaseUrl: DEVSERVER,
      accessToken: session.token,
      refreshToken: session.refresh_token,
      userName: session.identity.display_name,
      userEmail: email,
      sipExtension: extension,
      sipServer: `ws://127.0.0.1:${process.env.QLM_SIP_WS_PORT ?? 28080}`,
      features: AGENT_FEATURES,
      tenantFeatures: ['reports'],
      agentNumber: session.current_context.agent_number,
      coordinationWS: `${DEVSERVER.replace('http', 'ws')}/ws`,
    },
    version: 2,
  };
  const context = await browser.newContext({
    baseURL: test.info().project.use.baseURL,
    viewport: { width: 1280, height: 800 },
  });
  const page = await context.newPage();
  await page.addInitScript((text) => localStorage.setItem('qev-uc-auth', text), JSON.stringify(record));
  await page.goto('/agent');
  await expect(page.getByTestId('session-shell')).toBeVisible({ timeout: 20_000 });
  return { page, close: () => context.close() };
}

/** The page's supervisor feed is subscribed at the stand-in, so a notice made now reaches it. */
export async function feedSubscribed(request: APIRequestContext) {
  const state = await (await request.get(`${DEVSERVER}/__control/state`)).json();
  const connections = state.data.hub.connections as {
    subscriptions: { events: string[]; filter?: { supervisor_token?: string } }[];
  }[];
  return connections.some((c) =>
    c.subscriptions.some(
      (s) => s.events.some((e) => e.startsWith('supervisor.')) && !!s.filter?.supervisor_token,
    ),
  );
}
