import { describe, expect, it } from 'vitest';
import { callRefusedText, callStartFailureText } from '../engine/callFailure';
import { sipBadgeState, SIP_BADGE_TEXTS } from '../SipStatusBadge';
import { callButtonTitle, dialSuggestions, isDialableNumber, primaryAction } from './dialerModel';

const contacts = [
  { id: 1, display_name: 'Paulo Mendes', extension_number: '1010' },
  { id: 2, display_name: 'Luciana Ferreira', extension_number: '1011' },
  { id: 3, display_name: 'Ana Paula', extension_number: '2010' },
];

describe('isDialableNumber', () => {
  it.each([
    ['11999990000', true],
    ['+5511999990000', true],
    ['*72', true],
    ['#31#1010', true],
    ['11 9999-0000', false],
    ['11-9999', false],
    ['55+11', false],
    ['1010a', false],
    ['', false],
  ])('%j → %s', (text, dialable) => {
    expect(isDialableNumber(text)).toBe(dialable);
  });
});

describe('primary action', () => {
  it.each<[string, string, string, ReturnType<typeof primaryAction>]>([
    ['empty with a last number recalls it', '  ', '1011', { kind: 'recall', number: '1011' }],
    ['empty without one does nothing', '', '', { kind: 'none' }],
    [
      'digits are dialled as typed, even when an extension starts with them',
      '101',
      '',
      { kind: 'dial', number: '101' },
    ],
    ['part of a name dials the first suggestion', 'paul', '', { kind: 'dial', number: '1010' }],
    ['a number with blanks is not dialable and matches nobody', '10 1', '', { kind: 'none' }],
    ['nothing matching does nothing', 'zzz', '1011', { kind: 'none' }],
  ])('%s', (_name, text, last, expected) => {
    expect(primaryAction(text, dialSuggestions(contacts, text), last)).toEqual(expected);
  });

  it('suggestions by name or extension, in the directory order, at most six', () => {
    expect(dialSuggestions(contacts, 'PAUL').map((c) => c.id)).toEqual([1, 3]);
    expect(dialSuggestions(contacts, '101').map((c) => c.id)).toEqual([1, 2]);
    const many = Array.from({ length: 9 }, (_, i) => ({
      id: i,
      display_name: `Equipe ${i}`,
      extension_number: `30${i}`,
    }));
    expect(dialSuggestions(many, 'equipe')).toHaveLength(6);
  });

  it.each([
    [false, '', '1011', 'Telefonia desconectada'],
    [true, '', '1011', 'Preencher com o último número (1011)'],
    [true, '1010', '1011', 'Ligar (Enter)'],
  ])('call button title %#', (connected, text, last, title) => {
    expect(callButtonTitle(connected, text, last)).toBe(title);
  });
});

describe('status badge rows', () => {
  it.each<[Parameters<typeof sipBadgeState>[0], boolean, string]>([
    ['connecting', true, 'Conectando...'],
    ['error', true, 'Erro'],
    ['connected', true, 'Conectado'],
    ['disconnected', true, 'Conectado'],
    ['connected', false, 'Desconectado'],
    ['disconnected', false, 'Desconectado'],
  ])('%s, registered %s → %s', (status, registered, text) => {
    expect(SIP_BADGE_TEXTS[sipBadgeState(status, registered)]).toBe(text);
  });
});

describe('why a call did not happen, in Portuguese', () => {
  const named = (name: string, message = '') => Object.assign(new Error(message), { name });
  it.each<[unknown, string]>([
    [
      named('NotFoundError', 'Requested device not found'),
      'Nenhum microfone encontrado. Conecte um microfone e tente de novo.',
    ],
    [named('NotAllowedError', 'Permission denied'), 'O acesso ao microfone foi negado.'],
    [new Error('microphone did not open within 60000 ms'), 'O microfone não respondeu a tempo.'],
    [new Error('Not connected'), 'Telefonia desconectada. Aguarde a conexão e tente de novo.'],
    [new Error('A call is already in progress'), 'Já existe uma chamada em andamento.'],
    [new Error('something else'), 'Não foi possível iniciar a chamada.'],
  ])('start failure %#', (error, text) => {
    expect(callStartFailureText(error)).toBe(text);
  });
  it.each<[number | undefined, string]>([
    [404, 'Número não encontrado.'],
    [486, 'Destino ocupado.'],
    [480, 'Destino indisponível no momento.'],
    [603, 'A chamada foi recusada.'],
    [500, 'Não foi possível completar a chamada.'],
    [undefined, 'Não foi possível completar a chamada.'],
  ])('refused with %s', (status, text) => {
    expect(callRefusedText(status)).toBe(text);
  });
});
