/**
 * Why the last call could not start or was refused, in words for the user. The dialer shows it under its
 * input, and a flash in the error tone shows it wherever the user is.
 */
import { create } from 'zustand';
import { showFlash } from '../../core/ui/flash';

export interface CallFailureState {
  text: string;
  at: number;
  report(text: string): void;
  clear(): void;
}

export const useCallFailureStore = create<CallFailureState>()((set) => ({
  text: '',
  at: 0,
  report: (text) => set({ text, at: Date.now() }),
  clear: () => set({ text: '', at: 0 }),
}));

/** The user's words for a call that could not be started (a failure of the microphone or of the phone). */
export function callStartFailureText(error: unknown): string {
  const name = (error as { name?: unknown } | null)?.name;
  const message = error instanceof Error ? error.message : String(error ?? '');
  if (name === 'NotFoundError' || /Requested device not found|device not found/i.test(message)) {
    return 'Nenhum microfone encontrado. Conecte um microfone e tente de novo.';
  }
  if (name === 'NotAllowedError' || /Permission denied/i.test(message))
    return 'O acesso ao microfone foi negado.';
  if (name === 'NotReadableError') return 'O microfone está em uso por outro programa ou não respondeu.';
  if (/did not open within/.test(message)) return 'O microfone não respondeu a tempo.';
  if (/getUserMedia unavailable/.test(message)) return 'Este computador não oferece acesso ao microfone.';
  if (/Not connected|not initialized/i.test(message))
    return 'Telefonia desconectada. Aguarde a conexão e tente de novo.';
  if (/already in progress/.test(message)) return 'Já existe uma chamada em andamento.';
  return 'Não foi possível iniciar a chamada.';
}

/** The user's words for an outgoing call the far side or the server refused, by SIP status. */
export function callRefusedText(status: number | undefined, cause?: string): string {
  if (status === 404 || status === 484 || status === 604) return 'Número não encontrado.';
  if (status === 486 || status === 600) return 'Destino ocupado.';
  if (status === 480 || status === 410) return 'Destino indisponível no momento.';
  if (status === 603) return 'A chamada foi recusada.';
  if (status === 408) return 'O destino não atendeu.';
  if (status === 403) return 'Chamada não permitida para este número.';
  if (cause === 'User Denied Media Access') return 'O acesso ao microfone foi negado.';
  return 'Não foi possível completar a chamada.';
}

export function reportCallFailure(text: string): void {
  useCallFailureStore.getState().report(text);
  showFlash(text, 'error');
}
