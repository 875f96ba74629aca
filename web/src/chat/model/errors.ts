import { isRecord } from '../../core/guard/shape';
import { serverText } from '../../core/format/serverText';
/** The actions whose failure has a text of its own. */
export type ChatFailureAction = 'pin' | 'unpin' | 'star' | 'unstar' | 'react' | 'unreact' | 'delete';

const VERBS: Record<ChatFailureAction, string> = {
  pin: 'fixar',
  unpin: 'desafixar',
  star: 'favoritar',
  unstar: 'tirar das favoritas',
  react: 'reagir',
  unreact: 'tirar a reação',
  delete: 'apagar',
};

/** The text shown when a message action fails, by the server's error code. */
export function chatActionErrorText(
  action: ChatFailureAction,
  code: string | null | undefined,
  serverMessage?: string | null,
): string {
  switch (code) {
    case 'SESSION_NOT_ASSIGNED':
      if (action === 'react' || action === 'unreact') return 'Só quem está com o atendimento pode reagir';
      if (action === 'unpin') return 'Só quem está com o atendimento pode desafixar';
      return 'Só quem está com o atendimento pode fixar';
    case 'WHATSAPP_REJECTED':
      return serverText(serverMessage, 'chat_reaction') || 'O WhatsApp recusou a reação';
    case 'WINDOW_EXPIRED':
      return 'Fora da janela de 24 h do WhatsApp: a reação não chega ao cliente';
    case 'REACTION_TOO_OLD':
      return 'O WhatsApp não aceita reação em mensagem com mais de 30 dias';
    case 'REACTION_NOT_ALLOWED':
      return 'No WhatsApp só dá para reagir às mensagens do cliente';
    case 'REACTION_NOT_SUPPORTED':
      return 'Este canal não tem reações';
    case 'INVALID_EMOJI':
      return 'Escolha um emoji';
    case 'FORBIDDEN':
      return action === 'delete'
        ? 'Só quem escreveu a mensagem pode apagar para todos'
        : 'Você não participa desta conversa';
    case 'MESSAGE_NOT_FOUND':
      return 'Esta mensagem não está mais disponível';
    case 'MESSAGE_NOT_ACTIONABLE':
      return 'Esta mensagem não aceita essa ação';
    case 'PIN_LIMIT_REACHED':
      return 'A conversa já tem o máximo de mensagens fixadas';
    case 'DELETE_WINDOW_EXPIRED':
      return serverText(serverMessage, 'chat_delete') || 'Passou o prazo para apagar para todos';
    case 'DELETE_NOT_ALLOWED':
      return 'Mensagens de atendimento não são apagadas';
    default:
      return `Não foi possível ${VERBS[action]}. Tente de novo.`;
  }
}

export interface ApiErrorInfo {
  code?: string;
  message?: string;
  data?: unknown;
}

// The REST client's errors carry the answer as `body`; a bare HTTP library error carries it as `response.data`.
function responseBody(error: unknown): unknown {
  if (!isRecord(error)) return undefined;
  if ('body' in error) return error.body;
  return isRecord(error.response) ? error.response.data : undefined;
}

/** The envelope's error code and message, and its data, of a failed REST call; each absent when missing. */
export function apiErrorInfo(error: unknown): ApiErrorInfo {
  const body = responseBody(error);
  if (!isRecord(body)) return {};
  const info: ApiErrorInfo = {};
  const envelopeError = body.error;
  if (isRecord(envelopeError)) {
    if (typeof envelopeError.code === 'string') info.code = envelopeError.code;
    if (typeof envelopeError.message === 'string') info.message = envelopeError.message;
  }
  if (body.data !== undefined) info.data = body.data;
  return info;
}
