import { delay, http, HttpResponse } from 'msw';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openFreshWindow } from '../test/freshWindow';
import { mockNetwork } from '../test/mockNetwork';

const BASE = 'https://pbx.test';
const server = mockNetwork();

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

const REMEMBERED = {
  apiBaseUrl: BASE,
  rememberPassword: true,
  autoLogin: true,
  savedEmail: 'ana@x',
  savedPasswordServer: BASE,
};

/** A new run of the UI with this persisted state and, when given, a remembered password in the vault. */
async function boot(state: Record<string, unknown>, password: string | null = null) {
  const { stub } = await openFreshWindow({ state, vault: password ? { 'saved-password': password } : {} });
  const { useSessionStore, whenSessionSecretsLoaded } = await import('../session/sessionStore');
  await whenSessionSecretsLoaded();
  return {
    store: useSessionStore,
    stub,
    ...(await import('./autoLogin')),
    ...(await import('./signOut')),
    ...(await import('../agent/session/agentQueueLogout')),
  };
}

describe('shouldAutoLogin', () => {
  it.each([
    ['everything remembered for this server', {}, 'pw', true],
    ['automatic sign-in off', { autoLogin: false }, 'pw', false],
    ['remember off', { rememberPassword: false }, 'pw', false],
    ['no password could be read', {}, null, false],
    ['the password belongs to another server', { savedPasswordServer: 'https://other.test' }, 'pw', false],
    ['the last sign-in was single sign-on', { lastSso: 'microsoft' }, 'pw', false],
  ])('%s', async (_what, change, password, expected) => {
    const t = await boot({ ...REMEMBERED, ...change }, password);
    expect(t.shouldAutoLogin()).toBe(expected);
  });

  it('holds back while a forced sign-out notice shows, and for the rest of the run once tried', async () => {
    const t = await boot(REMEMBERED, 'pw');
    t.store.getState().setSessionKickedMessage('Este usuário conectou em outro dispositivo');
    expect(t.shouldAutoLogin()).toBe(false);
    t.store.getState().setSessionKickedMessage(null);
    expect(t.shouldAutoLogin()).toBe(true);
    t.suppressAutoLogin();
    expect(t.shouldAutoLogin()).toBe(false);
  });
});

describe('signOut', () => {
  const SIGNED_IN = { ...REMEMBERED, accessToken: 'access-1', userEmail: 'ana@x' };

  it('clears the session at once, ends it on the server without waiting, and stops the automatic sign-in', async () => {
    const t = await boot({ ...SIGNED_IN, features: ['softphone'] }, 'pw');
    const logouts: Array<{ auth: string | null; body: unknown }> = [];
    server.use(
      http.post(`${BASE}/api/v1/auth/logout`, async ({ request }) => {
        logouts.push({ auth: request.headers.get('authorization'), body: await request.json() });
        await delay('infinite');
        return HttpResponse.json({ success: true });
      }),
    );
    expect(t.shouldAutoLogin()).toBe(true);

    void t.signOut('settings_button');

    expect(t.store.getState()).toMatchObject({ accessToken: null, apiBaseUrl: BASE, savedEmail: 'ana@x' });
    expect(t.stub.find('app_logout').map((l) => l.message)).toEqual([
      'app_logout {"source":"settings_button"}',
    ]);
    expect(t.shouldAutoLogin()).toBe(false);
    // The refresh token lives in the vault, which this test leaves empty.
    await vi.waitFor(() =>
      expect(logouts).toEqual([{ auth: 'Bearer access-1', body: { refresh_token: '' } }]),
    );
  });

  it('takes an agent out of the queues before the session is cleared', async () => {
    const t = await boot({ ...SIGNED_IN, features: ['agent'] });
    const tokenAtAgentLogout: Array<string | null> = [];
    server.use(
      http.post(`${BASE}/api/v1/portal/agent/logout`, () => {
        tokenAtAgentLogout.push(t.store.getState().accessToken);
        return HttpResponse.json({ success: true });
      }),
      http.post(`${BASE}/api/v1/auth/logout`, () => HttpResponse.json({ success: true })),
    );

    await t.signOut('app_layout_button');

    expect(tokenAtAgentLogout).toEqual(['access-1']);
    expect(t.store.getState().accessToken).toBeNull();
  });

  it('does not let a silent server keep an agent signed in longer than 3 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const t = await boot({ ...SIGNED_IN, features: ['agent'] });
    server.use(
      http.post(`${BASE}/api/v1/portal/agent/logout`, async () => {
        await delay('infinite');
        return HttpResponse.json({ success: true });
      }),
      http.post(`${BASE}/api/v1/auth/logout`, () => HttpResponse.json({ success: true })),
    );
    let done = false;
    void t.signOut('settings_button').then(() => (done = true));
    // A second press while the first waits is the same sign-out.
    void t.signOut('settings_button');

    await vi.advanceTimersByTimeAsync(2_900);
    expect(done).toBe(false);
    expect(t.store.getState().accessToken).toBe('access-1');
    await vi.advanceTimersByTimeAsync(200);
    expect(done).toBe(true);
    expect(t.store.getState().accessToken).toBeNull();
    expect(t.stub.find('app_logout')).toHaveLength(1);
  });
});
