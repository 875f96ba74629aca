import { useEffect, useState, type FormEvent, type ReactNode } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { Check, CircleAlert, CircleCheckBig, Eye, EyeOff, LoaderCircle, Lock } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import { authApi } from '../authApi';
import {
  minimumLength,
  passwordAcceptable,
  passwordRules,
  type PasswordPolicy,
} from '../recovery/passwordPolicy';
import {
  RECOVERY_INPUT,
  RecoveryError,
  RecoveryFrame,
  RecoveryHeading,
  RecoveryLink,
  RecoverySubmit,
} from '../recovery/RecoveryFrame';
import { sendRecoveryRequest } from '../recovery/recoveryRequest';
import { useSessionStore } from '../../session/sessionStore';
import { isRecord } from '../../core/guard/shape';

function PasswordInput({
  label,
  placeholder,
  value,
  onChange,
  disabled,
  autoFocus,
}: {
  label: string;
  placeholder: string;
  value: string;
  onChange(value: string): void;
  disabled: boolean;
  autoFocus?: boolean;
}) {
  const [shown, setShown] = useState(false);
  return (
    <label className="flex flex-col gap-1 text-[13px] font-medium text-gray-700">
      {label}
      <span className="relative">
        <input
          type={shown ? 'text' : 'password'}
          required
          autoFocus={autoFocus}
          placeholder={placeholder}
          disabled={disabled}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          className={cn(RECOVERY_INPUT, 'pr-10')}
        />
        <button
          type="button"
          tabIndex={-1}
          aria-label={shown ? `Ocultar ${label.toLowerCase()}` : `Mostrar ${label.toLowerCase()}`}
          className="absolute inset-y-0 right-0 flex w-10 items-center justify-center text-gray-400"
          onClick={() => setShown((v) => !v)}
        >
          {shown ? <EyeOff size={16} /> : <Eye size={16} />}
        </button>
      </span>
    </label>
  );
}

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex flex-col items-center text-center">{children}</div>;
}

/** Checks the reset link, shows the server's password policy as a live checklist and sets the password. */
export function ResetPasswordPage() {
  const location = useLocation();
  const navigate = useNavigate();
  const apiBaseUrl = useSessionStore((s) => s.apiBaseUrl);
  // Read once: the address loses its query right away, so the token shows neither there nor in the history.
  const [token] = useState(() => new URLSearchParams(location.search).get('token') ?? '');
  const [verifying, setVerifying] = useState(true);
  const [valid, setValid] = useState(false);
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState('');
  const [done, setDone] = useState(false);
  const [policy, setPolicy] = useState<PasswordPolicy | null>(null);

  useEffect(() => {
    if (token && location.search) navigate(location.pathname, { replace: true });
  }, [token, location.search, location.pathname, navigate]);

  useEffect(() => {
    let live = true;
    if (!token || !apiBaseUrl) {
      setValid(false);
      setVerifying(false);
      return;
    }
    setVerifying(true);
    authApi
      .verifyResetToken(token)
      .then(
        (envelope: unknown) => {
          const data = isRecord(envelope) ? envelope.data : undefined;
          if (live)
            setValid(isRecord(envelope) && envelope.success === true && isRecord(data) && !!data.valid);
        },
        () => {
          if (live) setValid(false);
        },
      )
      .finally(() => {
        if (live) setVerifying(false);
      });
    authApi.passwordPolicy().then(
      (envelope: unknown) => {
        const data = isRecord(envelope) ? envelope.data : undefined;
        if (live && isRecord(data)) setPolicy(data as PasswordPolicy);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [token, apiBaseUrl]);

  const rules = passwordRules(policy, password);
  const min = minimumLength(policy);

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    if (submitting) return;
    setError('');
    if (!passwordAcceptable(rules)) {
      setError('A senha não atende aos requisitos.');
      return;
    }
    if (password !== confirmation) {
      setError('As senhas não coincidem.');
      return;
    }
    setSubmitting(true);
    const taken = await sendRecoveryRequest(
      () => authApi.resetPassword(token, password),
      'Erro ao redefinir a senha.',
      setError,
    );
    setSubmitting(false);
    if (taken) setDone(true);
  };

  let content: ReactNode;
  if (verifying) {
    content = (
      <Centered>
        <LoaderCircle size={32} className="animate-spin text-[#0055EE]" aria-hidden="true" />
        <p className="mt-3 text-[13px] text-gray-500">Verificando link...</p>
      </Centered>
    );
  } else if (!valid) {
    content = (
      <>
        <RecoveryHeading
          icon={<CircleAlert size={48} className="text-red-600" />}
          title="Link inválido ou expirado"
          text="Este link é inválido ou expirou. Solicite um novo."
        />
        <Link
          to="/forgot-password"
          className="mt-4 block text-center text-[13px] text-[#0055EE] hover:text-[#0046C4]"
        >
          Solicitar novo link
        </Link>
      </>
    );
  } else if (done) {
    content = (
      <>
        <RecoveryHeading
          icon={<CircleCheckBig size={48} className="text-green-600" />}
          title="Senha redefinida"
          text="Sua senha foi alterada com sucesso. Você já pode fazer login."
        />
        <RecoveryLink to="/login">Ir para o login</RecoveryLink>
      </>
    );
  } else {
    content = (
      <>
        <RecoveryHeading
          icon={<Lock size={32} className="text-[#0055EE]" />}
          title="Redefinir senha"
          text="Informe sua nova senha."
        />
        <form className="mt-6 flex flex-col gap-3" onSubmit={(e) => void onSubmit(e)}>
          <PasswordInput
            label="Nova senha"
            placeholder={`Mínimo ${min} caracteres`}
            value={password}
            onChange={setPassword}
            disabled={submitting}
            autoFocus
          />
          {password !== '' && (
            <ul className="flex flex-col gap-1" data-rules="">
              {rules
                .filter((r) => r.enabled)
                .map((r) => (
                  <li
                    key={r.key}
                    data-rule={r.key}
                    data-met={r.met ? 'true' : 'false'}
                    className={cn(
                      'flex items-center gap-1.5 text-[11px]',
                      r.met ? 'text-green-700' : 'text-gray-500',
                    )}
                  >
                    <span
                      className={cn(
                        'flex h-3.5 w-3.5 items-center justify-center rounded-full',
                        r.met ? 'bg-green-600' : 'bg-gray-300',
                      )}
                    >
                      {r.met && <Check size={10} className="text-white" />}
                    </span>
                    {r.label}
                  </li>
                ))}
            </ul>
          )}
          <PasswordInput
            label="Confirmar senha"
            placeholder="Repita a nova senha"
            value={confirmation}
            onChange={setConfirmation}
            disabled={submitting}
          />
          {error && <RecoveryError>{error}</RecoveryError>}
          <RecoverySubmit busy={submitting} busyText="Redefinindo...">
            Redefinir senha
          </RecoverySubmit>
        </form>
        <RecoveryLink to="/login">Voltar ao login</RecoveryLink>
      </>
    );
  }

  return <RecoveryFrame>{content}</RecoveryFrame>;
}
