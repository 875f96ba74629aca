import { act, fireEvent, render, screen } from '@testing-library/react';
import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { useState } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { handleDeepLink } from '../../shell/deepLink/deepLink';
import { installHostStub } from '../../test/hostStub';
import { useSessionStore } from '../../session/sessionStore';
import { useSsoAttemptStore } from './attemptStore';
import { SsoButtons } from './SsoButtons';
import { SsoPanel } from './SsoPanel';
import { signAssertion, TEST_HUB } from './testdata/signAssertion';
import { useSsoSignIn } from './useSsoSignIn';

// This build trusts the throwaway hub of the tests.
vi.mock('./ssoSettings', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./ssoSettings')>();
  const keys = (await import('./testdata/hubTestKeys.json')).default;
  return { ...actual, SSO_HUB_URL: keys.hub, SSO_ASSERTION_KEYS: keys.keys.map((k) => k.public) };
});

const PBX = 'https://pbx.example.com';
const OTHER = 'https://other.example.com';
const BOTH = { microsoft: true, google: true };

const server = setupServer();
const asked: Array<{ method: string; url: string; body: unknown }> = [];

let host: ReturnType<typeof installHostStub>;
let opened: string[];
let openFails: boolean;

beforeAll(() => {
  server.listen({ onUnhandledRequest: 'error' });
  server.events.on('request:start', async ({ request }) => {
    const text = request.method === 'POST' ? await request.clone().text() : '';
    asked.push({ method: request.method, url: request.url, body: text ? JSON.parse(text) : null });
  });
});
afterAll(() => server.close());

beforeEach(() => {
  host = installHostStub();
  opened = [];
  openFails = false;
  host.transport.handle('plugin:opener|open_url', (args) => {
    if (openFails) throw new Error('no browser');
    opened.push(String(args.url));
    return null;
  });
  host.transport.handle('deep_link_registered', () => true);
  useSessionStore.setState({ apiBaseUrl: '', accessToken: '' });
  useSsoAttemptStore.getState().cancel();
  server.use(
    http.get(`${TEST_HUB}/providers`, () =>
      HttpResponse.json({ providers: { microsoft: true, google: false } }),
    ),
    configAt(PBX, () => envelope({ enabled: true, hub_url: TEST_HUB, server: PBX, providers: BOTH })),
  );
});
afterEach(() => {
  server.resetHandlers();
  asked.length = 0;
  vi.useRealTimers();
});

function configAt(origin: string, reply: () => Response) {
  return http.get(`${origin}/api/v1/auth/sso/config`, reply);
}
const envelope = (data: unknown) => HttpResponse.json({ success: true, data });
const refusal = (status: number, code: string, details: unknown[] = []) =>
  HttpResponse.json({ success: false, data: null, error: { code, message: code, details } }, { status });
const session = {
  token: 'access-1',
  refresh_token: 'refresh-1',
  identity: { email: 'a@b.c', display_name: 'A' },
};

const callbacks = () => ({
  onStart: vi.fn(),
  onSignedIn: vi.fn(async () => true),
  onCode: vi.fn(),
  onError: vi.fn(),
});

function Harness({ initial, cb }: { initial: string; cb: ReturnType<typeof callbacks> }) {
  const [field, setField] = useState(initial);
  const sso = useSsoSignIn({ serverField: field, ...cb });
  return (
    <div>
      <input aria-label="Servidor" value={field} onChange={(e) => setField(e.target.value)} />
      <span data-testid="phase">{sso.phase.kind}</span>
      <SsoButtons
        providers={sso.providers}
        isDark={false}
        disabled={false}
        movedTo={sso.movedTo}
        onStart={sso.start}
      />
      <SsoPanel
        phase={sso.phase}
        isDark={false}
        onReopen={sso.reopen}
        onConfirm={sso.confirmServer}
        onCancel={sso.cancel}
      />
    </div>
  );
}

/** Lets the pending requests, hashes and timers of the flow run. */
async function settle(ms = 0) {
  await act(async () => {
    if (vi.isFakeTimers()) {
      await vi.advanceTimersByTimeAsync(ms);
      // Answers of the mocked network come on real turns of the event loop.
      for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
    } else await new Promise((r) => setTimeout(r, ms));
  });
}

async function until(check: () => unknown) {
  // Real time bounds the wait: hashing and signing take real time even under fake timers.
  const end = performance.now() + 5000;
  while (performance.now() < end) {
    if (check()) return;
    await settle(vi.isFakeTimers() ? 10 : 5);
    await new Promise((r) => setImmediate(r));
  }
  throw new Error('condition never held');
}

/** findBy* without the library's own timers, which fake timers would stop. */
async function find<T>(query: () => T | null): Promise<T> {
  let found: T | null = null;
  await until(() => (found = query()));
  return found as T;
}

/** Presses a provider button and waits until the browser was asked to open. */
async function startWith(provider: string) {
  fireEvent.click(await find(() => screen.queryByRole('button', { name: `Entrar com ${provider}` })));
  await until(() => opened.length > 0);
}

async function returnLink(payload: Record<string, unknown>, signWith = 0) {
  const attempt = useSsoAttemptStore.getState().attempt!;
  const assertion = await signAssertion({ payload: { cnf: attempt.challenge, ...payload }, signWith });
  act(() => handleDeepLink(`quilmo://sso?state=${attempt.state}&assertion=${assertion}`));
  return { attempt, assertion };
}

const loginCalls = (origin: string) => asked.filter((a) => a.url === `${origin}/api/v1/auth/sso/login`);

describe('useSsoSignIn: the whole attempt', () => {
  it('discovery: the hub names the providers, one press opens the browser once, a signed return signs in', async () => {
    server.use(http.post(`${PBX}/api/v1/auth/sso/login`, () => envelope(session)));
    const cb = callbacks();
    render(<Harness initial="" cb={cb} />);
    expect(
      await find(() => screen.queryByRole('button', { name: 'Entrar com Microsoft' })),
    ).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Entrar com Google' })).toBeNull();

    const button = screen.getByRole('button', { name: 'Entrar com Microsoft' });
    fireEvent.click(button);
    fireEvent.click(button);
    await until(() => opened.length > 0);
    await settle(10);
    expect(opened).toHaveLength(1);
    expect(cb.onStart).toHaveBeenCalledTimes(1);
    const url = new URL(opened[0]);
    expect(url.origin + url.pathname).toBe(`${TEST_HUB}/authorize`);
    expect(url.searchParams.has('server')).toBe(false);
    expect(screen.getByText('Conclua a entrada no navegador')).toBeInTheDocument();
    expect(screen.getByText(/entrar com a Microsoft\. Quando terminar/)).toBeInTheDocument();
    expect(host.find('sso_started')[0].message).toBe('sso_started {"provider":"microsoft","discovery":true}');

    // The earlier tab of a reopened browser still answers for the same attempt.
    fireEvent.click(screen.getByRole('button', { name: 'Abrir o navegador de novo' }));
    await until(() => opened.length === 2);
    expect(opened[1]).toBe(opened[0]);

    const { attempt, assertion } = await returnLink({ aud: PBX });
    await until(() => cb.onSignedIn.mock.calls.length > 0);
    expect(cb.onSignedIn).toHaveBeenCalledWith(session, PBX, 'microsoft');
    expect(loginCalls(PBX).map((c) => c.body)).toEqual([
      { assertion, code_verifier: attempt.verifier, client_type: 'desktop' },
    ]);
    await until(() => host.find('sso_signed_in').length > 0);
    expect(cb.onError).not.toHaveBeenCalled();
  });

  it('a second factor asked by the server opens the code step for that server and provider', async () => {
    server.use(
      http.post(`${PBX}/api/v1/auth/sso/login`, () =>
        envelope({ requires_2fa: true, two_factor_token: 'tf-1' }),
      ),
    );
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Google');
    expect(new URL(opened[0]).searchParams.get('server')).toBe('pbx.example.com');
    await returnLink({ aud: PBX });
    await until(() => cb.onCode.mock.calls.length > 0);
    expect(cb.onCode).toHaveBeenCalledWith('tf-1', PBX, 'google');
    expect(cb.onSignedIn).not.toHaveBeenCalled();
    await until(() => screen.getByTestId('phase').textContent === 'idle');
  });

  it('a return for another server than the one named is refused and sends the user to the server field', async () => {
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: OTHER });
    await until(() => cb.onError.mock.calls.length > 0);
    expect(cb.onError).toHaveBeenCalledWith(
      'A entrada voltou para outro servidor. Confira o campo Servidor e tente de novo.',
      true,
    );
    expect(host.find('sso_return_refused')[0].message).toBe(
      'sso_return_refused {"why":"server","reason":null}',
    );
    expect(loginCalls(OTHER)).toHaveLength(0);
    expect(screen.getByTestId('phase').textContent).toBe('idle');
  });

  it('a tampered assertion is refused in discovery, whatever server it names', async () => {
    const cb = callbacks();
    render(<Harness initial="" cb={cb} />);
    await startWith('Microsoft');
    const attempt = useSsoAttemptStore.getState().attempt!;
    const good = await signAssertion({ payload: { cnf: attempt.challenge, aud: PBX } });
    const [head, , signature] = good.split('.');
    const forged = (await signAssertion({ payload: { cnf: attempt.challenge, aud: OTHER } })).split('.')[1];
    act(() => handleDeepLink(`quilmo://sso?state=${attempt.state}&assertion=${head}.${forged}.${signature}`));
    await until(() => cb.onError.mock.calls.length > 0);
    expect(cb.onError).toHaveBeenCalledWith('Não foi possível confirmar o login. Tente de novo.', false);
    expect(host.find('sso_return_refused')[0].message).toContain('"reason":"signature"');
    expect(asked.filter((a) => a.method === 'POST')).toHaveLength(0);
  });

  it('a hub error is worded by its code', async () => {
    const cb = callbacks();
    render(<Harness initial="" cb={cb} />);
    await startWith('Microsoft');
    const { state } = useSsoAttemptStore.getState().attempt!;
    act(() => handleDeepLink(`quilmo://sso?state=${state}&error=no_server`));
    await until(() => cb.onError.mock.calls.length > 0);
    expect(cb.onError).toHaveBeenCalledWith(
      'Não encontramos o servidor da sua empresa por esta conta. Informe o servidor e tente de novo.',
      true,
    );
  });

  it('discovery after another server asks first; cancelling asks neither server', async () => {
    useSessionStore.setState({ apiBaseUrl: 'https://old.example.com' });
    server.use(http.post(`${PBX}/api/v1/auth/sso/login`, () => envelope(session)));
    const cb = callbacks();
    render(<Harness initial="" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => screen.queryByText('Confirme o servidor'));
    const text = screen.getByText(/A sua conta entra pelo servidor/).closest('p')!;
    expect(text.textContent).toBe(
      'A sua conta entra pelo servidor pbx.example.com. Este computador usava old.example.com. Continuar?',
    );
    expect([...text.querySelectorAll('[data-address]')].map((e) => e.textContent)).toEqual([
      'pbx.example.com.',
      'old.example.com.',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    expect(screen.getByTestId('phase').textContent).toBe('idle');
    expect(host.find('sso_cancelled')[0].message).toBe('sso_cancelled {"during":"confirm"}');
    await settle(20);
    expect(asked.filter((a) => a.method === 'POST')).toHaveLength(0);

    // And going on signs in at the assertion's server.
    opened.length = 0;
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => screen.queryByText('Confirme o servidor'));
    fireEvent.click(screen.getByRole('button', { name: 'Continuar' }));
    await until(() => cb.onSignedIn.mock.calls.length > 0);
    expect(cb.onSignedIn).toHaveBeenCalledWith(session, PBX, 'microsoft');
  });

  it('a browser that does not open brings the form back with its text', async () => {
    openFails = true;
    const cb = callbacks();
    render(<Harness initial="" cb={cb} />);
    fireEvent.click(await find(() => screen.queryByRole('button', { name: 'Entrar com Microsoft' })));
    await until(() => cb.onError.mock.calls.length > 0);
    expect(cb.onError).toHaveBeenCalledWith('Não foi possível abrir o navegador. Tente de novo.', false);
    expect(host.find('sso_browser_not_opened')).toHaveLength(1);
    expect(useSsoAttemptStore.getState().attempt).toBeNull();
  });

  it('warns when the return link is not registered, and goes on', async () => {
    host.transport.handle('deep_link_registered', () => false);
    render(<Harness initial="" cb={callbacks()} />);
    await startWith('Microsoft');
    await until(() => host.find('sso_return_link_not_registered').length > 0);
    expect(screen.getByTestId('phase').textContent).toBe('waiting');
  });
});

describe('useSsoSignIn: server answers', () => {
  it.each([
    [
      401,
      'SSO_NO_USER',
      [{ field: 'detail', message: 'ana@x.com' }],
      'Não foi possível entrar com a conta ana@x.com. Se precisar de ajuda, fale com o administrador da sua empresa.',
    ],
    [
      400,
      'SSO_ASSERTION',
      [{ field: 'detail', message: 'expired' }],
      'O login não foi confirmado a tempo. Tente de novo; se repetir, avise o administrador.',
    ],
    [403, 'SOMETHING_NEW', [], 'Não foi possível entrar com o login único. Tente de novo.'],
  ])('a refusal %i %s is worded for the page', async (status, code, details, text) => {
    server.use(http.post(`${PBX}/api/v1/auth/sso/login`, () => refusal(status, code, details)));
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => cb.onError.mock.calls.length > 0);
    expect(cb.onError).toHaveBeenCalledWith(text, false);
    expect(host.find('sso_refused')[0].message).toBe(`sso_refused {"status":${status},"code":"${code}"}`);
  });

  it('no answer from the server', async () => {
    server.use(http.post(`${PBX}/api/v1/auth/sso/login`, () => HttpResponse.error()));
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => cb.onError.mock.calls.length > 0);
    expect(cb.onError).toHaveBeenCalledWith(
      'Não foi possível conectar ao servidor. Verifique a sua conexão e tente de novo.',
      false,
    );
  });

  it('a profile that fails after the server said yes shows the generic text', async () => {
    server.use(http.post(`${PBX}/api/v1/auth/sso/login`, () => envelope(session)));
    const cb = callbacks();
    cb.onSignedIn.mockRejectedValueOnce(new Error('me failed'));
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => cb.onError.mock.calls.length > 0);
    expect(cb.onError).toHaveBeenCalledWith(
      'Não foi possível entrar com o login único. Tente de novo.',
      false,
    );
    expect(host.find('sso_failed')[0].message).toBe('sso_failed {"step":"session","status":null}');
  });

  it('cancelling while the request is out ends the session the late answer opened', async () => {
    let answer!: () => void;
    const logouts: unknown[] = [];
    server.use(
      http.post(
        `${PBX}/api/v1/auth/sso/login`,
        () => new Promise<Response>((r) => (answer = () => r(envelope(session)))),
      ),
      http.post(`${PBX}/api/v1/auth/logout`, async ({ request }) => {
        logouts.push({ auth: request.headers.get('authorization'), body: await request.json() });
        return envelope({});
      }),
    );
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => loginCalls(PBX).length === 1 && answer);
    expect(screen.getByText('Confirmando o seu login...')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    answer();
    await until(() => logouts.length > 0);
    expect(logouts).toEqual([{ auth: 'Bearer access-1', body: { refresh_token: 'refresh-1' } }]);
    expect(host.find('sso_answer_dropped')[0].message).toBe(
      'sso_answer_dropped {"status":200,"session_ended":true}',
    );
    expect(cb.onSignedIn).not.toHaveBeenCalled();
    expect(cb.onError).not.toHaveBeenCalled();
    expect(screen.getByTestId('phase').textContent).toBe('idle');
  });
});

describe('useSsoSignIn: waits', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  });

  it('HTTP 429 retries after 15, 20 and 30 s; a fourth 429 is a refusal', async () => {
    server.use(http.post(`${PBX}/api/v1/auth/sso/login`, () => refusal(429, 'RATE_LIMITED')));
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => loginCalls(PBX).length === 1 && screen.queryByText(/muitas entradas/));
    await settle(14_900);
    expect(loginCalls(PBX)).toHaveLength(1);
    await settle(200);
    expect(loginCalls(PBX)).toHaveLength(2);
    await settle(20_000);
    expect(loginCalls(PBX)).toHaveLength(3);
    await settle(30_000);
    await until(() => cb.onError.mock.calls.length > 0);
    expect(loginCalls(PBX)).toHaveLength(4);
    expect(host.find('sso_server_busy').map((l) => l.message)).toEqual([
      'sso_server_busy {"wait_s":15}',
      'sso_server_busy {"wait_s":20}',
      'sso_server_busy {"wait_s":30}',
    ]);
    expect(cb.onError).toHaveBeenCalledWith('Muitas tentativas. Aguarde um minuto e tente de novo.', false);
  });

  it('cancelling during a wait sends nothing more', async () => {
    server.use(http.post(`${PBX}/api/v1/auth/sso/login`, () => refusal(429, 'RATE_LIMITED')));
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    await startWith('Microsoft');
    await returnLink({ aud: PBX });
    await until(() => screen.queryByText(/muitas entradas/));
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));
    await settle(70_000);
    expect(loginCalls(PBX)).toHaveLength(1);
    expect(cb.onError).not.toHaveBeenCalled();
  });

  it('after 15 minutes without a return the page says so, and a late return is ignored', async () => {
    const cb = callbacks();
    render(<Harness initial="" cb={cb} />);
    await startWith('Microsoft');
    const { state, startedAt } = useSsoAttemptStore.getState().attempt!;
    // The wait for the browser to open advanced the fake clock while the attempt's hashing took real time (on a
    // loaded machine, past a second): the 15 minutes count from the attempt's start.
    await settle(startedAt + 900_000 - 1000 - Date.now());
    expect(cb.onError).not.toHaveBeenCalled();
    await settle(2000);
    expect(cb.onError).toHaveBeenCalledWith('A entrada não foi concluída a tempo. Tente de novo.', false);
    expect(host.find('sso_expired')).toHaveLength(1);
    act(() => handleDeepLink(`quilmo://sso?state=${state}&error=cancelled`));
    expect(host.find('sso_return_ignored')).toHaveLength(1);
    expect(screen.getByTestId('phase').textContent).toBe('idle');
  });

  it('the probe waits 700 ms after typing, retries an undecided server after 4 and 15 s, then stops', async () => {
    let configs = 0;
    server.use(
      configAt(PBX, () => {
        configs += 1;
        return refusal(503, 'UNAVAILABLE');
      }),
    );
    render(<Harness initial="" cb={callbacks()} />);
    await find(() => screen.queryByRole('button', { name: 'Entrar com Microsoft' }));
    const field = screen.getByLabelText('Servidor');
    fireEvent.change(field, { target: { value: 'pbx.example' } });
    await settle(400);
    fireEvent.change(field, { target: { value: 'pbx.example.com' } });
    // The buttons of the empty field are not the buttons of this text.
    expect(screen.queryByRole('button', { name: 'Entrar com Microsoft' })).toBeNull();
    await settle(600);
    expect(configs).toBe(0);
    await settle(150);
    expect(configs).toBe(1);
    await settle(3_900);
    expect(configs).toBe(1);
    await settle(200);
    expect(configs).toBe(2);
    await settle(15_000);
    expect(configs).toBe(3);
    await settle(60_000);
    expect(configs).toBe(3);
    expect(screen.queryByRole('button', { name: /Entrar com/ })).toBeNull();
    // An address that cannot be a single sign-on server is decided without a request.
    fireEvent.change(field, { target: { value: 'http://pbx.example.com:8080' } });
    await settle(2000);
    expect(asked.filter((a) => a.url.includes(':8080'))).toHaveLength(0);
  });

  it('a server that moved shows the new host and signs in there', async () => {
    const NEW = 'https://sso.pbx.example.com';
    server.use(
      configAt(PBX, () => envelope({ enabled: true, hub_url: TEST_HUB, server: NEW, providers: BOTH })),
      configAt(NEW, () => envelope({ enabled: true, hub_url: TEST_HUB, server: NEW, providers: BOTH })),
      http.post(`${NEW}/api/v1/auth/sso/login`, () => envelope(session)),
    );
    const cb = callbacks();
    render(<Harness initial="pbx.example.com" cb={cb} />);
    const hint = await find(() => screen.queryByText(/O login único deste servidor usa o endereço/));
    expect(hint.closest('[data-sso="moved"]')).not.toBeNull();
    expect(hint.closest('[data-sso="moved"]')!.textContent).toBe(
      'O login único deste servidor usa o endereço sso.pbx.example.com.',
    );
    await startWith('Microsoft');
    expect(new URL(opened[0]).searchParams.get('server')).toBe('sso.pbx.example.com');
    await returnLink({ aud: NEW });
    await until(() => cb.onSignedIn.mock.calls.length > 0);
    expect(cb.onSignedIn).toHaveBeenCalledWith(session, NEW, 'microsoft');
  });
});
