import { http, HttpResponse } from 'msw';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openFreshWindow } from '../test/freshWindow';
import { mockNetwork } from '../test/mockNetwork';

const BASE = 'http://pbx.test';
const SSO_ENDED = 'A sua sessão do login único terminou. Entre de novo para continuar.';
const server = mockNetwork();

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

function b64url(text: string): string {
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

let serial = 0;
/** A token whose payload carries `exp` (seconds); `extra` lands in the payload too. */
function jwt(expSeconds?: number, extra: Record<string, unknown> = {}): string {
  const payload: Record<string, unknown> = { sub: 'u1', jti: `t${++serial}`, ...extra };
  if (expSeconds !== undefined) payload.exp = expSeconds;
  return `${b64url('{"alg":"HS256","typ":"JWT"}')}.${b64url(JSON.stringify(payload))}.signature-part`;
}

const inMinutes = (m: number) => Math.floor((Date.now() + m * 60_000) / 1000);

interface Boot {
  label?: string;
  token?: string | null;
  refresh?: string | null;
  lastSso?: string | null;
  sipEncryptedPassword?: string;
}

/** A fresh window with a session kept from an earlier run (token in the record, refresh token in the vault). */
async function boot({
  label = 'main',
  token = jwt(inMinutes(30)),
  refresh = 'refresh-1',
  lastSso = null,
}: Boot = {}) {
  const { stub: log, vault } = await openFreshWindow({
    state: { apiBaseUrl: BASE, accessToken: token, userEmail: 'ana@example.com', lastSso },
    label,
    vault: refresh ? { 'refresh-token': refresh } : {},
  });
  const { useSessionStore, whenSessionSecretsLoaded } = await import('./sessionStore');
  const api = await import('./apiClient');
  await whenSessionSecretsLoaded();
  return { ...api, store: useSessionStore, log, vault };
}

const ok = (data: unknown = {}) => HttpResponse.json({ success: true, data });
const unauthorized = () =>
  HttpResponse.json({ success: false, error: { code: 'UNAUTHORIZED', message: 'expired' } }, { status: 401 });

/** The server side of a refresh: counts requests and hands out `next` tokens. */
function refreshEndpoint(answer: (n: number, body: Record<string, unknown>) => Response | Promise<Response>) {
  const seen: { body: Record<string, unknown>; authorization: string | null }[] = [];
  server.use(
    http.post(`${BASE}/api/v1/auth/refresh`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      seen.push({ body, authorization: request.headers.get('authorization') });
      return answer(seen.length, body);
    }),
  );
  return seen;
}

function meEndpoint(
  sip: Record<string, unknown> | null = {
    extension: '1001',
    username: 'u1001',
    password: 'wrapped-1',
    server: 'wss://sip.test',
    domain: 'sip.test',
  },
) {
  const seen: string[] = [];
  server.use(
    http.get(`${BASE}/api/v1/portal/me`, ({ request }) => {
      seen.push(request.headers.get('authorization') ?? '');
      return ok({ user: { name: 'Ana Souza' }, ...(sip ? { sip } : {}) });
    }),
  );
  return seen;
}

const flush = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};

describe('calls', () => {
  it('go to the stored base with the bearer read at sending time, and resolve with any 2xx envelope', async () => {
    const c = await boot({ token: 'tok-A' });
    const seen: { url: string; auth: string | null; type: string | null }[] = [];
    server.use(
      http.put(`${BASE}/api/v1/portal/thing`, ({ request }) => {
        seen.push({
          url: request.url,
          auth: request.headers.get('authorization'),
          type: request.headers.get('content-type'),
        });
        return HttpResponse.json({ success: false, error: { code: 'NOPE', message: 'x' } });
      }),
    );
    await expect(c.apiClient.put('/v1/portal/thing', { a: 1 }, { params: { q: 'a b' } })).resolves.toEqual({
      success: false,
      error: { code: 'NOPE', message: 'x' },
    });
    c.store.getState().setTokens('tok-B', 'refresh-1');
    await c.apiClient.put('/v1/portal/thing');
    expect(seen[0]).toMatchObject({ url: `${BASE}/api/v1/portal/thing?q=a+b`, auth: 'Bearer tok-A' });
    expect(seen[0].type).toContain('application/json');
    expect(seen[1].auth).toBe('Bearer tok-B');
  });

  it('reject with the status and body and log "http_error"; no answer is status 0; neither refreshes', async () => {
    const c = await boot();
    const refreshes = refreshEndpoint(() => ok({ token: jwt() }));
    server.use(
      http.get(`${BASE}/api/v1/portal/broken`, () =>
        HttpResponse.json(
          { success: false, error: { code: 'BOOM', message: 'bad' } },
          { status: 500, headers: { 'x-request-id': 'req-9' } },
        ),
      ),
      http.get(`${BASE}/api/v1/portal/down`, () => HttpResponse.error()),
    );
    const failure = await c.apiClient.get('/v1/portal/broken').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(c.HttpError);
    expect(failure).toMatchObject({ status: 500, body: { error: { code: 'BOOM' } }, requestSent: true });
    const down = await c.apiClient.get('/v1/portal/down').catch((e: unknown) => e);
    expect(down).toMatchObject({ status: 0, body: null, requestSent: true });

    const lines = c.log.find('http_error').map((l) => JSON.parse(l.message.slice('http_error '.length)));
    expect(lines[0]).toMatchObject({
      method: 'GET',
      url: '/v1/portal/broken',
      status: 500,
      request_id: 'req-9',
      body: { success: false },
    });
    expect(lines[1]).toMatchObject({
      method: 'GET',
      url: '/v1/portal/down',
      status: 0,
      request_id: null,
      body: null,
    });
    expect(refreshes).toHaveLength(0);
    expect(c.store.getState().isAuthenticated()).toBe(true);
  });
});

describe('the 401 handling', () => {
  it('refreshes once for parallel calls and sends each again once with the new token, then fetches SIP credentials', async () => {
    const old = jwt(inMinutes(30));
    const fresh = jwt(inMinutes(60));
    const c = await boot({ token: old });
    const refreshes = refreshEndpoint(() => ok({ token: fresh, refresh_token: 'refresh-2' }));
    const me = meEndpoint();
    const calls: string[] = [];
    for (const name of ['a', 'b', 'c']) {
      server.use(
        http.get(`${BASE}/api/v1/portal/${name}`, ({ request }) => {
          const auth = request.headers.get('authorization');
          calls.push(`${name} ${auth === `Bearer ${fresh}` ? 'new' : 'old'}`);
          return auth === `Bearer ${fresh}` ? ok({ name }) : unauthorized();
        }),
      );
    }
    const results = await Promise.all(['a', 'b', 'c'].map((n) => c.apiClient.get(`/v1/portal/${n}`)));
    expect(results.map((r) => (r.data as { name: string }).name)).toEqual(['a', 'b', 'c']);
    expect(refreshes).toEqual([{ body: { refresh_token: 'refresh-1' }, authorization: null }]);
    expect(calls.filter((x) => x.endsWith('old')).sort()).toEqual(['a old', 'b old', 'c old']);
    expect(calls.filter((x) => x.endsWith('new')).sort()).toEqual(['a new', 'b new', 'c new']);

    await flush();
    expect(me).toEqual([`Bearer ${fresh}`]);
    expect(c.store.getState()).toMatchObject({
      accessToken: fresh,
      refreshToken: 'refresh-2',
      userName: 'Ana Souza',
      sipExtension: '1001',
      sipEncryptedPassword: 'wrapped-1',
    });
    expect(c.vault.get('refresh-token')).toBe('refresh-2');
    expect(c.log.find('token_refreshed').map((l) => l.message)).toEqual(['token_refreshed {"rotated":true}']);
    expect(c.log.find('sip_credentials_refreshed').map((l) => l.message)).toEqual([
      'sip_credentials_refreshed {"changed":true}',
    ]);
    expect(c.log.find('refresh_joining_in_flight')).toHaveLength(2);
  });

  it('keeps the old refresh token when the answer brings none', async () => {
    const c = await boot();
    refreshEndpoint(() => ok({ token: jwt(inMinutes(60)) }));
    meEndpoint();
    await expect(c.refreshAccessToken()).resolves.toBe(true);
    expect(c.store.getState().refreshToken).toBe('refresh-1');
    expect(c.log.find('token_refreshed').map((l) => l.message)).toEqual([
      'token_refreshed {"rotated":false}',
    ]);
  });

  it.each([
    {
      session: 'single sign-on',
      lastSso: 'microsoft',
      kicked: 'A sua sessão do login único terminou. Entre de novo para continuar.',
    },
    { session: 'password', lastSso: null, kicked: null },
  ])(
    'a failed refresh in a $session session signs out once and rejects every waiting call with its 401',
    async ({ lastSso, kicked }) => {
      const c = await boot({ lastSso });
      const refreshes = refreshEndpoint(() => HttpResponse.json({ success: false }, { status: 401 }));
      server.use(http.get(`${BASE}/api/v1/portal/x`, unauthorized));
      const failures = await Promise.all(
        [1, 2, 3].map(() => c.apiClient.get('/v1/portal/x').catch((e: unknown) => e)),
      );
      for (const f of failures) expect(f).toMatchObject({ status: 401 });
      expect(refreshes).toHaveLength(1);
      expect(c.log.find('refresh_threw')).toHaveLength(1);
      expect(c.log.find('app_logout').map((l) => l.message)).toEqual([
        'app_logout {"source":"refresh_failed"}',
      ]);
      expect(c.log.find('logout_after_failed_refresh')).toHaveLength(1);
      expect(c.store.getState()).toMatchObject({ accessToken: null, sessionKickedMessage: kicked });
      await flush();
      expect(c.vault.has('refresh-token')).toBe(false);
    },
  );

  it.each([
    { answer: 'a 401', status: 401, body: { success: false }, signsOut: true },
    { answer: 'a 403', status: 403, body: { success: false }, signsOut: true },
    {
      answer: 'a refused refresh token',
      status: 400,
      body: { success: false, error: { code: 'INVALID_REFRESH_TOKEN', message: 'Invalid refresh token' } },
      signsOut: true,
    },
    { answer: 'a server error', status: 503, body: { success: false }, signsOut: false },
    { answer: 'a bad request of another kind', status: 400, body: { success: false }, signsOut: false },
  ])(
    'a refresh asked for by anyone but a REST call and answered with $answer signs out: $signsOut',
    async ({ status, body, signsOut }) => {
      const c = await boot({ lastSso: 'google' });
      refreshEndpoint(() => HttpResponse.json(body, { status }));
      // What the hub's stale-token rule or the proactive timer does: ask, and act on nothing.
      await expect(c.refreshAccessToken()).resolves.toBe(false);
      expect(c.log.find('app_logout').map((l) => l.message)).toEqual(
        signsOut ? ['app_logout {"source":"refresh_failed"}'] : [],
      );
      expect(c.store.getState().isAuthenticated()).toBe(!signsOut);
      expect(c.store.getState().sessionKickedMessage).toBe(signsOut ? SSO_ENDED : null);
    },
  );

  it('a refresh refused after the user signed out and in again leaves the new session alone', async () => {
    const c = await boot();
    let release: () => void = () => undefined;
    const held = new Promise<void>((r) => (release = r));
    refreshEndpoint(async () => {
      await held;
      return HttpResponse.json({ success: false }, { status: 401 });
    });
    const refresh = c.refreshAccessToken();
    await flush();
    c.store.getState().logout('settings_button');
    c.store.getState().setTokens(jwt(inMinutes(30)), 'refresh-2');
    release();
    await expect(refresh).resolves.toBe(false);
    expect(c.store.getState().refreshToken).toBe('refresh-2');
    expect(c.log.find('app_logout').map((l) => l.message)).toEqual([
      'app_logout {"source":"settings_button"}',
    ]);
  });

  it('treats a refresh answer without a token as a failure', async () => {
    const c = await boot();
    refreshEndpoint(() => HttpResponse.json({ success: true }));
    server.use(http.get(`${BASE}/api/v1/portal/x`, unauthorized));
    await expect(c.apiClient.get('/v1/portal/x')).rejects.toMatchObject({ status: 401 });
    expect(c.log.find('refresh_response_missing_token').map((l) => l.message)).toEqual([
      'refresh_response_missing_token {"success":true,"hasData":false}',
    ]);
    expect(c.store.getState().accessToken).toBeNull();
  });

  it('rejects a call answered 401 again after the refresh, without a second refresh', async () => {
    const c = await boot();
    const refreshes = refreshEndpoint(() => ok({ token: jwt(inMinutes(60)) }));
    meEndpoint();
    let hits = 0;
    server.use(http.get(`${BASE}/api/v1/portal/x`, () => (hits++, unauthorized())));
    await expect(c.apiClient.get('/v1/portal/x')).rejects.toMatchObject({ status: 401 });
    expect(hits).toBe(2);
    expect(refreshes).toHaveLength(1);
    expect(c.store.getState().isAuthenticated()).toBe(true);
  });

  it('drops a refresh answer that arrives after the user signed out', async () => {
    const c = await boot();
    let answer: (r: Response) => void = () => undefined;
    const refreshes = refreshEndpoint(() => new Promise<Response>((r) => (answer = r)));
    const me = meEndpoint();
    server.use(http.get(`${BASE}/api/v1/portal/x`, unauthorized));
    const call = c.apiClient.get('/v1/portal/x').catch((e: unknown) => e);
    await vi.waitFor(() => expect(refreshes).toHaveLength(1));
    c.store.getState().logout('settings_button');
    answer(
      HttpResponse.json({
        success: true,
        data: { token: jwt(inMinutes(60)), refresh_token: 'refresh-late' },
      }),
    );
    expect(await call).toMatchObject({ status: 401 });
    await flush();
    expect(c.store.getState()).toMatchObject({ accessToken: null, refreshToken: null });
    expect(c.vault.has('refresh-token')).toBe(false);
    expect(me).toHaveLength(0);
    expect(c.log.find('app_logout').map((l) => l.message)).toEqual([
      'app_logout {"source":"settings_button"}',
    ]);
  });

  it('a 401 on a sign-in call signs nobody out and starts no refresh', async () => {
    const c = await boot({ token: null, refresh: null });
    const refreshes = refreshEndpoint(() => ok({ token: jwt() }));
    server.use(
      http.post(`${BASE}/api/v1/auth/login`, () =>
        HttpResponse.json(
          { success: false, error: { message: 'Invalid email or password' } },
          { status: 401 },
        ),
      ),
    );
    c.store.getState().setPendingDial('5511999');
    const { authApi } = await import('../auth/authApi');
    const failure = await authApi
      .login({ email: 'a@x.com', password: 'wrong', client_type: 'desktop' })
      .catch((e: unknown) => e);
    expect(failure).toMatchObject({ status: 401, error: { message: 'Invalid email or password' } });
    expect(refreshes).toHaveLength(0);
    expect(c.log.find('app_logout')).toHaveLength(0);
    expect(c.log.find('refresh_token_missing')).toHaveLength(0);
    expect(c.store.getState().pendingDial?.number).toBe('5511999');
    expect(c.log.lines.map((l) => l.message).join('\n')).not.toContain('wrong');
  });

  it('does not refresh from a toast window', async () => {
    const c = await boot({ label: 'toast-1' });
    const refreshes = refreshEndpoint(() => ok({ token: jwt() }));
    server.use(http.get(`${BASE}/api/v1/portal/x`, unauthorized));
    await expect(c.apiClient.get('/v1/portal/x')).rejects.toMatchObject({ status: 401 });
    await expect(c.refreshAccessToken()).resolves.toBe(false);
    expect(refreshes).toHaveLength(0);
    expect(c.store.getState().accessToken).not.toBeNull();
  });
});

describe('the proactive refresh', () => {
  it.each([
    { what: 'ten minutes', exp: () => inMinutes(10), fireAfter: 9 * 60_000 },
    { what: 'thirty seconds', exp: () => Math.floor(Date.now() / 1000) + 30, fireAfter: 5_000 },
    { what: 'the past', exp: () => Math.floor(Date.now() / 1000) - 600, fireAfter: 5_000 },
  ])(
    'a token expiring in $what is refreshed after the right delay, armed at load',
    async ({ exp, fireAfter }) => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
      const c = await boot({ token: jwt(exp()) });
      const refreshes = refreshEndpoint(() => ok({ token: 'opaque-token-without-expiry' }));
      meEndpoint();
      await vi.advanceTimersByTimeAsync(fireAfter - 1_000);
      expect(c.log.find('proactive_refresh_firing')).toHaveLength(0);
      await vi.advanceTimersByTimeAsync(1_000);
      expect(c.log.find('proactive_refresh_firing')).toHaveLength(1);
      vi.useRealTimers();
      await vi.waitFor(() => expect(c.store.getState().accessToken).toBe('opaque-token-without-expiry'));
      expect(refreshes).toHaveLength(1);
    },
  );

  it('follows the stored token: re-armed for a new one, disarmed at sign-out; a failure neither signs out nor retries', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const c = await boot({ token: 'not-a-jwt' });
    const refreshes = refreshEndpoint(() => HttpResponse.json({}, { status: 500 }));
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(c.log.find('proactive_refresh_firing')).toHaveLength(0);

    c.store.getState().setTokens(jwt(inMinutes(2)), 'refresh-1');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(c.log.find('proactive_refresh_firing')).toHaveLength(1);
    vi.useRealTimers();
    await vi.waitFor(() => expect(c.log.find('refresh_threw')).toHaveLength(1));
    expect(c.store.getState().isAuthenticated()).toBe(true);

    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    c.store.getState().setTokens(jwt(inMinutes(2)), 'refresh-1');
    c.store.getState().logout('app_layout_button');
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(c.log.find('proactive_refresh_firing')).toHaveLength(1);
    expect(refreshes).toHaveLength(1);
  });

  describe('times a token by its own life and the server clock, whatever the local clock says', () => {
    const AHEAD = 7 * 60_000;
    /** A token the server issues at its now (the local time minus `skew`) that lives `lifeS` seconds. */
    const issued = (lifeS: number, skew: number) => {
      const iat = Math.floor((Date.now() - skew) / 1000);
      return jwt(iat + lifeS, { iat });
    };
    it.each([
      { what: 'a 10-minute token', lifeS: 600, skew: 0, hub: false, fireAfter: 540_000 },
      {
        what: 'a 60-second token, at three quarters of its life',
        lifeS: 60,
        skew: 0,
        hub: false,
        fireAfter: 45_000,
      },
      { what: 'a 20-second token', lifeS: 20, skew: 0, hub: false, fireAfter: 15_000 },
      {
        what: 'a 5-minute token, local clock 7 min ahead, no hub frame yet',
        lifeS: 300,
        skew: AHEAD,
        hub: false,
        fireAfter: 240_000,
      },
      {
        what: 'a 5-minute token, local clock 7 min ahead, by the hub estimate',
        lifeS: 300,
        skew: AHEAD,
        hub: true,
        fireAfter: 240_000,
      },
      {
        what: 'a 60-second token, local clock 7 min behind',
        lifeS: 60,
        skew: -AHEAD,
        hub: false,
        fireAfter: 45_000,
      },
      {
        what: 'a 60-second token, local clock 7 min ahead, by the hub estimate',
        lifeS: 60,
        skew: AHEAD,
        hub: true,
        fireAfter: 45_000,
      },
    ])('$what is refreshed once, after $fireAfter ms', async ({ lifeS, skew, hub, fireAfter }) => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
      vi.setSystemTime(Date.parse('2026-03-02T12:00:00Z'));
      const c = await boot({ token: 'not-a-jwt' });
      refreshEndpoint(() => ok({ token: 'opaque-token-without-expiry' }));
      meEndpoint();
      if (hub) {
        const clock = await import('./serverClock');
        clock.noteServerTimestamp(new Date(Date.now() - skew).toISOString());
      }
      c.store.getState().setTokens(issued(lifeS, skew), 'refresh-1');
      await vi.advanceTimersByTimeAsync(fireAfter - 1_000);
      expect(c.log.find('proactive_refresh_firing')).toHaveLength(0);
      await vi.advanceTimersByTimeAsync(1_000);
      expect(c.log.find('proactive_refresh_firing')).toHaveLength(1);
    });

    it('refreshes a 60-second token about every 45 s with the local clock 7 min ahead, never in a loop', async () => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
      vi.setSystemTime(Date.parse('2026-03-02T12:00:00Z'));
      const c = await boot({ token: 'not-a-jwt' });
      const refreshes = refreshEndpoint(() => ok({ token: issued(60, AHEAD) }));
      meEndpoint();
      c.store.getState().setTokens(issued(60, AHEAD), 'refresh-1');
      // Ten minutes of shift: 13 refreshes (at 45 s, 90 s, ... 585 s), each answered with a new 60-s token.
      for (let s = 0; s < 600; s++) await vi.advanceTimersByTimeAsync(1_000);
      expect(refreshes).toHaveLength(13);
      expect(c.log.find('token_refreshed')).toHaveLength(13);
    });
  });

  it('never arms a timer that would overflow and fire at once', async () => {
    // Real timers: the platform, not the fake clock, turns an over-long delay into an immediate one.
    const justPastTheLimit = Math.floor((Date.now() + 60_000 + 2 ** 31 + 10_000) / 1000);
    const c = await boot({ token: jwt(justPastTheLimit) });
    refreshEndpoint(() => ok({ token: jwt(justPastTheLimit) }));
    await new Promise((r) => setTimeout(r, 30));
    expect(c.log.find('proactive_refresh_firing')).toHaveLength(0);
  });

  it.each([
    [
      'a payload with "-" and "_" and no padding',
      `x.${b64url('{"exp":1700000000,"n":"?>?~"}')}.y`,
      1_700_000_000_000,
    ],
    ['a padded payload', `x.${btoa('{"exp":1}')}.y`.replace(/\+/g, '-'), 1000],
    ['no exp', `x.${b64url('{"sub":"a"}')}.y`, null],
    ['a text exp', `x.${b64url('{"exp":"1"}')}.y`, null],
    ['no dots', 'opaque', null],
    ['a payload that is no JSON', `x.${b64url('not json')}.y`, null],
    ['bad characters', 'x.a*b.y', null],
  ])('reads the expiry of %s', async (_what, token, expected) => {
    const { tokenExpiryMs } = await boot();
    expect(tokenExpiryMs(token)).toBe(expected);
  });
});

describe('refreshSipCredentials', () => {
  it('stores the credentials; `changed` is false for the same wrapped password; a failure keeps what was stored', async () => {
    const c = await boot();
    meEndpoint();
    await expect(c.refreshSipCredentials()).resolves.toBe(true);
    await expect(c.refreshSipCredentials()).resolves.toBe(true);
    expect(c.log.find('sip_credentials_refreshed').map((l) => l.message)).toEqual([
      'sip_credentials_refreshed {"changed":true}',
      'sip_credentials_refreshed {"changed":false}',
    ]);
    server.use(http.get(`${BASE}/api/v1/portal/me`, () => HttpResponse.json({}, { status: 503 })));
    await expect(c.refreshSipCredentials()).resolves.toBe(false);
    expect(c.log.find('sip_credentials_refresh_failed')).toHaveLength(1);
    expect(c.store.getState().sipEncryptedPassword).toBe('wrapped-1');
  });

  it('stores the name even without SIP credentials, and gives false without a session', async () => {
    const c = await boot();
    meEndpoint(null);
    await expect(c.refreshSipCredentials()).resolves.toBe(false);
    expect(c.store.getState()).toMatchObject({
      userName: 'Ana Souza',
      userEmail: 'ana@example.com',
      sipExtension: '',
    });
    c.store.getState().logout('app_layout_button');
    await expect(c.refreshSipCredentials()).resolves.toBe(false);
  });

  it('drops an answer wrapped for a token this window no longer holds', async () => {
    const c = await boot();
    let answer: () => void = () => undefined;
    server.use(
      http.get(
        `${BASE}/api/v1/portal/me`,
        () =>
          new Promise<Response>(
            (r) =>
              (answer = () => r(ok({ user: { name: 'Late' }, sip: { extension: '9', password: 'stale' } }))),
          ),
      ),
    );
    const pending = c.refreshSipCredentials();
    await flush();
    c.store.getState().logout('coordination_session_kicked');
    answer();
    await expect(pending).resolves.toBe(false);
    expect(c.store.getState()).toMatchObject({ userName: '', sipExtension: '', sipEncryptedPassword: '' });
  });
});
