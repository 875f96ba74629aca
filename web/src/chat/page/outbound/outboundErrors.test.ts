import { describe, expect, it } from 'vitest';
import { outboundErrorText } from './NewOutboundConversation';

const refusal = (code?: string, message?: string) => ({ body: { success: false, error: { code, message } } });

describe('outboundErrorText', () => {
  it.each([
    [
      refusal('CONVERSATION_BUSY', 'Este cliente já está em atendimento'),
      'Este cliente já está em atendimento',
    ],
    [refusal('CONVERSATION_BUSY'), 'Esta conversa já está em atendimento.'],
    [refusal('INVALID_PHONE'), 'Confira os dados do envio.'],
    [refusal('TEMPLATE_PARAMS'), 'Confira os dados do envio.'],
    [refusal('TEMPLATE_NOT_APPROVED', 'Ainda não aprovado'), 'Ainda não aprovado'],
    [refusal('SOMETHING_ELSE'), 'Não foi possível enviar o modelo. Tente de novo.'],
    [new Error('Network Error'), 'Não foi possível enviar o modelo. Tente de novo.'],
    // Not the server's words: the place's own text.
    [
      refusal('CONVERSATION_BUSY', 'No route for POST /api/v1/portal/chat/outbound'),
      'Esta conversa já está em atendimento.',
    ],
    [
      { body: '<html><body>502 Bad Gateway</body></html>' },
      'Não foi possível enviar o modelo. Tente de novo.',
    ],
  ])('%j -> %s', (error, text) => expect(outboundErrorText(error)).toBe(text));
});
