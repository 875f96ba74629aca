import { describe, expect, it } from 'vitest';
import { HttpError } from '../../session/apiClient';
import { apiErrorInfo, chatActionErrorText } from './errors';

describe('chatActionErrorText', () => {
  it.each([
    ['react', 'SESSION_NOT_ASSIGNED', undefined, 'Só quem está com o atendimento pode reagir'],
    ['unreact', 'SESSION_NOT_ASSIGNED', undefined, 'Só quem está com o atendimento pode reagir'],
    ['unpin', 'SESSION_NOT_ASSIGNED', undefined, 'Só quem está com o atendimento pode desafixar'],
    ['star', 'SESSION_NOT_ASSIGNED', undefined, 'Só quem está com o atendimento pode fixar'],
    ['react', 'WHATSAPP_REJECTED', 'Número bloqueado', 'Número bloqueado'],
    ['react', 'WHATSAPP_REJECTED', '', 'O WhatsApp recusou a reação'],
    ['react', 'WINDOW_EXPIRED', 'x', 'Fora da janela de 24 h do WhatsApp: a reação não chega ao cliente'],
    ['react', 'REACTION_TOO_OLD', undefined, 'O WhatsApp não aceita reação em mensagem com mais de 30 dias'],
    ['react', 'REACTION_NOT_ALLOWED', undefined, 'No WhatsApp só dá para reagir às mensagens do cliente'],
    ['react', 'REACTION_NOT_SUPPORTED', undefined, 'Este canal não tem reações'],
    ['react', 'INVALID_EMOJI', undefined, 'Escolha um emoji'],
    ['delete', 'FORBIDDEN', undefined, 'Só quem escreveu a mensagem pode apagar para todos'],
    ['pin', 'FORBIDDEN', undefined, 'Você não participa desta conversa'],
    ['star', 'MESSAGE_NOT_FOUND', undefined, 'Esta mensagem não está mais disponível'],
    ['pin', 'MESSAGE_NOT_ACTIONABLE', undefined, 'Esta mensagem não aceita essa ação'],
    ['pin', 'PIN_LIMIT_REACHED', undefined, 'A conversa já tem o máximo de mensagens fixadas'],
    ['delete', 'DELETE_WINDOW_EXPIRED', 'Só até 48 h', 'Só até 48 h'],
    ['delete', 'DELETE_WINDOW_EXPIRED', null, 'Passou o prazo para apagar para todos'],
    [
      'delete',
      'DELETE_WINDOW_EXPIRED',
      '<html><body>Forbidden</body></html>',
      'Passou o prazo para apagar para todos',
    ],
    ['delete', 'DELETE_NOT_ALLOWED', undefined, 'Mensagens de atendimento não são apagadas'],
    ['unstar', 'TEAPOT', 'ignored', 'Não foi possível tirar das favoritas. Tente de novo.'],
    ['unreact', undefined, undefined, 'Não foi possível tirar a reação. Tente de novo.'],
    ['pin', null, undefined, 'Não foi possível fixar. Tente de novo.'],
  ] as const)('%s with %s', (action, code, message, text) => {
    expect(chatActionErrorText(action, code, message)).toBe(text);
  });
});

describe('apiErrorInfo', () => {
  const failure = (body: unknown) =>
    new HttpError({
      message: 'Request failed',
      status: 409,
      body,
      requestSent: true,
      method: 'PUT',
      url: '/x',
    });

  it('reads the envelope of the REST client error', () => {
    const error = failure({
      success: false,
      error: { code: 'PIN_LIMIT_REACHED', message: 'Limite' },
      data: { pinned: [1, 2, 3] },
    });
    expect(apiErrorInfo(error)).toEqual({
      code: 'PIN_LIMIT_REACHED',
      message: 'Limite',
      data: { pinned: [1, 2, 3] },
    });
  });

  it('also reads an answer kept as response data', () => {
    expect(apiErrorInfo({ response: { data: { error: { code: 'FORBIDDEN' } } } })).toEqual({
      code: 'FORBIDDEN',
    });
  });

  it.each([
    ['no answer', failure(null)],
    ['a text body', failure('<html>Bad gateway</html>')],
    ['a non-text code', failure({ error: { code: 42 } })],
    ['a plain Error', new Error('network')],
    ['nothing', undefined],
  ])('is empty for %s', (_, error) => {
    expect(apiErrorInfo(error)).toEqual({});
  });
});
