import { useState, type FormEvent } from 'react';
import { CircleCheckBig, LoaderCircle, Mail } from 'lucide-react';
import { authApi } from '../authApi';
import {
  RECOVERY_BUTTON,
  RECOVERY_INPUT,
  RecoveryError,
  RecoveryFrame,
  RecoveryHeading,
  RecoveryLink,
} from '../recovery/RecoveryFrame';
import { useSessionStore } from '../sessionStore';

export const NO_SERVER_TEXT = 'Servidor não configurado. Volte ao login e informe o endereço do servidor.';
export const RECOVERY_CONNECT_TEXT = 'Erro ao conectar ao servidor. Verifique sua conexão.';

function refusalMessage(envelope: unknown, fallback: string): string | null {
  if (typeof envelope !== 'object' || envelope === null) return null;
  const env = envelope as { success?: unknown; error?: { message?: unknown } };
  if (env.success !== false) return null;
  return typeof env.error?.message === 'string' && env.error.message ? env.error.message : fallback;
}

/** Asks the stored server to e-mail the recovery instructions. */
export function ForgotPasswordPage() {
  const [email, setEmail] = useState('');
  const [sending, setSending] = useState(false);
  const [error, setError] = useState('');
  const [sent, setSent] = useState(false);

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    setError('');
    setSending(true);
    try {
      if (!useSessionStore.getState().apiBaseUrl) {
        setError(NO_SERVER_TEXT);
        return;
      }
      const envelope = await authApi.forgotPassword(email);
      const refused = refusalMessage(envelope, 'Erro ao enviar e-mail de recuperação.');
      if (refused !== null) {
        setError(refused);
        return;
      }
      // The same view whether or not the server knows the address.
      setSent(true);
    } catch {
      setError(RECOVERY_CONNECT_TEXT);
    } finally {
      setSending(false);
    }
  };

  if (sent) {
    return (
      <RecoveryFrame>
        <RecoveryHeading
          icon={<CircleCheckBig size={48} className="text-green-600" />}
          title="E-mail enviado"
          text={
            <>
              Se o e-mail <span className="font-medium">{email}</span> estiver cadastrado, você receberá as
              instruções para redefinir sua senha.
            </>
          }
        />
        <RecoveryLink to="/login">Voltar ao login</RecoveryLink>
      </RecoveryFrame>
    );
  }

  return (
    <RecoveryFrame>
      <RecoveryHeading
        icon={<Mail size={32} className="text-[#0055EE]" />}
        title="Esqueceu sua senha?"
        text="Informe seu e-mail para receber a recuperação."
      />
      <form className="mt-6 flex flex-col gap-3" onSubmit={(e) => void onSubmit(e)}>
        <label className="flex flex-col gap-1 text-[13px] font-medium text-gray-700">
          Email
          <input
            type="email"
            required
            autoFocus
            placeholder="voce@empresa.com.br"
            disabled={sending}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
            className={RECOVERY_INPUT}
          />
        </label>
        {error && <RecoveryError>{error}</RecoveryError>}
        <button type="submit" className={RECOVERY_BUTTON} disabled={sending}>
          {sending ? (
            <>
              <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
              Enviando...
            </>
          ) : (
            'Enviar'
          )}
        </button>
      </form>
      <RecoveryLink to="/login">Voltar ao login</RecoveryLink>
    </RecoveryFrame>
  );
}
