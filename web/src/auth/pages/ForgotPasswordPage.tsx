import { useState, type FormEvent } from 'react';
import { CircleCheckBig, Mail } from 'lucide-react';
import { authApi } from '../authApi';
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

export const NO_SERVER_TEXT = 'Servidor não configurado. Volte ao login e informe o endereço do servidor.';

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
    if (!useSessionStore.getState().apiBaseUrl) {
      setError(NO_SERVER_TEXT);
      return;
    }
    setSending(true);
    const taken = await sendRecoveryRequest(
      () => authApi.forgotPassword(email),
      'Erro ao enviar e-mail de recuperação.',
      setError,
    );
    setSending(false);
    // The same view whether or not the server knows the address.
    if (taken) setSent(true);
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
        <RecoverySubmit busy={sending} busyText="Enviando...">
          Enviar
        </RecoverySubmit>
      </form>
      <RecoveryLink to="/login">Voltar ao login</RecoveryLink>
    </RecoveryFrame>
  );
}
