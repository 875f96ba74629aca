import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { installHostStub } from '../../test/hostStub';
import { ForgotPasswordPage } from '../pages/ForgotPasswordPage';
import { ResetPasswordPage } from '../pages/ResetPasswordPage';
import { useSessionStore } from '../../session/sessionStore';
import { passwordRules } from './passwordPolicy';

const BASE = 'https://pbx.test';
const server = setupServer();
let paths: string[] = [];

beforeAll(() => {
  installHostStub();
  server.listen({ onUnhandledRequest: 'error' });
  server.events.on('request:start', ({ request }) => {
    paths.push(new URL(request.url).pathname);
  });
});
beforeEach(() => useSessionStore.setState({ apiBaseUrl: BASE }));
afterEach(() => {
  server.resetHandlers();
  paths = [];
});
afterAll(() => server.close());

function Address() {
  const location = useLocation();
  return <output data-testid="address">{location.pathname + location.search}</output>;
}

function open(entry: string) {
  return render(
    <MemoryRouter initialEntries={[entry]}>
      <Routes>
        <Route path="/forgot-password" element={<ForgotPasswordPage />} />
        <Route path="/reset-password" element={<ResetPasswordPage />} />
      </Routes>
      <Address />
    </MemoryRouter>,
  );
}

describe('passwordRules', () => {
  const shown = (policy: Parameters<typeof passwordRules>[0], password: string) =>
    passwordRules(policy, password)
      .filter((r) => r.enabled)
      .map((r) => `${r.label}: ${r.met ? 'ok' : 'no'}`);

  it.each([
    [{ min_length: 8, require_number: true }, 'abcdefg1', ['Mínimo 8 caracteres: ok', 'Um número: ok']],
    [{ min_length: 0 }, 'abcde', ['Mínimo 6 caracteres: no']],
    [null, 'abcdef', ['Mínimo 6 caracteres: ok']],
    [
      // An accented capital is no A to Z, but it is a special character; so is a blank.
      { require_uppercase: true, require_special: true },
      'Ábcdefg',
      ['Mínimo 6 caracteres: ok', 'Uma letra maiúscula: no', 'Um caractere especial: ok'],
    ],
    [
      { require_special: true, require_lowercase: true },
      'abc def',
      ['Mínimo 6 caracteres: ok', 'Uma letra minúscula: ok', 'Um caractere especial: ok'],
    ],
  ])('%j with %j', (policy, password, expected) => {
    expect(shown(policy, password)).toEqual(expected);
  });
});

describe('ForgotPasswordPage', () => {
  const submit = (email: string) => {
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: email } });
    fireEvent.click(screen.getByRole('button', { name: 'Enviar' }));
  };

  it('shows the same sent view for any address', async () => {
    server.use(http.post(`${BASE}/api/v1/auth/forgot-password`, () => HttpResponse.json({ success: true })));
    open('/forgot-password');
    submit('ninguem@x.com');
    expect(await screen.findByText('E-mail enviado')).toBeInTheDocument();
    expect(screen.getByText('ninguem@x.com')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: /Voltar ao login/ })).toHaveAttribute('href', '/login');
  });

  it.each([
    ['no server stored', null, 'Servidor não configurado. Volte ao login e informe o endereço do servidor.'],
    [
      'a refusal with a message',
      () => HttpResponse.json({ success: false, error: { message: 'Conta sem e-mail' } }),
      'Conta sem e-mail',
    ],
    [
      'a refusal without one',
      () => HttpResponse.json({ success: false }),
      'Erro ao enviar e-mail de recuperação.',
    ],
    [
      "a refusal whose text is a framework's route text",
      () => HttpResponse.json({ success: false, error: { message: 'No route for POST /api/v1' } }),
      'Erro ao enviar e-mail de recuperação.',
    ],
    [
      'an HTTP error',
      () => HttpResponse.json({}, { status: 500 }),
      'Erro ao conectar ao servidor. Verifique sua conexão.',
    ],
    ['no answer', () => HttpResponse.error(), 'Erro ao conectar ao servidor. Verifique sua conexão.'],
  ])('%s', async (_what, reply, expected) => {
    if (reply) server.use(http.post(`${BASE}/api/v1/auth/forgot-password`, reply));
    else useSessionStore.setState({ apiBaseUrl: '' });
    open('/forgot-password');
    submit('ana@x.com');
    expect(await screen.findByRole('alert')).toHaveTextContent(expected);
    expect(screen.getByLabelText('Email')).toHaveValue('ana@x.com');
    if (!reply) expect(paths).toEqual([]);
  });
});

describe('ResetPasswordPage', () => {
  const policyAnswer = (policy: unknown) =>
    http.get(`${BASE}/api/v1/auth/password-policy`, () => HttpResponse.json({ success: true, data: policy }));
  const tokenAnswer = (valid: boolean) =>
    http.post(`${BASE}/api/v1/auth/verify-reset-token`, () =>
      HttpResponse.json({ success: true, data: { valid } }),
    );

  it('without a token is invalid at once and asks nothing', async () => {
    open('/reset-password');
    expect(await screen.findByText('Link inválido ou expirado')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Solicitar novo link' })).toHaveAttribute(
      'href',
      '/forgot-password',
    );
    expect(paths).toEqual([]);
  });

  it('shows a refused token as an invalid link', async () => {
    server.use(tokenAnswer(false), policyAnswer({}));
    open('/reset-password?token=old');
    expect(await screen.findByText('Link inválido ou expirado')).toBeInTheDocument();
  });

  it('drops the token from the address and follows the policy as it is typed', async () => {
    server.use(tokenAnswer(true), policyAnswer({ min_length: 8, require_number: true }));
    open('/reset-password?token=tok-1');
    await waitFor(() => expect(screen.getByTestId('address')).toHaveTextContent(/^\/reset-password$/));
    const input = await screen.findByPlaceholderText('Mínimo 8 caracteres');
    expect(document.querySelector('[data-rules]')).toBeNull();

    fireEvent.change(input, { target: { value: 'abc' } });
    const rules = () =>
      [...document.querySelectorAll('[data-rule]')].map(
        (li) => `${li.textContent}:${li.getAttribute('data-met')}`,
      );
    expect(rules()).toEqual(['Mínimo 8 caracteres:false', 'Um número:false']);
    fireEvent.change(input, { target: { value: 'abcdefg1' } });
    expect(rules()).toEqual(['Mínimo 8 caracteres:true', 'Um número:true']);
  });

  it('checks the rules before the confirmation, then sets the password', async () => {
    const sent: unknown[] = [];
    server.use(
      tokenAnswer(true),
      policyAnswer({ min_length: 8 }),
      http.post(`${BASE}/api/v1/auth/reset-password`, async ({ request }) => {
        sent.push(await request.json());
        return HttpResponse.json({ success: true, data: { reset: true } });
      }),
    );
    open('/reset-password?token=tok-1');
    const input = await screen.findByPlaceholderText('Mínimo 8 caracteres');
    const confirm = screen.getByPlaceholderText('Repita a nova senha');
    const submit = () => fireEvent.click(screen.getByRole('button', { name: 'Redefinir senha' }));

    fireEvent.change(input, { target: { value: 'short' } });
    fireEvent.change(confirm, { target: { value: 'other' } });
    submit();
    expect(await screen.findByRole('alert')).toHaveTextContent('A senha não atende aos requisitos.');

    fireEvent.change(input, { target: { value: 'long enough' } });
    submit();
    expect(await screen.findByRole('alert')).toHaveTextContent('As senhas não coincidem.');
    expect(sent).toEqual([]);

    fireEvent.change(confirm, { target: { value: 'long enough' } });
    submit();
    expect(await screen.findByText('Senha redefinida')).toBeInTheDocument();
    expect(sent).toEqual([{ token: 'tok-1', password: 'long enough' }]);
    expect(screen.getByRole('link', { name: /Ir para o login/ })).toHaveAttribute('href', '/login');
  });

  it('works with a minimum of 6 when the policy fails, and shows the server refusal', async () => {
    server.use(
      tokenAnswer(true),
      http.get(`${BASE}/api/v1/auth/password-policy`, () => HttpResponse.error()),
      http.post(`${BASE}/api/v1/auth/reset-password`, () =>
        HttpResponse.json({ success: false, error: { message: 'Password must contain a number' } }),
      ),
    );
    open('/reset-password?token=tok-1');
    const input = await screen.findByPlaceholderText('Mínimo 6 caracteres');
    fireEvent.change(input, { target: { value: 'sixsix' } });
    fireEvent.change(screen.getByPlaceholderText('Repita a nova senha'), { target: { value: 'sixsix' } });
    fireEvent.click(screen.getByRole('button', { name: 'Redefinir senha' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Password must contain a number');
  });
});
