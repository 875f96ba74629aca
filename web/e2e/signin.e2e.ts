import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';

const DEVSERVER = `http://127.0.0.1:${process.env.QLM_DEVSERVER_PORT ?? 4010}`;
const PASSWORD = 'Quilmo@2024';
const ANA = 'ana.souza@demo.quilmo.test';
const BEATRIZ = 'beatriz.lima@demo.quilmo.test';
const JULIANA = 'juliana.alves@demo.quilmo.test';

interface Envelope<T> {
  success: boolean;
  data: T;
}

async function control<T = unknown>(base: string, path: string, body?: unknown): Promise<T> {
  const res = await fetch(`${base}/__control${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = (await res.json()) as Envelope<T>;
  if (!envelope.success) throw new Error(`control ${path}: ${JSON.stringify(envelope)}`);
  return envelope.data;
}

const requestsTo = (base: string, path: string) =>
  control<Array<{ body: Record<string, unknown> | null; status: number }>>(
    base,
    `/requests?path=${encodeURIComponent(`/api/v1${path}`)}`,
  );

/** Waits for the user's hub connection, then ends the session as a sign-in elsewhere would. */
async function kick(base: string, email: string) {
  // A kick also ends the user's sessions: sent before the socket is up, it would leave nothing to close.
  await expect
    .poll(
      async () => {
        const state = await control<{ hub: { connections: Array<{ user: string }> } }>(base, '/state');
        return state.hub.connections.some((c) => c.user === email);
      },
      { timeout: 15_000 },
    )
    .toBe(true);
  expect((await control<{ closed: number }>(base, '/kick', { email })).closed).toBeGreaterThan(0);
}

async function signInForm(page: Page, email: string, password: string, server: string) {
  await page.getByLabel('Email', { exact: true }).fill(email);
  await page.getByLabel('Senha', { exact: true }).fill(password);
  await page.getByLabel('Servidor').fill(server);
  await page.getByRole('button', { name: 'Entrar' }).click();
}

const errorNotice = (page: Page) => page.locator('[data-notice="error"]');
const codeBox = (page: Page, i: number) => page.getByLabel(`Dígito ${i + 1} de 6`);

test.describe('password sign-in against the stand-in server', () => {
  test.beforeEach(async () => {
    await control(DEVSERVER, '/reset', {});
  });

  test('a wrong password is refused with its text and signs no one out', async ({ page }) => {
    await page.goto('/login');
    await signInForm(page, ANA, 'errada', DEVSERVER);
    await expect(errorNotice(page)).toHaveText('E-mail ou senha inválidos');
    await expect(page).toHaveURL(/\/login$/);
    // A refused password is no expired session: no refresh, no sign-out, nothing remembered.
    expect(await requestsTo(DEVSERVER, '/auth/refresh')).toEqual([]);
    const record = JSON.parse((await page.evaluate(() => localStorage.getItem('qev-uc-auth'))) ?? '{}');
    expect(record.state).toMatchObject({ apiBaseUrl: DEVSERVER, accessToken: null, savedEmail: '' });
  });

  test('an unreachable server shows its text', async ({ page }) => {
    await page.goto('/login');
    await signInForm(page, ANA, PASSWORD, 'http://127.0.0.1:9');
    await expect(errorNotice(page)).toHaveText(
      'Não foi possível conectar ao servidor. Verifique o endereço e sua conexão.',
    );
  });

  test('a user without a tenant context is told so', async ({ page }) => {
    await page.goto('/login');
    await signInForm(page, JULIANA, PASSWORD, DEVSERVER);
    await expect(errorNotice(page)).toHaveText('Esta conta não tem acesso via softphone.');
  });

  test('a signed-in user lands on the first page its features allow, and a hub kick signs out', async ({
    page,
  }) => {
    await page.addInitScript(() => {
      (window as unknown as { __QLM_E2E__: boolean }).__QLM_E2E__ = true;
    });
    await page.goto('/login');
    await signInForm(page, ANA, PASSWORD, DEVSERVER);
    await expect(page).toHaveURL(/\/$/);
    await expect(page.getByLabel('Email', { exact: true })).toHaveCount(0);
    await kick(DEVSERVER, ANA);
    await expect(page).toHaveURL(/\/login$/);
    // Either the hub's close or a refused refresh of the ended session may sign out first; a failure names
    // the path that won.
    const signOutPath = async () =>
      (
        await page.evaluate(() =>
          (
            window as unknown as { __qlmHost: { calls(): { name: string; args: { message?: string } }[] } }
          ).__qlmHost
            .calls()
            .filter((c) => c.name === 'plugin:log|log')
            .map((c) => String(c.args.message)),
        )
      ).filter((line) =>
        /^(app_logout|coordination_session_kicked|logout_after_failed_refresh)\b/.test(line),
      );
    await expect(page.locator('[data-notice="kicked"]'))
      .toHaveText('Este usuário conectou em outro dispositivo')
      .catch(async (e: Error) => {
        throw new Error(
          `the kick's notice, after the sign-out went: ${(await signOutPath()).join(' → ')}\n${e.message}`,
        );
      });
    expect((await signOutPath()).filter((line) => line.startsWith('app_logout'))).toHaveLength(1);
  });

  test('the second factor completes by typing', async ({ page }) => {
    await page.goto('/login');
    await signInForm(page, BEATRIZ, PASSWORD, DEVSERVER);
    await expect(page.getByText('Verificação em duas etapas')).toBeVisible();
    const { code } = await control<{ code: string }>(DEVSERVER, `/two-factor-code?email=${BEATRIZ}`);
    await expect(codeBox(page, 0)).toBeFocused();
    await page.keyboard.type(code);
    await expect(page).toHaveURL(/\/$/);
    expect((await requestsTo(DEVSERVER, '/auth/verify-2fa')).map((r) => r.body?.code)).toEqual([code]);
  });

  test('the second factor completes by pasting, refuses a short code and counts the resend down', async ({
    page,
    context,
  }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.clock.install();
    await page.goto('/login');
    await signInForm(page, BEATRIZ, PASSWORD, DEVSERVER);
    await expect(page.getByText('Verificação em duas etapas')).toBeVisible();

    const resend = page.locator('[data-resend]');
    await expect(resend).toHaveText('Reenviar em 60s');
    await expect(resend).toBeDisabled();
    await page.clock.runFor(30_000);
    await expect(resend).toHaveText('Reenviar em 30s');
    await page.clock.runFor(30_000);
    await expect(resend).toHaveText('Reenviar código');
    await resend.click();
    await expect(resend).toHaveText('Reenviar em 60s');

    await page.keyboard.type('12345');
    await page.keyboard.press('Enter');
    await expect(errorNotice(page)).toHaveText('Digite o código completo de 6 dígitos');
    await expect(codeBox(page, 4)).toHaveValue('5');

    // Pasted as a code is often written: in pairs with dashes.
    const { code } = await control<{ code: string }>(DEVSERVER, `/two-factor-code?email=${BEATRIZ}`);
    const written = `${code.slice(0, 2)}-${code.slice(2, 4)}-${code.slice(4)}`;
    await page.evaluate((text) => navigator.clipboard.writeText(text), written);
    await codeBox(page, 0).focus();
    await page.keyboard.press('Control+V');
    await page.clock.runFor(100);
    await expect(page).toHaveURL(/\/$/);
    expect((await requestsTo(DEVSERVER, '/auth/verify-2fa')).map((r) => r.body?.code)).toEqual([code]);
  });
});

test.describe('password recovery', () => {
  test.beforeEach(async () => {
    await control(DEVSERVER, '/reset', {});
  });

  test('asks the server typed on the sign-in page, and sets a new password through the link', async ({
    page,
    browser,
  }) => {
    await page.goto('/forgot-password');
    await page.getByLabel('Email').fill(ANA);
    await page.getByRole('button', { name: 'Enviar' }).click();
    await expect(page.getByRole('alert')).toHaveText(
      'Servidor não configurado. Volte ao login e informe o endereço do servidor.',
    );

    await page.getByRole('link', { name: 'Voltar ao login' }).click();
    await signInForm(page, ANA, 'errada', DEVSERVER);
    await expect(errorNotice(page)).toBeVisible();
    await page.getByRole('link', { name: 'Esqueci minha senha' }).click();
    await expect(page).toHaveURL(/\/forgot-password$/);
    // The browser's own check stops an address that is no e-mail address before anything is sent.
    await page.getByLabel('Email').fill('sem-arroba');
    await page.getByRole('button', { name: 'Enviar' }).click();
    expect(await requestsTo(DEVSERVER, '/auth/forgot-password')).toEqual([]);
    await page.getByLabel('Email').fill(ANA);
    await page.getByRole('button', { name: 'Enviar' }).click();
    await expect(page.getByText('E-mail enviado')).toBeVisible();
    await expect(page.getByText(ANA)).toBeVisible();

    const { reset_tokens: tokens } = await control<{ reset_tokens: Array<{ token: string; user: string }> }>(
      DEVSERVER,
      '/state',
    );
    const token = tokens.find((t) => t.user === ANA)?.token;
    expect(token).toBeTruthy();
    await page.goto(`/reset-password?token=${token}`);
    await expect(page).toHaveURL(/\/reset-password$/);
    const fresh = page.getByPlaceholder('Mínimo 8 caracteres');
    await fresh.fill('nova');
    await expect(page.locator('[data-rule]')).toHaveText([
      'Mínimo 8 caracteres',
      'Uma letra maiúscula',
      'Uma letra minúscula',
      'Um número',
    ]);
    await page.getByPlaceholder('Repita a nova senha').fill('outra');
    await page.getByRole('button', { name: 'Redefinir senha' }).click();
    await expect(page.getByRole('alert')).toHaveText('A senha não atende aos requisitos.');
    await fresh.fill('NovaSenha9');
    await page.getByRole('button', { name: 'Redefinir senha' }).click();
    await expect(page.getByRole('alert')).toHaveText('As senhas não coincidem.');
    await page.getByPlaceholder('Repita a nova senha').fill('NovaSenha9');
    await page.getByRole('button', { name: 'Redefinir senha' }).click();
    await expect(page.getByText('Senha redefinida')).toBeVisible();

    await page.getByRole('link', { name: 'Ir para o login' }).click();
    await signInForm(page, ANA, 'NovaSenha9', DEVSERVER);
    await expect(page).toHaveURL(/\/$/);

    // A used link is no longer valid (asked from a signed-out browser that knows the server).
    const other = await browser.newPage();
    await other.goto('/login');
    await signInForm(other, ANA, 'errada', DEVSERVER);
    await expect(errorNotice(other)).toBeVisible();
    await other.goto(`/reset-password?token=${token}`);
    await expect(other.getByText('Link inválido ou expirado')).toBeVisible();
    expect(await requestsTo(DEVSERVER, '/auth/verify-reset-token')).toHaveLength(2);
    await other.close();
  });
});

// Remembering the sign-in for an automatic one needs the server the form shows (without its scheme) to be
// reached again, and the form's address always goes out over https: this part runs its own stand-in server
// with a certificate made for the run.
test.describe('remembered sign-in over https', () => {
  test.use({ ignoreHTTPSErrors: true });
  const PORT = Number(process.env.QLM_TLS_DEVSERVER_PORT ?? 4012);
  const TLS_SERVER = `https://127.0.0.1:${PORT}`;
  let child: ChildProcess | null = null;
  let dir = '';

  test.beforeAll(async () => {
    // The checks of this file reach the stand-in's control API with the certificate made below.
    process.env.NODE_TLS_REJECT_UNAUTHORIZED = '0';
    dir = mkdtempSync(join(tmpdir(), 'qlm-tls-'));
    const made = spawnSync('openssl', [
      'req',
      '-x509',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-days',
      '1',
      '-subj',
      '/CN=127.0.0.1',
      '-addext',
      'subjectAltName=IP:127.0.0.1',
      '-keyout',
      join(dir, 'key.pem'),
      '-out',
      join(dir, 'cert.pem'),
    ]);
    if (made.status !== 0) throw new Error(`openssl: ${made.stderr}`);
    const server = spawn(
      process.execPath,
      [
        '../devserver/server.mjs',
        '--port',
        String(PORT),
        '--tls-cert',
        join(dir, 'cert.pem'),
        '--tls-key',
        join(dir, 'key.pem'),
      ],
      { stdio: ['ignore', 'pipe', 'pipe'] },
    );
    child = server;
    await new Promise<void>((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error(`TLS stand-in did not start: ${out}`)), 15_000);
      const read = (chunk: Buffer) => {
        out += chunk.toString();
        if (out.includes('ouvindo em')) {
          clearTimeout(timer);
          resolve();
        }
      };
      server.stdout?.on('data', read);
      server.stderr?.on('data', read);
    });
  });

  test.afterAll(() => {
    child?.kill('SIGTERM');
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('signs in by itself at the next start, once per start', async ({ page }) => {
    const logins = async () => (await requestsTo(TLS_SERVER, '/auth/login')).length;

    await page.goto('/login');
    await page.getByLabel('Lembrar senha').check();
    await page.getByLabel('Logar automaticamente na inicialização').check();
    await signInForm(page, ANA, PASSWORD, `127.0.0.1:${PORT}`);
    await expect(page).toHaveURL(/\/$/);
    const record = (await page.evaluate(() => localStorage.getItem('qev-uc-auth'))) ?? '';
    expect(JSON.parse(record).state).toMatchObject({
      rememberPassword: true,
      autoLogin: true,
      savedEmail: ANA,
    });
    expect(record).not.toContain(PASSWORD);
    expect(await logins()).toBe(1);

    // The user's own sign-out: the agent leaves the queues first, the session ends on the server, and the
    // form waits with the remembered values instead of signing straight back in.
    await page.getByRole('button', { name: /Ana Souza/ }).click();
    await page.getByText('Sair da conta').click();
    await expect(page).toHaveURL(/\/login$/);
    await expect(page.getByLabel('Senha', { exact: true })).toHaveValue(PASSWORD);
    const paths = (await control<Array<{ path: string }>>(TLS_SERVER, '/requests')).map((r) => r.path);
    const agentLogout = paths.indexOf('/api/v1/portal/agent/logout');
    expect(agentLogout).toBeGreaterThanOrEqual(0);
    expect(paths.indexOf('/api/v1/auth/logout')).toBeGreaterThan(agentLogout);
    await page.waitForTimeout(500);
    expect(await logins()).toBe(1);

    // The next start signs in by itself, once.
    await page.goto('/login');
    await expect(page).toHaveURL(/\/$/);
    expect(await logins()).toBe(2);

    // A kick from the hub lands on the form with its notice, and no automatic attempt follows it.
    await kick(TLS_SERVER, ANA);
    await expect(page.locator('[data-notice="kicked"]')).toHaveText(
      'Este usuário conectou em outro dispositivo',
    );
    await page.waitForTimeout(500);
    expect(await logins()).toBe(2);
  });
});
