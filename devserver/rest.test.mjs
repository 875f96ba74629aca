import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { unwrapSipPassword } from './src/crypto.mjs';
import { DEMO_PASSWORD } from './src/seed.mjs';
import { ANA, call, control, signIn, startServer } from './fixtures.mjs';

let dev;
before(async () => {
  dev = await startServer();
});
after(() => dev.close());
beforeEach(() => control(dev, '/reset'));

const login = (email, password = DEMO_PASSWORD, extra = { client_type: 'desktop' }) =>
  call(dev, 'POST', '/api/v1/auth/login', { body: { email, password, ...extra } });

describe('sign-in', () => {
  test('refusals carry the messages the sign-in page knows', async () => {
    const cases = [
      [ANA, 'wrong', 401, 'Invalid email or password'],
      ['ninguem@demo.quilmo.test', DEMO_PASSWORD, 401, 'Invalid email or password'],
      ['marcos.rocha@demo.quilmo.test', DEMO_PASSWORD, 403, 'Account is locked'],
      ['fernanda.dias@demo.quilmo.test', DEMO_PASSWORD, 403, 'Account is disabled'],
    ];
    for (const [email, password, status, message] of cases) {
      const res = await login(email, password);
      assert.equal(res.status, status, email);
      assert.equal(res.body.success, false);
      assert.equal(res.body.error.message, message);
    }
    const noClientType = await login(ANA, DEMO_PASSWORD, {});
    assert.equal(noClientType.status, 400);
    assert.ok(noClientType.body.error.details.some((d) => d.message.includes('client_type')));
  });

  test('a one-tenant user gets a session with the tenant context', async () => {
    const res = await login(ANA);
    assert.equal(res.status, 200);
    const data = res.body.data;
    assert.equal(data.identity.email, ANA);
    assert.equal(data.current_context.agent_number, '2001');
    assert.deepEqual(data.current_context.tenant_features, { knowledge: true, wfm: true, teams: true, reports: true });
    assert.ok(data.current_context.features.includes('agent'));
    // The access token is a JWT whose payload carries a numeric expiry.
    const payload = JSON.parse(Buffer.from(data.token.split('.')[1], 'base64url').toString());
    assert.equal(typeof payload.exp, 'number');
    assert.ok(payload.exp * 1000 > Date.now());
  });

  test('second factor: a wrong code is refused, the e-mailed code opens the session, resend replaces it', async () => {
    const first = await login('beatriz.lima@demo.quilmo.test');
    assert.equal(first.body.data.requires_2fa, true);
    const token = first.body.data.two_factor_token;
    const wrong = await call(dev, 'POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: token, code: '000000x' } });
    assert.equal(wrong.status, 400);
    assert.match(wrong.body.error.message.toLowerCase(), /invalid/);

    const old = (await call(dev, 'GET', '/__control/two-factor-code?email=beatriz.lima@demo.quilmo.test')).body.data.code;
    assert.equal((await call(dev, 'POST', '/api/v1/auth/verify-2fa/resend', { body: { two_factor_token: token } })).status, 200);
    const fresh = (await call(dev, 'GET', '/__control/two-factor-code?email=beatriz.lima@demo.quilmo.test')).body.data.code;
    if (old !== fresh) {
      const stale = await call(dev, 'POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: token, code: old } });
      assert.equal(stale.status, 400);
    }
    const good = await call(dev, 'POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: token, code: fresh } });
    assert.equal(good.status, 200);
    assert.ok(good.body.data.token);
    // The challenge is spent.
    const again = await call(dev, 'POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: token, code: fresh } });
    assert.equal(again.status, 400);
  });

  test('five wrong codes end the challenge with a "too many" message', async () => {
    const token = (await login('beatriz.lima@demo.quilmo.test')).body.data.two_factor_token;
    let last;
    for (let i = 0; i < 5; i += 1) {
      last = await call(dev, 'POST', '/api/v1/auth/verify-2fa', { body: { two_factor_token: token, code: 'nope' } });
    }
    assert.match(last.body.error.message.toLowerCase(), /too many/);
    const code = (await call(dev, 'GET', '/__control/two-factor-code?email=beatriz.lima@demo.quilmo.test')).status;
    assert.equal(code, 404);
  });

  test('context selection: asked for several contexts, needs the client-type header and a tenant', async () => {
    const first = (await login('rafael.costa@demo.quilmo.test')).body.data;
    assert.equal(first.requires_context_selection, true);
    assert.deepEqual(
      first.contexts.map((c) => c.type),
      ['platform', 'tenant', 'tenant'],
    );
    const body = { temp_token: first.temp_token, context_type: 'tenant', tenant_id: first.contexts[1].tenant_id };
    const noHeader = await call(dev, 'POST', '/api/v1/auth/select-context', { body });
    assert.equal(noHeader.status, 400);
    assert.match(JSON.stringify(noHeader.body.error), /client_type/i);
    const chosen = await call(dev, 'POST', '/api/v1/auth/select-context', { body, headers: { 'X-QEV-Client-Type': 'desktop' } });
    assert.equal(chosen.status, 200);
    assert.equal(chosen.body.data.current_context.tenant_id, 't-atlantico');

    const platformOnly = (await login('juliana.alves@demo.quilmo.test')).body.data;
    assert.equal(platformOnly.requires_context_selection, true);
    assert.ok(platformOnly.contexts.every((c) => c.type !== 'tenant'));
  });
});

describe('tokens', () => {
  test('refresh rotates the pair; the old refresh token stops working; an expired access token gets 401', async () => {
    const s = await signIn(dev);
    const r1 = await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: s.refresh_token } });
    assert.equal(r1.status, 200);
    assert.notEqual(r1.body.data.refresh_token, s.refresh_token);
    assert.notEqual(r1.body.data.token, s.token);
    const reused = await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: s.refresh_token } });
    assert.equal(reused.status, 401);

    assert.equal((await call(dev, 'GET', '/api/v1/portal/me', { token: r1.body.data.token })).status, 200);
    await control(dev, '/expire-token', { email: ANA });
    const expired = await call(dev, 'GET', '/api/v1/portal/me', { token: r1.body.data.token });
    assert.equal(expired.status, 401);
    assert.equal(expired.body.error.message, 'Token expired');
    // The refresh token still renews the session.
    const r2 = await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: r1.body.data.refresh_token } });
    assert.equal((await call(dev, 'GET', '/api/v1/portal/me', { token: r2.body.data.token })).status, 200);
  });

  test('access tokens expire on their own after the configured lifetime', async (t) => {
    // The server's clock alone is faked (its timers and sockets run as ever), from the start of a second:
    // a token's expiry is a whole second, so one issued then lives exactly its lifetime.
    t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2026, 2, 5, 12, 0, 0) });
    await control(dev, '/config', { access_ttl_s: 60 });
    const s = await signIn(dev);
    const me = async () => (await call(dev, 'GET', '/api/v1/portal/me', { token: s.token })).status;
    assert.equal(await me(), 200);
    t.mock.timers.tick(59_999);
    assert.equal(await me(), 200, 'a millisecond before its lifetime is over');
    t.mock.timers.tick(1);
    assert.equal(await me(), 401, 'once its lifetime is over');
  });

  test('logout ends the session: neither the access nor the refresh token works afterwards', async () => {
    const s = await signIn(dev);
    const out = await call(dev, 'POST', '/api/v1/auth/logout', { token: s.token, body: { refresh_token: s.refresh_token } });
    assert.equal(out.status, 200);
    assert.equal((await call(dev, 'GET', '/api/v1/portal/me', { token: s.token })).status, 401);
    assert.equal((await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: s.refresh_token } })).status, 401);
  });

  test('requests without a valid bearer are refused', async () => {
    for (const token of [undefined, 'abc.def.ghi', 'not-a-token']) {
      const res = await call(dev, 'GET', '/api/v1/portal/contacts', { token });
      assert.equal(res.status, 401, String(token));
      assert.equal(res.body.success, false);
    }
  });
});

describe('profile', () => {
  test('the SIP password comes wrapped for the very access token of the call', async () => {
    const s = await signIn(dev);
    const me = (await call(dev, 'GET', '/api/v1/portal/me', { token: s.token })).body.data;
    assert.equal(me.user.name, 'Ana Souza');
    assert.equal(me.sip.extension, '1001');
    assert.equal(unwrapSipPassword(me.sip.password, s.token), 'sip-1001-Vx7q');
    assert.match(me.coordination_ws, /^ws:\/\/127\.0\.0\.1:\d+\/ws$/);
    // Another token cannot open it: the client must fetch the profile again after a refresh.
    const r = (await call(dev, 'POST', '/api/v1/auth/refresh', { body: { refresh_token: s.refresh_token } })).body.data;
    assert.throws(() => unwrapSipPassword(me.sip.password, r.token));
    const me2 = (await call(dev, 'GET', '/api/v1/portal/me', { token: r.token })).body.data;
    assert.equal(unwrapSipPassword(me2.sip.password, r.token), 'sip-1001-Vx7q');
  });

  test('the control token is refused with TEAMS_DISABLED to users without the Teams app', async () => {
    const ana = await signIn(dev);
    assert.equal((await call(dev, 'GET', '/api/v1/portal/control/token', { token: ana.token })).status, 200);
    const carlos = await signIn(dev, 'carlos.pereira@demo.quilmo.test');
    const refused = await call(dev, 'GET', '/api/v1/portal/control/token', { token: carlos.token });
    assert.equal(refused.status, 403);
    assert.equal(refused.body.error.code, 'TEAMS_DISABLED');
  });
});

describe('faults and transport', () => {
  test('a fault applies to the next call of its path only', async () => {
    const s = await signIn(dev);
    await control(dev, '/fault', { path: '/api/v1/portal/contacts', status: 503 });
    const failed = await call(dev, 'GET', '/api/v1/portal/contacts', { token: s.token });
    assert.equal(failed.status, 503);
    assert.equal(failed.body.error.code, 'INJECTED_FAULT');
    assert.equal((await call(dev, 'GET', '/api/v1/portal/contacts', { token: s.token })).status, 200);

    await control(dev, '/fault', { path: '/api/v1/portal/contacts', drop: true });
    await assert.rejects(call(dev, 'GET', '/api/v1/portal/contacts', { token: s.token }));

    await control(dev, '/fault', { path: '/api/v1/portal/contacts', delay_ms: 300 });
    const t0 = Date.now();
    assert.equal((await call(dev, 'GET', '/api/v1/portal/contacts', { token: s.token })).status, 200);
    assert.ok(Date.now() - t0 >= 280);
  });

  test('CORS answers the app origin and local pages, nobody else', async () => {
    const cases = [
      ['app://main', true],
      ['http://127.0.0.1:5173', true],
      ['http://localhost:4173', true],
      ['https://example.com', false],
      ['null', false],
    ];
    for (const [origin, allowed] of cases) {
      const res = await fetch(`${dev.url}/api/v1/auth/login`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type,authorization' },
      });
      assert.equal(res.status, 204);
      assert.equal(res.headers.get('access-control-allow-origin'), allowed ? origin : null, origin);
    }
  });

  test('every answer is an envelope and carries a request id', async () => {
    const res = await call(dev, 'GET', '/api/v1/nowhere');
    assert.equal(res.status, 404);
    assert.deepEqual(Object.keys(res.body), ['success', 'data', 'error']);
    assert.ok(res.headers.get('x-request-id'));
    const badJson = await fetch(`${dev.url}/api/v1/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{' });
    assert.equal(badJson.status, 400);
  });
});

describe('call history', () => {
  test('pages newest first, counts unseen missed calls, and honours seen and clear', async () => {
    const s = await signIn(dev);
    const page = (q = '') => call(dev, 'GET', `/api/v1/portal/call-history${q}`, { token: s.token }).then((r) => r.body.data);
    const first = await page('?limit=2&include_elsewhere=0');
    assert.equal(first.entries.length, 2);
    assert.equal(first.has_more, true);
    assert.equal(first.filters_applied, false);
    assert.ok(first.entries[0].started_at > first.entries[1].started_at);
    assert.equal(first.missed_unseen, 1);
    const last = first.entries[1];
    const older = await page(`?limit=2&before=${encodeURIComponent(last.started_at)}&before_id=${last.id}`);
    assert.deepEqual(older.entries.map((e) => e.status), ['missed']);
    assert.equal(older.has_more, false);
    assert.equal((await page('?kind=missed')).filters_applied, true);

    const seen = await call(dev, 'POST', '/api/v1/portal/call-history/seen', { token: s.token, body: {} });
    assert.ok(seen.body.data.missed_seen_at);
    assert.equal((await page()).missed_unseen, 0);
    const cleared = await call(dev, 'DELETE', '/api/v1/portal/call-history', { token: s.token });
    assert.ok(cleared.body.data.cleared_before);
    assert.deepEqual((await page()).entries, []);
  });
});
