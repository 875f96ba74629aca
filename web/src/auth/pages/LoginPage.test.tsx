import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { openFreshWindow } from '../../test/freshWindow';
import { signAssertion, TEST_HUB } from '../sso/testdata/signAssertion';

// This build trusts the throwaway hub of the tests.
vi.mock('../sso/ssoSettings', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../sso/ssoSettings')>();
  const keys = (await import('../sso/testdata/hubTestKeys.json')).default;
  return { ...actual, SSO_HUB_URL: keys.hub, SSO_ASSERTION_KEYS: keys.keys.map((k) => k.public) };
});

// Each test evaluates the page's whole module graph afresh, which takes seconds on a loaded machine.
vi.setConfig({ testTimeout: 20_000 });

const BASE = 'https://pbx.test';
// Single sign-on is off on these servers and the hub offers nothing: the page shows the password form only.
const server = setupServer(
  http.get('*/api/v1/auth/sso/config', () => HttpResponse.json({ success: true, data: { enabled: false } })),
  http.get('*/providers', () => HttpResponse.json({ providers: {} })),
);

interface Call {
  path: string;
  body: Record<string, unknown> | null;
}
let calls: Call[] = [];

beforeAll(async () => {
  // Every test loads the page into a fresh module graph; transforming it once up front keeps the first
  // test's waits about the page, not about the loader.
  await import('./LoginPage');
  server.listen({ onUnhandledRequest: 'error' });
  server.events.on('request:start', async ({ request }) => {
    const text = await request.clone().text();
    calls.push({ path: new URL(request.url).pathname, body: text ? JSON.parse(text) : null });
  });
}, 30_000);
afterEach(() => {
  server.resetHandlers();
  vi.useRealTimers();
  localStorage.clear();
  calls = [];
});
afterAll(() => server.close());

const callsTo = (path: string) => calls.filter((c) => c.path === `/api/v1${path}`);

const SESSION = {
  token: 'access-1',
  refresh_token: 'refresh-1',
  identity: { email: 'ana@x', display_name: 'Ana' },
};

const signedInServer = () => [
  http.get(`${BASE}/api/v1/portal/me`, () =>
    HttpResponse.json({ success: true, data: { user: { name: 'Ana' } } }),
  ),
];

/** A new run of the UI on "/login", with this persisted state and a remembered password in the vault. */
async function mount(state: Record<string, unknown> = {}, password: string | null = null) {
  const { stub, vault } = await openFreshWindow({
    state,
    vault: password ? { 'saved-password': password } : {},
  });
  const { useSessionStore } = await import('../../session/sessionStore');
  const { LoginPage } = await import('./LoginPage');
  const ui = () => (
    <MemoryRouter initialEntries={['/login']}>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        <Route path="/" element={<div>página inicial</div>} />
      </Routes>
    </MemoryRouter>
  );
  const view = render(ui());
  return { store: useSessionStore, stub, vault, view, remount: () => render(ui()) };
}

function fillForm(email: string, password: string, serverText: string) {
  fireEvent.change(screen.getByLabelText('Email'), { target: { value: email } });
  fireEvent.change(screen.getByLabelText('Senha'), { target: { value: password } });
  fireEvent.change(screen.getByLabelText('Servidor'), { target: { value: serverText } });
}

const boxes = () => screen.getAllByLabelText(/^Dígito/) as HTMLInputElement[];
const codeRow = () => document.querySelector('[data-code-boxes]') as HTMLElement;
const paste = (text: string) => fireEvent.paste(codeRow(), { clipboardData: { getData: () => text } });

async function openCodeStep() {
  server.use(
    http.post(`${BASE}/api/v1/auth/login`, () =>
      HttpResponse.json({ success: true, data: { requires_2fa: true, two_factor_token: 'tf-1' } }),
    ),
  );
  const t = await mount();
  fillForm('bia@x', 'S3nha!', 'pbx.test');
  fireEvent.click(screen.getByRole('button', { name: 'Entrar' }));
  await screen.findByText('Verificação em duas etapas');
  return t;
}

describe('password sign-in', () => {
  it.each([
    'https://127.0.0.1:4630@evil.example',
    'pbx.test@evil.example',
    'https://user:pw@pbx.test',
    'file:///etc/passwd',
    'javascript://pbx.test/%0aalert(1)',
    'ftp://pbx.test',
  ])('refuses the server %j before anything is sent or stored', async (serverText) => {
    const t = await mount({ apiBaseUrl: 'https://old.test' });
    fillForm('ana@x', 'S3nha!', serverText);
    fireEvent.click(screen.getByRole('button', { name: 'Entrar' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.',
    );
    expect(callsTo('/auth/login')).toEqual([]);
    expect(t.store.getState().apiBaseUrl).toBe('https://old.test');
    expect(screen.getByRole('button', { name: 'Entrar' })).toBeEnabled();
  });

  it('shows a refused password, keeps the typed server and touches nothing else', async () => {
    server.use(
      http.post(`${BASE}/api/v1/auth/login`, () =>
        HttpResponse.json(
          { success: false, error: { code: 'INVALID_CREDENTIALS', message: 'Invalid email or password' } },
          { status: 401 },
        ),
      ),
    );
    const t = await mount({
      rememberPassword: true,
      savedEmail: 'old@x',
      savedPasswordServer: 'https://old.test',
    });
    t.store.getState().setSessionKickedMessage('Este usuário conectou em outro dispositivo');
    expect(await screen.findByText('Este usuário conectou em outro dispositivo')).toBeInTheDocument();

    fillForm('', '', '  pbx.test/ ');
    fireEvent.click(screen.getByRole('button', { name: 'Entrar' }));

    expect(await screen.findByRole('alert')).toHaveTextContent('E-mail ou senha inválidos');
    // Empty fields go to the server as they are.
    expect(callsTo('/auth/login').map((c) => c.body)).toEqual([
      { email: '', password: '', client_type: 'desktop' },
    ]);
    expect(screen.queryByText('Este usuário conectou em outro dispositivo')).toBeNull();
    expect(t.store.getState()).toMatchObject({
      apiBaseUrl: BASE,
      accessToken: null,
      rememberPassword: true,
      savedEmail: 'old@x',
      savedPasswordServer: 'https://old.test',
    });
    expect(callsTo('/auth/refresh')).toEqual([]);
    expect(t.stub.find('app_logout')).toEqual([]);
    expect(screen.getByLabelText('Servidor')).toHaveValue('  pbx.test/ ');
  });

  it('names an unreachable server, and disables the form while the attempt runs', async () => {
    let answer: () => void = () => undefined;
    server.use(
      http.post(
        `${BASE}/api/v1/auth/login`,
        () => new Promise<Response>((resolve) => (answer = () => resolve(HttpResponse.error()))),
      ),
    );
    await mount();
    fillForm('ana@x', 'pw', 'pbx.test');
    fireEvent.click(screen.getByRole('button', { name: 'Entrar' }));
    const busy = await screen.findByRole('button', { name: /Conectando/ });
    expect(busy).toBeDisabled();
    expect(screen.getByLabelText('Email')).toBeDisabled();
    act(() => answer());
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.',
    );
    expect(screen.getByRole('button', { name: 'Entrar' })).toBeEnabled();
  });

  it('signs in and remembers what was asked for', async () => {
    server.use(
      http.post(`${BASE}/api/v1/auth/login`, () => HttpResponse.json({ success: true, data: SESSION })),
      ...signedInServer(),
    );
    const t = await mount();
    fillForm('ana@x', 'S3nha!', 'https://pbx.test');
    fireEvent.click(screen.getByLabelText('Lembrar senha'));
    fireEvent.click(screen.getByLabelText('Logar automaticamente na inicialização'));
    // The automatic sign-in switch is stored at once, before any sign-in.
    expect(t.store.getState().autoLogin).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Entrar' }));

    expect(await screen.findByText('página inicial')).toBeInTheDocument();
    expect(t.store.getState()).toMatchObject({
      accessToken: 'access-1',
      rememberPassword: true,
      autoLogin: true,
      savedEmail: 'ana@x',
      savedPasswordServer: BASE,
    });
    await waitFor(() => expect(t.vault.get('saved-password')).toBe('S3nha!'));
  });

  it('offers automatic sign-in only with the remember switch, which turning off also clears', async () => {
    await mount({ rememberPassword: true, autoLogin: false });
    const auto = screen.getByLabelText('Logar automaticamente na inicialização');
    fireEvent.click(auto);
    expect(auto).toBeChecked();
    fireEvent.click(screen.getByLabelText('Lembrar senha'));
    expect(auto).not.toBeChecked();
    expect(auto).toBeDisabled();
    fireEvent.click(screen.getByLabelText('Lembrar senha'));
    expect(auto).not.toBeChecked();
  });
});

describe('remembered sign-in', () => {
  const REMEMBERED = {
    apiBaseUrl: 'http://pbx.test',
    rememberPassword: true,
    autoLogin: true,
    savedEmail: 'ana@x',
    savedPasswordServer: 'http://pbx.test',
  };

  it('signs in by itself once per run, with the stored server upgraded to https', async () => {
    server.use(
      http.post(`${BASE}/api/v1/auth/login`, () => HttpResponse.json({ success: true, data: SESSION })),
      ...signedInServer(),
    );
    const t = await mount(REMEMBERED, 'S3nha!');
    expect(screen.getByLabelText('Servidor')).toHaveValue('pbx.test');
    expect(await screen.findByText('página inicial')).toBeInTheDocument();
    expect(callsTo('/auth/login').map((c) => c.body)).toEqual([
      { email: 'ana@x', password: 'S3nha!', client_type: 'desktop' },
    ]);
    expect(t.store.getState().apiBaseUrl).toBe(BASE);

    // Signed out by a failed refresh in the same run: the page comes back, but no second automatic attempt.
    t.view.unmount();
    act(() => t.store.getState().logout('refresh_failed'));
    t.remount();
    await waitFor(() => expect(screen.getByLabelText('Senha')).toHaveValue('S3nha!'));
    expect(callsTo('/auth/login')).toHaveLength(1);
  });

  it('neither fills nor uses a password remembered for another server', async () => {
    await mount({ ...REMEMBERED, apiBaseUrl: 'https://other.test' }, 'S3nha!');
    expect(screen.getByLabelText('Servidor')).toHaveValue('other.test');
    expect(screen.getByLabelText('Email')).toHaveValue('ana@x');
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(screen.getByLabelText('Senha')).toHaveValue('');
    expect(callsTo('/auth/login')).toEqual([]);
  });
});

describe('second factor', () => {
  it('submits by itself once the last box is typed and finishes the sign-in', async () => {
    server.use(
      http.post(`${BASE}/api/v1/auth/verify-2fa`, () => HttpResponse.json({ success: true, data: SESSION })),
      ...signedInServer(),
    );
    await openCodeStep();
    expect(screen.getByText('bia@x')).toBeInTheDocument();
    await waitFor(() => expect(boxes()[0]).toHaveFocus());
    '123456'.split('').forEach((d, i) => fireEvent.change(boxes()[i], { target: { value: d } }));
    expect(await screen.findByText('página inicial')).toBeInTheDocument();
    expect(callsTo('/auth/verify-2fa').map((c) => c.body)).toEqual([
      { two_factor_token: 'tf-1', code: '123456' },
    ]);
  });

  it('takes a pasted code: six digits submit, fewer fill the first boxes and wait', async () => {
    server.use(
      http.post(`${BASE}/api/v1/auth/verify-2fa`, () => HttpResponse.json({ success: true, data: SESSION })),
      ...signedInServer(),
    );
    await openCodeStep();
    paste('12-34');
    expect(boxes().map((b) => b.value)).toEqual(['1', '2', '3', '4', '', '']);
    await waitFor(() => expect(boxes()[4]).toHaveFocus());
    expect(callsTo('/auth/verify-2fa')).toEqual([]);

    paste('código: 12-34-56 (7)');
    expect(await screen.findByText('página inicial')).toBeInTheDocument();
    expect(callsTo('/auth/verify-2fa').map((c) => c.body?.code)).toEqual(['123456']);
  });

  it('asks for the whole code without losing the digits, and steps back on backspace', async () => {
    await openCodeStep();
    ['1', '2', '', '4', '5', '6'].forEach((d, i) => fireEvent.change(boxes()[i], { target: { value: d } }));
    await act(() => new Promise((r) => setTimeout(r, 10)));
    expect(callsTo('/auth/verify-2fa')).toEqual([]);
    expect(screen.getByRole('button', { name: 'Confirmar' })).toBeDisabled();

    fireEvent.keyDown(boxes()[0], { key: 'Enter' });
    expect(await screen.findByRole('alert')).toHaveTextContent('Digite o código completo de 6 dígitos');
    expect(boxes().map((b) => b.value)).toEqual(['1', '2', '', '4', '5', '6']);

    fireEvent.keyDown(boxes()[2], { key: 'Backspace' });
    expect(boxes().map((b) => b.value)).toEqual(['1', '', '', '4', '5', '6']);
    expect(boxes()[1]).toHaveFocus();
  });

  it('words a refused code and empties the boxes', async () => {
    server.use(
      http.post(`${BASE}/api/v1/auth/verify-2fa`, () =>
        HttpResponse.json(
          { success: false, error: { code: 'INVALID_CODE', message: 'Invalid verification code' } },
          { status: 400 },
        ),
      ),
    );
    await openCodeStep();
    paste('999999');
    expect(await screen.findByRole('alert')).toHaveTextContent('Código inválido. Tente novamente.');
    expect(boxes().map((b) => b.value)).toEqual(['', '', '', '', '', '']);
    await waitFor(() => expect(boxes()[0]).toHaveFocus());
  });

  it('goes back to the form when the profile fails after an accepted code', async () => {
    server.use(
      http.post(`${BASE}/api/v1/auth/verify-2fa`, () => HttpResponse.json({ success: true, data: SESSION })),
      http.get(`${BASE}/api/v1/portal/me`, () => HttpResponse.error()),
      http.post(`${BASE}/api/v1/auth/logout`, () => HttpResponse.json({ success: true })),
    );
    await openCodeStep();
    paste('123456');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'O código foi aceito, mas não foi possível concluir a entrada. Entre de novo.',
    );
    expect(screen.getByLabelText('Email')).toHaveValue('bia@x');
    await waitFor(() => expect(callsTo('/auth/logout')).toHaveLength(1));
  });

  it('counts the resend down from 60 and starts again after a resend', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    server.use(
      http.post(`${BASE}/api/v1/auth/verify-2fa/resend`, () => HttpResponse.json({ success: true })),
    );
    await openCodeStep();
    const resend = () => document.querySelector('[data-resend]') as HTMLButtonElement;
    expect(resend()).toHaveTextContent('Reenviar em 60s');
    expect(resend()).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(59_000));
    expect(resend()).toHaveTextContent('Reenviar em 1s');
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(resend()).toHaveTextContent('Reenviar código');

    fireEvent.click(resend());
    await waitFor(() => expect(resend()).toHaveTextContent('Reenviar em 60s'));
    expect(callsTo('/auth/verify-2fa/resend').map((c) => c.body)).toEqual([{ two_factor_token: 'tf-1' }]);
  });

  it('says a refused resend needs a new sign-in', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    server.use(
      http.post(`${BASE}/api/v1/auth/verify-2fa/resend`, () =>
        HttpResponse.json({ success: false, error: { code: 'RATE_LIMITED' } }, { status: 429 }),
      ),
    );
    await openCodeStep();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    fireEvent.click(screen.getByRole('button', { name: 'Reenviar código' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Não foi possível reenviar. Tente efetuar login novamente.',
    );
    fireEvent.click(screen.getByRole('button', { name: /Voltar/ }));
    expect(screen.getByLabelText('Email')).toHaveValue('bia@x');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('second factor after single sign-on', () => {
  /** Signs in with Microsoft at BASE; the server asks for a code, whose checks get `answers` in turn. */
  async function openSsoCodeStep(answers: Response[]) {
    server.use(
      http.get(`${BASE}/api/v1/auth/sso/config`, () =>
        HttpResponse.json({
          success: true,
          data: { enabled: true, hub_url: TEST_HUB, server: BASE, providers: { microsoft: true } },
        }),
      ),
      http.post(`${BASE}/api/v1/auth/sso/login`, () =>
        HttpResponse.json({ success: true, data: { requires_2fa: true, two_factor_token: 'tf-sso' } }),
      ),
      http.post(`${BASE}/api/v1/auth/verify-2fa`, () => answers.shift() ?? HttpResponse.error()),
    );
    const t = await mount();
    const opened: string[] = [];
    t.stub.transport.handle('plugin:opener|open_url', (a) => {
      opened.push(String(a.url));
      return null;
    });
    t.stub.transport.handle('deep_link_registered', () => true);
    fireEvent.change(screen.getByLabelText('Servidor'), { target: { value: 'pbx.test' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Entrar com Microsoft' }, { timeout: 5_000 }));
    await waitFor(() => expect(opened).toHaveLength(1));

    // The hub's answer comes back as a deep link to this run's modules.
    const { useSsoAttemptStore } = await import('../sso/attemptStore');
    const { handleDeepLink } = await import('../../shell/deepLink/deepLink');
    const attempt = useSsoAttemptStore.getState().attempt!;
    const assertion = await signAssertion({ payload: { cnf: attempt.challenge, aud: BASE } });
    act(() => handleDeepLink(`quilmo://sso?state=${attempt.state}&assertion=${assertion}`));
    expect(
      await screen.findByText(/o e-mail do seu usuário no Tolm QEV/, undefined, { timeout: 5_000 }),
    ).toBeInTheDocument();
    return t;
  }

  const refused = (code: string, details: unknown[] = []) =>
    HttpResponse.json(
      { success: false, error: { code, message: 'Invalid verification code', details } },
      { status: 400 },
    );

  it('keeps the step open for a wrong code, and closes it with its own text after too many', async () => {
    const t = await openSsoCodeStep([
      refused('SSO_CODE_INVALID'),
      refused('SSO_CODE_OVER', [{ field: 'detail', message: 'attempts' }]),
    ]);
    paste('111111');
    expect(await screen.findByRole('alert')).toHaveTextContent('Código inválido. Tente novamente.');
    expect(screen.getByText('Verificação em duas etapas')).toBeInTheDocument();
    expect(boxes().map((b) => b.value)).toEqual(['', '', '', '', '', '']);

    paste('222222');
    await waitFor(() => expect(screen.queryByText('Verificação em duas etapas')).toBeNull());
    expect(screen.getByRole('alert')).toHaveTextContent('Muitos códigos errados. Comece o login de novo.');
    expect(callsTo('/auth/verify-2fa').map((c) => c.body)).toEqual([
      { two_factor_token: 'tf-sso', code: '111111' },
      { two_factor_token: 'tf-sso', code: '222222' },
    ]);
    expect(t.stub.find('sso_code_refused').map((l) => l.message)).toEqual([
      'sso_code_refused {"status":400,"code":"SSO_CODE_INVALID"}',
      'sso_code_refused {"status":400,"code":"SSO_CODE_OVER"}',
    ]);
  });
});

describe('twoFactorErrorMessage', () => {
  it.each([
    [
      { code: 'RATE_LIMITED', message: 'Invalid' },
      false,
      'Muitas tentativas. Aguarde um minuto e tente de novo.',
    ],
    [{ message: 'Too many invalid codes' }, false, 'Muitos códigos errados. Volte e entre de novo.'],
    [{ message: 'Verification code EXPIRED' }, false, 'Código expirado. Reenvie um novo código.'],
    [{ message: 'Invalid verification code' }, false, 'Código inválido. Tente novamente.'],
    [{}, false, 'Erro ao verificar. Tente novamente.'],
    [{ code: 'RATE_LIMITED' }, true, 'Não foi possível reenviar. Tente efetuar login novamente.'],
  ])('%j (resend %s) → %j', async (error, resend, expected) => {
    const { twoFactorErrorMessage } = await import('../twoFactor');
    expect(twoFactorErrorMessage(error, resend)).toBe(expected);
  });
});
