import { describe, expect, it } from 'vitest';
import type { ChatConversation } from '../../session/records/chat';
import {
  formatExternalPhone,
  lastMessagePreview,
  matchesConversationQuery,
  phoneVariants,
} from './conversationQuery';

const conv = (extra: Partial<ChatConversation>): ChatConversation => ({
  id: 1,
  type: 'direct',
  name: 'João Carvalho',
  ...extra,
});

describe('matchesConversationQuery', () => {
  const whatsapp = conv({
    channel_type: 'whatsapp',
    metadata: { external_phone: '5511912345678', external_name: 'Conceição' },
  });
  const short = conv({ channel_type: 'whatsapp', metadata: { external_phone: '551187654321' } });
  const colleague = conv({ name: 'Paulo', participant_ext_number: '1010' });
  it.each([
    ['blanks filter nothing', colleague, '   ', true],
    ['without accents finds accents', whatsapp, 'joao', true],
    ['the customer name folded', whatsapp, 'conceicao', true],
    ['the placeholder form', whatsapp, '+55 11 91234-5678', true],
    ['the bare digits', whatsapp, '5511912345678', true],
    ['area code and eight digits without the ninth', whatsapp, '(11) 1234-5678', true],
    ['stored without the ninth, typed with it', short, '11 98765-4321', true],
    ['leading zeros of the query are ignored', whatsapp, '0011 91234', true],
    ['an extension matches before any phone rule', colleague, '101', true],
    ['a text that is no phone does not match digits', whatsapp, 'x5678', false],
    ['another number', whatsapp, '21 99999-0000', false],
  ])('%s', (_name, c, query, expected) => {
    expect(matchesConversationQuery(c, query)).toBe(expected);
  });

  it.each([
    ['551187654321', ['551187654321', '5511987654321']],
    ['5511987654321', ['5511987654321', '551187654321']],
    ['551133334444', ['551133334444']],
    ['14155550100', ['14155550100']],
  ])('phoneVariants(%s)', (digits, variants) => {
    expect(phoneVariants(digits)).toEqual(variants);
  });
});

it.each([
  ['5511912345678', '+55 11 91234-5678'],
  ['+55 (11) 1234-5678', '+55 11 1234-5678'],
  ['14155550100', '+14155550100'],
  ['', ''],
])('formatExternalPhone(%s)', (raw, shown) => {
  expect(formatExternalPhone(raw)).toBe(shown);
});

describe('lastMessagePreview', () => {
  const last = (extra: object) =>
    conv({ last_message: { id: 5, content: '', sender_name: 'Bia', created_at: '', ...extra } });
  it.each([
    ['no last message', conv({}), undefined, 'Sem mensagens'],
    [
      'own by the cached copy',
      last({ content: 'oi' }),
      [
        {
          id: 5,
          conversation_id: 1,
          content: 'oi',
          message_type: 'text',
          created_at: '',
          sender_ext_number: '1001',
        },
      ],
      'Você: oi',
    ],
    [
      'own by the name without a copy',
      last({ content: 'oi', sender_name: 'Ana Souza' }),
      undefined,
      'Você: oi',
    ],
    ['a picture without text', last({ message_type: 'image', content: 'IMG_1.jpg' }), undefined, 'Bia: Foto'],
    [
      'an unknown media kind with nothing',
      last({ message_type: 'text', content: '' }),
      undefined,
      'Bia: Anexo',
    ],
  ])('%s', (_n, c, cached, text) => {
    expect(lastMessagePreview(c, cached, '1001', 'Ana Souza')).toBe(text);
  });
});
