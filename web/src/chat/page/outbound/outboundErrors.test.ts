import { describe, expect, it } from 'vitest';
import { outboundErrorText } from './NewOutboundConversation';

const refusal = (code?: string, message?: string) => ({ body: { success: false, error: { code, message } } });

describe('outboundErrorText', () => {
  it.each([
    // The server's own text is logged, not shown.
    [refusal('CONVERSATION_BUSY', 'Customer already in service'), 'Esta conversa já está em atendimento.'],
    [refusal('CONVERSATION_BUSY'), 'Esta conversa já está em atendimento.'],
    [refusal('INVALID_PHONE'), 'Confira os dados do envio.'],
    [refusal('TEMPLATE_PARAMS'), 'Confira os dados do envio.'],
    [refusal('TEMPLATE_NOT_APPROVED', 'Template pending review'), 'Confira os dados do envio.'],
    [refusal('SOMETHING_ELSE'), 'Não foi possível enviar o modelo. Tente de novo.'],
    [new Error('Network Error'), 'Não foi possível enviar o modelo. Tente de novo.'],
  ])('%j -> %s', (error, text) => expect(outboundErrorText(error)).toBe(text));
});
