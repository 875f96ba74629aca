import { http, HttpResponse } from 'msw';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HttpError } from '../session/apiClient';
import { openFreshWindow } from '../test/freshWindow';
import { mockNetwork } from '../test/mockNetwork';
import { sipCredentialsOf } from '../session/sessionFields';
import { loginErrorMessage, passwordSignInErrorText } from './signIn';

const BASE = 'https://pbx.test';
const server = mockNetwork();

afterEach(() => localStorage.clear());

/** A fresh module graph: a new document with the given persisted session fields. */
async function boot(state: Record<string, unknown> = {}) {
  const { stub, vault } = await openFreshWindow({ state });
  const { useSessionStore, whenSessionSecretsLoaded } = await import('../session/sessionStore');
  await whenSessionSecretsLoaded();
  const signIn = await import('./signIn');
  const { HttpError: FreshHttpError } = await import('../session/apiClient');
  const errors: string[] = [];
  const navigated: string[] = [];
  const page = (form = { email: 'ana@empresa.com.br', password: 'S3nha!', remember: true }) => ({
    showError: (t: string) => errors.push(t),
    navigate: (to: string) => navigated.push(to),
    form,
  });
  return { ...signIn, FreshHttpError, store: useSessionStore, stub, vault, errors, navigated, page };
}

const SESSION = {
  token: 'access-1',
  refresh_token: 'refresh-1',
  identity: { email: 'ana@empresa.com.br', display_name: 'Ana S.' },
  current_context: {
    features: [],
    tenant_features: { teams: true, knowledge: true, wfm: false },
    agent_number: '2001',
    quilmo_apps: ['teams'],
    update_channel: 'BETA',
  },
};

const ME = {
  success: true,
  data: {
    user: { name: 'Ana Souza', features: ['softphone', 'agent'] },
    coordination_ws: 'wss://pbx.test/ws',
    sip: {
      extension: '1001',
      username: '1001',
      password: 'wrapped',
      server: 'wss://sip',
      domain: 'pbx',
      transport: 'wss',
    },
  },
};

interface Seen {
  url: string;
  headers: Headers;
  body: unknown;
}

function record(seen: Seen[]) {
  return async ({ request }: { request: Request }) => {
    const text = await request.text();
    seen.push({ url: request.url, headers: request.headers, body: text ? JSON.parse(text) : null });
  };
}

describe('loginErrorMessage', () => {
  it.each([
    [undefined, 500, '', 'Falha ao realizar login'],
    ['', 401, '', 'Falha ao realizar login'],
    [
      'Account is locked',
      401,
      '',
      'Conta bloqueada temporariamente por excesso de tentativas. Aguarde alguns minutos ou contate o administrador.',
    ],
    ['Unauthorized', 401, '', 'Não autorizado'],
    [
      'Validation failed',
      400,
      'client_type is required',
      'Este servidor ainda não suporta esta versão do Quilmo. Peça ao administrador para atualizar o PABX.',
    ],
    [
      'missing ClientType',
      400,
      '',
      'Este servidor ainda não suporta esta versão do Quilmo. Peça ao administrador para atualizar o PABX.',
    ],
    ['Validation failed', 422, 'client_type is required', 'Validation failed'],
    ['Wrong', 401, '', 'E-mail ou senha inválidos'],
    ['Nope', 403, '', 'Acesso negado'],
    ['Slow down', 429, '', 'Muitas tentativas. Aguarde um momento.'],
    ['Bad gateway', 502, '', 'Erro no servidor. Tente novamente.'],
    ['Something odd', 418, '', 'Something odd'],
    // Not the server's words: an address that does not lead to its API.
    [
      'No route for POST /%20api/api/v1/auth/login',
      404,
      '',
      'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.',
    ],
    [
      '<html><body>Not Found</body></html>',
      undefined,
      '',
      'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.',
    ],
    // Names of the object prototype are no entries of the table.
    ['constructor', undefined, '', 'constructor'],
  ])('%j (status %j, details %j) → %j', (message, status, details, expected) => {
    expect(loginErrorMessage(message, status, details)).toBe(expected);
  });
});

describe('passwordSignInErrorText', () => {
  const CONNECT = 'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.';
  const answer = (status: number, body: unknown) =>
    new HttpError({
      message: 'x',
      status,
      statusText: 'Not Found',
      body,
      requestSent: true,
      method: 'post',
      url: '/',
    });
  const http401 = (body: unknown, statusText = 'Unauthorized') =>
    new HttpError({
      message: 'x',
      status: 401,
      statusText,
      body,
      requestSent: true,
      method: 'post',
      url: '/',
    });
  it.each<[string, unknown, string]>([
    [
      'the envelope message wins',
      http401({ error: { message: 'Invalid email or password' } }),
      'E-mail ou senha inválidos',
    ],
    ['without one, the status text when it is a key', http401({}), 'Não autorizado'],
    ['without either, the fallback', http401(null, ''), 'Falha ao realizar login'],
    [
      "not the server's answer: a page",
      answer(404, '<!DOCTYPE html><html><body>Not Found</body></html>'),
      CONNECT,
    ],
    [
      "not the server's answer: a framework's own",
      answer(404, { statusCode: 404, error: 'Not Found' }),
      CONNECT,
    ],
    [
      "a failing gateway's page",
      answer(502, '<html>Bad Gateway</html>'),
      'Erro no servidor. Tente novamente.',
    ],
    [
      'details of a 400 are read',
      new HttpError({
        message: 'x',
        status: 400,
        body: {
          error: { message: 'Validation failed', details: [{ field: 'x' }, { message: 'client_type' }] },
        },
        requestSent: true,
        method: 'post',
        url: '/',
      }),
      'Este servidor ainda não suporta esta versão do Quilmo. Peça ao administrador para atualizar o PABX.',
    ],
    [
      'no answer',
      new HttpError({ message: 'Network Error', status: 0, requestSent: true, method: 'post', url: '/' }),
      'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.',
    ],
    [
      'never sent',
      new HttpError({ message: 'bad url', status: 0, requestSent: false, method: 'post', url: '/' }),
      'Erro inesperado ao tentar conectar.',
    ],
    ['another error', new Error('quebrou'), 'quebrou'],
    ['no error object', 'boom', 'Erro ao conectar ao servidor'],
  ])('%s', (_what, error, expected) => {
    expect(passwordSignInErrorText(error)).toBe(expected);
  });
});

describe('sipCredentialsOf', () => {
  it('keeps texts, takes an unquoted number as its text and empties anything else', () => {
    expect(
      sipCredentialsOf({
        extension: 1001,
        username: '1001',
        password: 'wrapped',
        server: null,
        domain: {},
        transport: true,
      }),
    ).toEqual({
      extension: '1001',
      username: '1001',
      password: 'wrapped',
      server: '',
      domain: '',
      transport: '',
    });
    expect(sipCredentialsOf({ extension: Number.NaN })).toMatchObject({ extension: '', password: '' });
  });
});

describe('finishSignIn', () => {
  it('selects the first tenant context, fetches the profile and fills the session in one go', async () => {
    const t = await boot({ sipExtension: 'old' });
    const seen: Seen[] = [];
    server.use(
      http.post(`${BASE}/api/v1/auth/select-context`, async (info) => {
        await record(seen)(info);
        return HttpResponse.json({ success: true, data: SESSION });
      }),
      http.get(`${BASE}/api/v1/portal/me`, async (info) => {
        await record(seen)(info);
        return HttpResponse.json(ME);
      }),
    );
    const answer = {
      requires_context_selection: true,
      temp_token: 'temp-1',
      contexts: [
        { type: 'platform', tenant_id: null },
        { type: 'tenant', tenant_id: 't-first' },
        { type: 'tenant', tenant_id: 't-second' },
      ],
    };

    expect(await t.finishSignIn(answer, BASE, null, t.page())).toBe(true);

    expect(seen[0].body).toEqual({ temp_token: 'temp-1', context_type: 'tenant', tenant_id: 't-first' });
    expect(seen[0].headers.get('x-qev-client-type')).toBe('desktop');
    expect(seen[1].headers.get('authorization')).toBe('Bearer access-1');
    const s = t.store.getState();
    expect(s).toMatchObject({
      apiBaseUrl: BASE,
      accessToken: 'access-1',
      refreshToken: 'refresh-1',
      userName: 'Ana Souza',
      userEmail: 'ana@empresa.com.br',
      // An empty context list gives way to the profile's features.
      features: ['softphone', 'agent'],
      tenantFeatures: ['knowledge', 'teams'],
      agentNumber: '2001',
      teamsAllowed: true,
      updateChannel: 'stable',
      coordinationWS: 'wss://pbx.test/ws',
      sipExtension: '1001',
      sipEncryptedPassword: 'wrapped',
      lastSso: null,
      rememberPassword: true,
      savedEmail: 'ana@empresa.com.br',
      savedPasswordServer: BASE,
    });
    expect(t.navigated).toEqual(['/']);
    expect(t.stub.transport.calls.some((c) => c.name === 'plugin:window|maximize')).toBe(true);
    await vi.waitFor(() => expect(t.vault.get('saved-password')).toBe('S3nha!'));
    expect(localStorage.getItem('qev-uc-auth')).not.toContain('S3nha!');
  });

  it('refuses a user whose contexts hold no tenant, without asking the server', async () => {
    const t = await boot();
    const answer = { requires_context_selection: true, temp_token: 'x', contexts: [{ type: 'platform' }] };
    expect(await t.finishSignIn(answer, BASE, null, t.page())).toBe(false);
    expect(t.errors).toEqual(['Esta conta não tem acesso via softphone.']);
    expect(t.store.getState().accessToken).toBeNull();
  });

  it.each([
    [
      'no answer',
      () => HttpResponse.error(),
      'Não foi possível conectar ao servidor. Verifique a sua conexão e tente de novo.',
    ],
    [
      'a refusal',
      () => HttpResponse.json({ success: false, error: { message: 'Token expired' } }, { status: 401 }),
      'Sessão expirada. Faça login novamente.',
    ],
    ['a success without data', () => HttpResponse.json({ success: true }), 'Falha ao realizar login'],
  ])('words a failed context selection: %s', async (_what, reply, expected) => {
    const t = await boot();
    server.use(http.post(`${BASE}/api/v1/auth/select-context`, reply));
    const answer = {
      requires_context_selection: true,
      temp_token: 'x',
      contexts: [{ type: 'tenant', tenant_id: 1 }],
    };
    expect(await t.finishSignIn(answer, BASE, null, t.page())).toBe(false);
    expect(t.errors).toEqual([expected]);
  });

  it('refuses an answer without a session token', async () => {
    const t = await boot();
    expect(await t.finishSignIn({ identity: {} }, BASE, null, t.page())).toBe(false);
    expect(t.errors).toEqual(['Resposta de login inválida.']);
  });

  it('ends the new server session and stores nothing when the profile fails', async () => {
    const t = await boot();
    const logouts: Seen[] = [];
    server.use(
      http.get(`${BASE}/api/v1/portal/me`, () => HttpResponse.json({ success: false }, { status: 500 })),
      http.post(`${BASE}/api/v1/auth/logout`, async (info) => {
        await record(logouts)(info);
        return HttpResponse.json({ success: true });
      }),
    );
    const failure = await t.finishSignIn(SESSION, BASE, null, t.page()).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(t.FreshHttpError);
    expect((failure as HttpError).status).toBe(500);
    await vi.waitFor(() => expect(logouts).toHaveLength(1));
    expect(logouts[0].body).toEqual({ refresh_token: 'refresh-1' });
    expect(logouts[0].headers.get('authorization')).toBe('Bearer access-1');
    expect(t.store.getState()).toMatchObject({ accessToken: null, apiBaseUrl: '' });
    expect(t.navigated).toEqual([]);
  });

  it('keeps the SIP fields without a sip record and forgets the remembered sign-in when not asked', async () => {
    const t = await boot({
      rememberPassword: true,
      savedEmail: 'old@x',
      savedPasswordServer: BASE,
      autoLogin: true,
      sipExtension: '1999',
    });
    t.vault.set('saved-password', 'old');
    server.use(
      http.get(`${BASE}/api/v1/portal/me`, () =>
        HttpResponse.json({ success: true, data: { user: { name: '' } } }),
      ),
    );
    const answer = { token: 'a', current_context: { features: ['chat'], quilmo_apps: ['teams'] } };
    const page = t.page({ email: 'bia@x', password: 'p', remember: false });
    expect(await t.finishSignIn(answer, BASE, null, page)).toBe(true);
    expect(t.store.getState()).toMatchObject({
      // No identity: the e-mail as typed stands for both.
      userName: 'bia@x',
      userEmail: 'bia@x',
      features: ['chat'],
      tenantFeatures: null,
      teamsAllowed: false,
      refreshToken: '',
      sipExtension: '1999',
      rememberPassword: false,
      savedEmail: '',
      savedPassword: '',
      savedPasswordServer: '',
      autoLogin: false,
    });
    await vi.waitFor(() => expect(t.vault.has('saved-password')).toBe(false));
  });

  it('after single sign-on records the provider and leaves the remembered password alone', async () => {
    const t = await boot({ rememberPassword: true, savedEmail: 'ana@x', savedPasswordServer: BASE });
    server.use(http.get(`${BASE}/api/v1/portal/me`, () => HttpResponse.json({ success: true, data: {} })));
    expect(await t.finishSignIn({ token: 'a' }, BASE, 'google', t.page())).toBe(true);
    expect(t.store.getState()).toMatchObject({
      lastSso: 'google',
      userEmail: '',
      userName: '',
      rememberPassword: true,
      savedEmail: 'ana@x',
    });

    expect(await t.finishSignIn({}, BASE, 'microsoft', t.page())).toBe(false);
    expect(t.stub.find('sso_not_finished').map((l) => l.message)).toEqual([
      'sso_not_finished {"reason":"answer_without_session"}',
    ]);
  });
});
