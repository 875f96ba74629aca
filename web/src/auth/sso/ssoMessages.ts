/**
 * What the sign-in page says during single sign-on: the provider names, the panel's texts, and the
 * wording of every code the hub or the server can answer with.
 */
import type { RestError } from '../../session/apiClient';
import type { SsoDecision } from './decision';
import type { SsoProviderName } from './ssoSettings';
import { SSO_TEXTS as SHARED_TEXTS } from './ssoTexts';

export const SSO_PROVIDER_NAMES: Record<SsoProviderName, string> = {
  microsoft: 'Microsoft',
  google: 'Google',
};
export const SSO_PROVIDER_PHRASES: Record<SsoProviderName, string> = {
  microsoft: 'com a Microsoft',
  google: 'com o Google',
};

export const SSO_TEXTS = {
  ...SHARED_TEXTS,
  or: 'ou',
  signIn: 'Entrar com {provider}',
  waitingTitle: 'Conclua a entrada no navegador',
  waitingText: 'Abrimos o navegador para você entrar {phrase}. Quando terminar, o Quilmo continua daqui.',
  openAgain: 'Abrir o navegador de novo',
  cancel: 'Cancelar',
  working: 'Confirmando o seu login...',
  busy: 'O servidor está com muitas entradas agora. Tentando de novo em instantes...',
  confirmTitle: 'Confirme o servidor',
  confirmText: 'A sua conta entra pelo servidor {server}. Este computador usava {previous}. Continuar?',
  confirmYes: 'Continuar',
  movedHint: 'O login único deste servidor usa o endereço {host}.',
  browserFailed: 'Não foi possível abrir o navegador. Tente de novo.',
  expired: 'A entrada não foi concluída a tempo. Tente de novo.',
  notConfirmed: 'Não foi possível confirmar o login. Tente de novo.',
} as const;

/** Puts the values into the {name} places of a text. */
export function fillText(text: string, values: Record<string, string>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => values[name] ?? whole);
}

export interface SsoMessage {
  text: string;
  /** The user has to look at the server field: the page puts the focus there. */
  askServer: boolean;
}

function phraseOf(provider: string): string {
  return SSO_PROVIDER_PHRASES[provider as SsoProviderName] ?? '';
}

export function hubErrorMessage(code: string, provider: string): SsoMessage {
  switch (code) {
    case 'no_server':
      return {
        text: 'Não encontramos o servidor da sua empresa por esta conta. Informe o servidor e tente de novo.',
        askServer: true,
      };
    case 'cancelled':
      return { text: 'A entrada não foi concluída no navegador. Tente de novo.', askServer: false };
    case 'provider':
      return {
        text: `Não conseguimos confirmar a entrada ${phraseOf(provider)} agora. Tente de novo em alguns minutos.`,
        askServer: false,
      };
    case 'not_corporate':
      return {
        text: 'Só contas corporativas entram pelo login único (Microsoft 365 ou Google Workspace). Com conta pessoal, use e-mail e senha.',
        askServer: false,
      };
    case 'guest':
      return {
        text: 'Esta conta é convidada em outra organização. Entre com a conta da sua própria organização.',
        askServer: false,
      };
    case 'no_address':
      return {
        text: 'A sua organização não confirmou um endereço de e-mail próprio para esta conta. Fale com o administrador.',
        askServer: false,
      };
    case 'server':
      return { text: 'Não foi possível concluir a entrada neste servidor. Tente de novo.', askServer: false };
    default:
      return { text: SSO_TEXTS.generic, askServer: false };
  }
}

export function ssoRefusalMessage(decision: SsoDecision, provider: string): SsoMessage {
  if (decision.next !== 'refuse') return { text: SSO_TEXTS.notConfirmed, askServer: false };
  switch (decision.why) {
    case 'hub':
      return hubErrorMessage(decision.error, provider);
    case 'server':
      return {
        text: 'A entrada voltou para outro servidor. Confira o campo Servidor e tente de novo.',
        askServer: true,
      };
    case 'unsigned':
      return {
        text: 'Não foi possível confirmar o servidor da sua empresa. Informe o servidor e tente de novo.',
        askServer: true,
      };
    default:
      return { text: SSO_TEXTS.notConfirmed, askServer: false };
  }
}

/** The message of the error's "detail" entry, or the empty text. */
export function ssoErrorDetail(error: RestError | null | undefined): string {
  const details = Array.isArray(error?.details) ? error.details : [];
  const entry = details.find((d) => d && typeof d === 'object' && d.field === 'detail');
  return typeof entry?.message === 'string' ? entry.message : '';
}

export function ssoServerErrorMessage(error: RestError | null | undefined): string {
  const detail = ssoErrorDetail(error);
  switch (error?.code) {
    case 'SSO_NO_USER':
      return detail
        ? `Não foi possível entrar com a conta ${detail}. Se precisar de ajuda, fale com o administrador da sua empresa.`
        : 'Não foi possível entrar com esta conta. Se precisar de ajuda, fale com o administrador da sua empresa.';
    case 'SSO_DISABLED':
      return 'O login único não está ativado neste servidor. Entre com e-mail e senha.';
    case 'SSO_UNAVAILABLE':
      return 'O login único está indisponível no momento. Tente de novo em alguns minutos ou entre com e-mail e senha.';
    case 'SSO_ASSERTION':
      return detail === 'expired'
        ? 'O login não foi confirmado a tempo. Tente de novo; se repetir, avise o administrador.'
        : SSO_TEXTS.notConfirmed;
    case 'RATE_LIMITED':
      return 'Muitas tentativas. Aguarde um minuto e tente de novo.';
    case 'SSO_CODE_LIMIT':
      return 'Não foi possível concluir a entrada agora. Tente de novo mais tarde, ou entre com e-mail e senha.';
    case 'SSO_CODE_OVER':
      if (detail === 'attempts') return 'Muitos códigos errados. Comece o login de novo.';
      if (detail === 'changed')
        return 'O seu cadastro mudou enquanto o código estava a caminho. Comece o login de novo.';
      return 'Este login não pode mais ser concluído: o código venceu ou já foi usado. Comece de novo.';
    case 'SSO_CODE_INVALID':
      return 'Código inválido. Tente novamente.';
    default:
      return SSO_TEXTS.generic;
  }
}

const RESEND_UNAVAILABLE_TEXT =
  'Não foi possível enviar um novo código agora. O código que você já recebeu continua valendo.';

/** A refused code (or resend) of the second factor after single sign-on: its text, and whether the step stays. */
export function ssoCodeErrorOutcome(
  error: RestError | null | undefined,
  resend = false,
): { text: string; retry: boolean } {
  const text = ssoServerErrorMessage(error);
  switch (error?.code) {
    case 'SSO_CODE_INVALID':
    case 'RATE_LIMITED':
      return { text, retry: true };
    case 'SSO_UNAVAILABLE':
      return { text: resend ? RESEND_UNAVAILABLE_TEXT : text, retry: true };
    case 'SSO_CODE_LIMIT':
      return { text, retry: resend };
    default:
      return { text, retry: false };
  }
}
