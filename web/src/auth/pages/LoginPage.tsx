import { useCallback, useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { Link, useNavigate } from 'react-router';
import { ArrowLeft, Eye, EyeOff, LoaderCircle, Lock, Mail, Server, ShieldCheck } from 'lucide-react';
import { APP_VERSION, LOGO_URL } from '../../core/config';
import { getCurrentWindow } from '../../core/host/index';
import { cn } from '../../core/ui/cn';
import { shouldAutoLogin, suppressAutoLogin } from '../autoLogin';
import { TitleBarButtons } from '../login/TitleBarButtons';
import { WaveBackground } from '../login/WaveBackground';
import { passwordSignIn, type PasswordForm } from '../passwordSignIn';
import { type SsoProvider } from '../../session/sessionFields';
import { useSessionStore, whenSessionSecretsLoaded } from '../../session/sessionStore';
import { finishSignIn, type SignInPage } from '../signIn';
import { AddressText } from '../sso/AddressText';
import { SsoButtons } from '../sso/SsoButtons';
import { SsoPanel } from '../sso/SsoPanel';
import { ssoCodeErrorOutcome } from '../sso/ssoMessages';
import { SSO_TEXTS } from '../sso/ssoTexts';
import { useSsoSignIn } from '../sso/useSsoSignIn';
import { withoutWebScheme } from '../sso/serverAddress';
import { CODE_LENGTH, useTwoFactorStep } from '../twoFactor';

const EMAIL_PLACEHOLDER = 'voce@empresa.com.br';
const SERVER_PLACEHOLDER = 'pabx.empresa.com.br';

interface Look {
  dark: boolean;
}

function Card({ dark, children }: Look & { children: ReactNode }) {
  return (
    <div
      className={cn(
        'w-full max-w-sm rounded-2xl p-6',
        dark
          ? 'border border-[#1e3a5f]/50 bg-[#0e2240]/60 backdrop-blur'
          : 'border border-gray-200 bg-white shadow-sm',
      )}
    >
      {children}
    </div>
  );
}

function OutlinedField({
  dark,
  legend,
  icon,
  children,
  trailing,
}: Look & { legend: string; icon: ReactNode; children: ReactNode; trailing?: ReactNode }) {
  return (
    <fieldset
      className={cn(
        'rounded-lg border px-3 pb-2 transition-colors focus-within:border-[#0066FF]',
        dark ? 'border-[#1e3a5f]' : 'border-gray-300',
      )}
    >
      <legend className={cn('px-1 text-[11px] font-medium', dark ? 'text-[#8DA2C4]' : 'text-gray-500')}>
        {legend}
      </legend>
      <div className="flex items-center gap-2">
        <span className={cn('shrink-0', dark ? 'text-[#5a7da3]' : 'text-gray-400')}>{icon}</span>
        {children}
        {trailing}
      </div>
    </fieldset>
  );
}

function inputClass(dark: boolean): string {
  return cn(
    'min-w-0 flex-1 bg-transparent py-1 text-[14px] outline-none disabled:opacity-60',
    dark ? 'text-white placeholder:text-[#5a7da3]' : 'text-gray-900 placeholder:text-gray-400',
  );
}

function Notice({ tone, children }: { tone: 'amber' | 'red'; children: ReactNode }) {
  return (
    <div
      role={tone === 'red' ? 'alert' : 'status'}
      data-notice={tone === 'red' ? 'error' : 'kicked'}
      className={cn(
        'break-words rounded-lg border px-3 py-2 text-[13px]',
        tone === 'amber'
          ? 'border-amber-400/50 bg-amber-50 text-amber-800'
          : 'border-red-400/50 bg-red-50 text-red-700',
      )}
    >
      {children}
    </div>
  );
}

const PRIMARY_BUTTON =
  'flex h-11 w-full items-center justify-center gap-2 rounded-lg bg-[#0066FF] text-[14px] font-semibold text-white transition-colors hover:bg-[#0055EE] disabled:cursor-not-allowed disabled:opacity-60';

/** The sign-in page: password form, second-factor step and (when offered) single sign-on. */
export function LoginPage() {
  const navigate = useNavigate();
  const theme = useSessionStore((s) => s.theme);
  const kicked = useSessionStore((s) => s.sessionKickedMessage);
  const dark = theme === 'dark';

  // The form's first values come from the store once, when the page mounts.
  const [initial] = useState(() => {
    const s = useSessionStore.getState();
    return {
      server: withoutWebScheme(s.apiBaseUrl),
      email: s.savedEmail,
      password: s.savedPasswordServer === s.apiBaseUrl ? s.savedPassword : '',
      remember: s.rememberPassword,
      autoLogin: s.autoLogin,
    };
  });
  const [server, setServer] = useState(initial.server);
  const [email, setEmail] = useState(initial.email);
  const [password, setPassword] = useState(initial.password);
  const [showPassword, setShowPassword] = useState(false);
  const [remember, setRemember] = useState(initial.remember);
  const [autoLogin, setAutoLoginSwitch] = useState(initial.autoLogin);
  const [submitting, setSubmitting] = useState(false);
  const [pageError, setPageError] = useState('');

  const passwordTouched = useRef(false);
  const autoTried = useRef(false);
  const attemptRunning = useRef(false);
  const serverInput = useRef<HTMLInputElement | null>(null);
  // The form as it was sent: the finishing step after a second factor remembers these values.
  const submittedForm = useRef<PasswordForm>({ server: '', email: '', password: '', remember: false });

  const pageFor = useCallback(
    (form: PasswordForm): SignInPage => ({ showError: setPageError, navigate: (to) => navigate(to), form }),
    [navigate],
  );

  const finish = useCallback(
    (answer: unknown, base: string, provider: SsoProvider | null) =>
      finishSignIn(answer, base, provider, pageFor(submittedForm.current)),
    [pageFor],
  );

  const twoFactor = useTwoFactorStep({
    finish,
    showPageError: setPageError,
    ssoCodeOutcome: ssoCodeErrorOutcome,
  });

  const clearAttemptTexts = () => {
    setPageError('');
    useSessionStore.getState().setSessionKickedMessage(null);
  };

  const sso = useSsoSignIn({
    serverField: server,
    onStart: clearAttemptTexts,
    onSignedIn: (answer, base, provider) => finish(answer, base, provider),
    onCode: (token, base, provider) => twoFactor.open(token, base, provider),
    onError: (text, askServer) => {
      setPageError(text);
      if (askServer) setTimeout(() => serverInput.current?.focus(), 0);
    },
  });

  const submitPasswordSignIn = async (form: PasswordForm) => {
    if (attemptRunning.current) return;
    attemptRunning.current = true;
    clearAttemptTexts();
    sso.cancel();
    setSubmitting(true);
    submittedForm.current = form;
    try {
      const outcome = await passwordSignIn(form, pageFor(form));
      if (outcome.kind === 'code') twoFactor.open(outcome.token, outcome.base, null);
    } finally {
      attemptRunning.current = false;
      setSubmitting(false);
    }
  };
  const submitRef = useRef(submitPasswordSignIn);
  submitRef.current = submitPasswordSignIn;

  useEffect(() => {
    getCurrentWindow()
      .unmaximize()
      .catch(() => undefined);
    let live = true;
    // The remembered password comes from the protected store, which answers after the first render.
    void whenSessionSecretsLoaded().then(() => {
      if (!live || autoTried.current) return;
      autoTried.current = true;
      const s = useSessionStore.getState();
      const remembered = s.savedPasswordServer === s.apiBaseUrl ? s.savedPassword : '';
      if (!passwordTouched.current && remembered) setPassword(remembered);
      if (!shouldAutoLogin()) return;
      suppressAutoLogin();
      void submitRef.current({
        server: withoutWebScheme(s.apiBaseUrl),
        email: s.savedEmail,
        password: s.savedPassword,
        remember: s.rememberPassword,
      });
    });
    return () => {
      live = false;
    };
  }, []);

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void submitPasswordSignIn({ server, email, password, remember });
  };

  const onRememberChange = (on: boolean) => {
    setRemember(on);
    if (!on) setAutoLoginSwitch(false);
  };

  const onAutoLoginChange = (on: boolean) => {
    setAutoLoginSwitch(on);
    useSessionStore.getState().setAutoLogin(on);
  };

  const muted = dark ? 'text-[#5a7da3]' : 'text-gray-400';
  const secondary = dark ? 'text-[#8DA2C4]' : 'text-gray-500';
  const heading = dark ? 'text-white' : 'text-gray-900';
  const link = dark ? 'text-[#3B9EFF] hover:text-[#5BB0FF]' : 'text-[#0066FF] hover:text-[#0055EE]';

  let content: ReactNode;
  if (twoFactor.challenge) {
    const { challenge, digits, verifying, resending, countdown, codeError } = twoFactor;
    const filled = digits.filter((d) => d !== '').length;
    content = (
      <Card dark={dark}>
        <div className="flex flex-col items-center text-center" data-view="two-factor">
          <div
            className={cn(
              'flex h-12 w-12 items-center justify-center rounded-full',
              dark ? 'bg-[#0066FF]/20 text-[#3B9EFF]' : 'bg-[#0066FF]/10 text-[#0066FF]',
            )}
          >
            <ShieldCheck size={24} />
          </div>
          <h1 className={cn('mt-4 text-[18px] font-semibold', heading)}>Verificação em duas etapas</h1>
          <p className={cn('mt-1 text-[13px]', secondary)}>
            {challenge.sso ? (
              SSO_TEXTS.codeSubtitle
            ) : (
              <>
                Enviamos um código de 6 dígitos para <span className="font-medium">{email}</span>.
              </>
            )}
          </p>
        </div>
        <div className="mt-5 flex justify-center gap-2" onPaste={twoFactor.onPaste} data-code-boxes="">
          {digits.map((digit, i) => (
            <input
              key={i}
              ref={twoFactor.setBox(i)}
              value={digit}
              inputMode="numeric"
              autoComplete={i === 0 ? 'one-time-code' : 'off'}
              aria-label={`Dígito ${i + 1} de ${CODE_LENGTH}`}
              disabled={verifying}
              onChange={(e) => twoFactor.onBoxChange(i, e.target.value)}
              onKeyDown={(e) => twoFactor.onBoxKeyDown(i, e)}
              className={cn(
                'h-12 w-10 rounded-lg border text-center text-[20px] font-semibold outline-none transition-colors focus:border-[#0066FF] disabled:opacity-60',
                dark
                  ? 'border-[#1e3a5f] bg-transparent text-white'
                  : 'border-gray-300 bg-white text-gray-900',
              )}
            />
          ))}
        </div>
        {codeError && (
          <div className="mt-4">
            <Notice tone="red">{codeError}</Notice>
          </div>
        )}
        <button
          type="button"
          className={cn(PRIMARY_BUTTON, 'mt-5')}
          disabled={verifying || filled < CODE_LENGTH}
          onClick={() => void twoFactor.submit()}
        >
          {verifying ? (
            <>
              <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
              Verificando...
            </>
          ) : (
            'Confirmar'
          )}
        </button>
        <div className="mt-4 flex items-center justify-between text-[13px]">
          <button type="button" className={cn('flex items-center gap-1', link)} onClick={twoFactor.back}>
            <ArrowLeft size={14} />
            Voltar
          </button>
          <button
            type="button"
            className={cn(countdown > 0 ? muted : link, 'disabled:cursor-not-allowed')}
            disabled={resending || countdown > 0}
            onClick={() => void twoFactor.resend()}
            data-resend=""
          >
            {resending ? 'Reenviando...' : countdown > 0 ? `Reenviar em ${countdown}s` : 'Reenviar código'}
          </button>
        </div>
      </Card>
    );
  } else if (sso.phase.kind === 'idle') {
    content = (
      <>
        <div className="mb-8 flex items-center gap-3">
          <img src={LOGO_URL} alt="Quilmo" className="h-14 w-auto" />
          <div>
            <div className={cn('text-[1.75rem] font-bold leading-tight', heading)}>Quilmo</div>
            <div className={cn('text-[10px] uppercase tracking-[0.3em]', secondary)}>Desktop</div>
          </div>
        </div>
        <Card dark={dark}>
          <form noValidate onSubmit={onSubmit} className="flex flex-col gap-3" data-view="form">
            <OutlinedField dark={dark} legend="Email" icon={<Mail size={16} />}>
              <input
                type="email"
                aria-label="Email"
                placeholder={EMAIL_PLACEHOLDER}
                autoComplete="email"
                spellCheck={false}
                autoFocus
                disabled={submitting}
                value={email}
                onChange={(e) => setEmail(e.target.value)}
                className={inputClass(dark)}
              />
            </OutlinedField>
            <OutlinedField
              dark={dark}
              legend="Senha"
              icon={<Lock size={16} />}
              trailing={
                <button
                  type="button"
                  tabIndex={-1}
                  aria-label={showPassword ? 'Ocultar senha' : 'Mostrar senha'}
                  className={cn('shrink-0', muted)}
                  onClick={() => setShowPassword((v) => !v)}
                >
                  {showPassword ? <EyeOff size={16} /> : <Eye size={16} />}
                </button>
              }
            >
              <input
                type={showPassword ? 'text' : 'password'}
                aria-label="Senha"
                placeholder="********"
                autoComplete="current-password"
                spellCheck={false}
                disabled={submitting}
                value={password}
                onChange={(e) => {
                  passwordTouched.current = true;
                  setPassword(e.target.value);
                }}
                className={inputClass(dark)}
              />
            </OutlinedField>
            <OutlinedField dark={dark} legend="Servidor" icon={<Server size={16} />}>
              <input
                ref={serverInput}
                type="text"
                aria-label="Servidor"
                placeholder={SERVER_PLACEHOLDER}
                autoComplete="off"
                spellCheck={false}
                disabled={submitting}
                value={server}
                onChange={(e) => setServer(e.target.value)}
                className={inputClass(dark)}
              />
            </OutlinedField>
            <label className={cn('flex items-center gap-2 text-[13px]', secondary)}>
              <input
                type="checkbox"
                checked={remember}
                disabled={submitting}
                onChange={(e) => onRememberChange(e.target.checked)}
              />
              Lembrar senha
            </label>
            <label
              className={cn(
                'flex items-center gap-2 text-[13px]',
                secondary,
                !remember && 'cursor-not-allowed opacity-50',
              )}
            >
              <input
                type="checkbox"
                checked={autoLogin && remember}
                disabled={submitting || !remember}
                className={cn(!remember && 'cursor-not-allowed')}
                onChange={(e) => onAutoLoginChange(e.target.checked)}
              />
              Logar automaticamente na inicialização
            </label>
            {kicked && <Notice tone="amber">{kicked}</Notice>}
            {pageError && (
              <Notice tone="red">
                <AddressText text={pageError} />
              </Notice>
            )}
            <button type="submit" className={PRIMARY_BUTTON} disabled={submitting}>
              {submitting ? (
                <>
                  <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
                  Conectando...
                </>
              ) : (
                'Entrar'
              )}
            </button>
            <Link to="/forgot-password" className={cn('text-center text-[13px]', link)}>
              Esqueci minha senha
            </Link>
            <SsoButtons
              providers={sso.providers}
              isDark={dark}
              disabled={submitting}
              movedTo={sso.movedTo}
              onStart={sso.start}
            />
          </form>
        </Card>
        <div className={cn('mt-6 text-[10px]', muted)}>v{APP_VERSION}</div>
      </>
    );
  } else {
    // The single sign-on panel takes the form's place while an attempt runs.
    content = (
      <SsoPanel
        phase={sso.phase}
        isDark={dark}
        onReopen={sso.reopen}
        onConfirm={sso.confirmServer}
        onCancel={sso.cancel}
      />
    );
  }

  return (
    <div
      className={cn(
        'relative flex h-screen flex-col overflow-hidden',
        dark ? 'bg-[linear-gradient(180deg,#010C2D_0%,#010C2D_30%,#081428_100%)]' : 'bg-[#F5F7FA]',
      )}
      data-page="login"
    >
      <TitleBarButtons variant={dark ? 'transparent' : 'light'} />
      <WaveBackground light={!dark} />
      <div className="relative flex flex-1 flex-col items-center justify-center overflow-y-auto px-6 py-6">
        {content}
      </div>
    </div>
  );
}
