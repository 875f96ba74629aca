import { delay, http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { HttpError } from '../session/apiClient';
import { installHostStub } from '../test/hostStub';
import {
  authRequest,
  httpStatusOf,
  resendTwoFactor,
  selectTenantContext,
  serverLogout,
  ssoLogin,
  verifyTwoFactor,
} from './authApi';

const SERVER = 'https://pbx.test';
const server = setupServer();

beforeAll(() => {
  installHostStub();
  server.listen({ onUnhandledRequest: 'error' });
});
afterEach(() => server.resetHandlers());
afterAll(() => server.close());

describe('authRequest', () => {
  it.each([
    {
      what: 'a 200 envelope with success false is a refusal with that error',
      reply: () => HttpResponse.json({ success: false, error: { code: 'RATE_LIMITED' } }),
      expected: { ok: false, status: 200, error: { code: 'RATE_LIMITED' } },
    },
    {
      what: 'a 204 without a body is a success without data',
      reply: () => new HttpResponse(null, { status: 204 }),
      expected: { ok: true, status: 204, data: undefined },
    },
    {
      what: 'a 500 that is no JSON is a refusal with an empty error',
      reply: () => new HttpResponse('<html>oops</html>', { status: 500 }),
      expected: { ok: false, status: 500, error: {} },
    },
    {
      what: 'a 401 with an envelope is a refusal, never an exception',
      reply: () =>
        HttpResponse.json(
          { success: false, error: { code: 'INVALID_CODE', message: 'bad' } },
          { status: 401 },
        ),
      expected: { ok: false, status: 401, error: { code: 'INVALID_CODE', message: 'bad' } },
    },
    {
      what: 'a 200 with data is a success',
      reply: () => HttpResponse.json({ success: true, data: { token: 'x' } }),
      expected: { ok: true, status: 200, data: { token: 'x' } },
    },
    {
      what: 'a JSON list is no envelope',
      reply: () => HttpResponse.json([1, 2], { status: 400 }),
      expected: { ok: false, status: 400, error: {} },
    },
    {
      what: 'no answer at all is status 0 without an error',
      reply: () => HttpResponse.error(),
      expected: { ok: false, status: 0 },
    },
  ])('$what', async ({ reply, expected }) => {
    server.use(http.post(`${SERVER}/probe`, reply));
    const result = await authRequest('POST', `${SERVER}/probe`, { a: 1 });
    expect(result).toStrictEqual(expected);
  });

  it('gives status 0 when the time limit passes or the caller aborts', async () => {
    server.use(http.get(`${SERVER}/slow`, async () => (await delay('infinite'), HttpResponse.json({}))));
    await expect(authRequest('GET', `${SERVER}/slow`, undefined, { timeoutMs: 30 })).resolves.toStrictEqual({
      ok: false,
      status: 0,
    });
    const controller = new AbortController();
    const pending = authRequest('GET', `${SERVER}/slow`, undefined, { signal: controller.signal });
    controller.abort();
    await expect(pending).resolves.toStrictEqual({ ok: false, status: 0 });
  });

  it('sends JSON only with a body, and adds no bearer of its own', async () => {
    const seen: { type: string | null; auth: string | null }[] = [];
    server.use(
      http.all(`${SERVER}/h`, ({ request }) => {
        seen.push({ type: request.headers.get('content-type'), auth: request.headers.get('authorization') });
        return HttpResponse.json({ success: true });
      }),
    );
    await authRequest('GET', `${SERVER}/h`);
    await authRequest('POST', `${SERVER}/h`, {});
    expect(seen).toEqual([
      { type: null, auth: null },
      { type: 'application/json', auth: null },
    ]);
  });
});

describe('the sign-in requests', () => {
  it('send their bodies and headers to the given server', async () => {
    const seen: Record<string, { body: unknown; headers: Record<string, string> }> = {};
    server.use(
      http.post(`${SERVER}/api/v1/auth/*`, async ({ request }) => {
        seen[new URL(request.url).pathname] = {
          body: await request.json(),
          headers: Object.fromEntries(request.headers.entries()),
        };
        return HttpResponse.json({ success: true, data: {} });
      }),
    );
    await ssoLogin(SERVER, 'the-assertion', 'the-verifier');
    await verifyTwoFactor(SERVER, '2fa-token', '123456');
    await resendTwoFactor(SERVER, '2fa-token');
    await selectTenantContext(SERVER, { temp_token: 'tmp', context_type: 'tenant', tenant_id: 7 });
    await expect(serverLogout(SERVER, 'access-1', 'refresh-1')).resolves.toBeUndefined();

    expect(seen['/api/v1/auth/sso/login'].body).toEqual({
      assertion: 'the-assertion',
      code_verifier: 'the-verifier',
      client_type: 'desktop',
    });
    expect(seen['/api/v1/auth/verify-2fa'].body).toEqual({ two_factor_token: '2fa-token', code: '123456' });
    expect(seen['/api/v1/auth/verify-2fa/resend'].body).toEqual({ two_factor_token: '2fa-token' });
    expect(seen['/api/v1/auth/select-context']).toMatchObject({
      body: { temp_token: 'tmp', context_type: 'tenant', tenant_id: 7 },
      headers: { 'x-qev-client-type': 'desktop' },
    });
    expect(seen['/api/v1/auth/logout']).toMatchObject({
      body: { refresh_token: 'refresh-1' },
      headers: { authorization: 'Bearer access-1' },
    });
  });

  it('serverLogout gives nothing whatever the outcome', async () => {
    server.use(http.post(`${SERVER}/api/v1/auth/logout`, () => HttpResponse.error()));
    await expect(serverLogout(SERVER, 'a', '')).resolves.toBeUndefined();
  });
});

describe('httpStatusOf', () => {
  it('reads REST client failures only', () => {
    const failure = new HttpError({
      message: 'x',
      status: 0,
      requestSent: true,
      method: 'GET',
      url: '/v1/x',
    });
    expect(httpStatusOf(failure)).toBe(0);
    expect(
      httpStatusOf(new HttpError({ message: 'x', status: 403, requestSent: true, method: 'GET', url: '/' })),
    ).toBe(403);
    expect(httpStatusOf(new Error('other'))).toBeNull();
    expect(httpStatusOf('text')).toBeNull();
  });
});
