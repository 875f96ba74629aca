import { describe, expect, it } from 'vitest';
import type { ChatConversation } from '../../../session/records/chat';
import type { Contact } from '../../../session/records/contact';
import {
  buildForwardTargets,
  filterForwardTargets,
  forwardBlockReason,
  forwardOutcome,
  type ForwardTargetInputs,
} from './forwardTargets';

const conv = (id: number, over: Partial<ChatConversation>): ChatConversation => ({
  id,
  type: 'direct',
  name: `C${id}`,
  channel_type: 'internal',
  ...over,
});
const assigned = (agent: string) => ({ id: 1, status: 'assigned', agent_number: agent });
const contact = (id: number, name: string, ext: string): Contact => ({
  id,
  display_name: name,
  extension_number: ext,
});

const store: ChatConversation[] = [
  conv(1, { name: 'Equipe', type: 'group' }),
  conv(2, { name: 'Carlos Pereira', participant_ext_number: '1002' }),
  conv(3, { name: 'Sem ramal' }),
  conv(10, { name: 'Wa meu', channel_type: 'whatsapp', session: assigned('2001') }),
  conv(11, { name: 'Web meu', channel_type: 'webchat', session: assigned('2001') }),
  conv(12, { name: 'Wa outro', channel_type: 'whatsapp', session: assigned('2003') }),
  conv(13, { name: 'Wa fila', channel_type: 'whatsapp', session: { id: 2, status: 'waiting' } }),
  conv(14, { name: 'Sms fechado', channel_type: 'sms', session: assigned('2001'), is_closed: true }),
];
const contacts = [
  contact(5, 'Beatriz Lima', '1003'),
  contact(6, 'Ana Souza', '1001'),
  contact(7, 'Carlos Pereira', '1002'),
  contact(8, 'Álvaro Dias', '1004'),
];
const base: ForwardTargetInputs = {
  conversations: store,
  contacts,
  internalSource: true,
  hasFile: false,
  sipExtension: '1001',
  myAgentNumber: '2001',
  now: Date.parse('2026-01-01T12:00:00Z'),
};
const view = (inputs: ForwardTargetInputs) =>
  buildForwardTargets(inputs).map((t) => [t.key, t.sub, t.disabled]);

describe('buildForwardTargets', () => {
  it('an internal message goes to internal conversations, then colleagues without one (never the user)', () => {
    expect(view(base)).toEqual([
      ['c:1', 'Grupo', null],
      ['c:2', 'Ramal 1002', null],
      ['c:3', 'Conversa', null],
      ['x:8', 'Ramal 1004', null],
      ['x:5', 'Ramal 1003', null],
    ]);
  });

  it('a customer message goes only to open customer conversations served by the user', () => {
    const now = Date.now();
    const fresh = store.map((c) =>
      c.channel_type === 'whatsapp'
        ? { ...c, metadata: { last_customer_message_at: new Date(now - 60_000).toISOString() } }
        : c,
    );
    const inputs = { ...base, conversations: fresh, internalSource: false, now };
    expect(view(inputs)).toEqual([
      ['c:10', 'WhatsApp', null],
      ['c:11', 'WebChat', null],
    ]);
    expect(view({ ...inputs, hasFile: true })).toEqual([
      ['c:10', 'WhatsApp', null],
      ['c:11', 'WebChat', 'Este canal só recebe texto'],
    ]);
  });

  it('searches names and second lines, in lower case', () => {
    const all = buildForwardTargets(base);
    expect(filterForwardTargets(all, '  RAMAL 100 ').map((t) => t.key)).toEqual(['c:2', 'x:8', 'x:5']);
    expect(filterForwardTargets(all, 'grupo').map((t) => t.key)).toEqual(['c:1']);
    expect(filterForwardTargets(all, '')).toBe(all);
  });
});

describe('the limit and the outcome', () => {
  const [group, carlos] = buildForwardTargets(base);

  it('blocks unselected entries once the limit is reached, never the chosen ones', () => {
    const five = ['x:1', 'x:2', 'x:3', 'x:4', 'c:2'];
    expect(forwardBlockReason(group, five, 5)).toBe('Até 5 conversas por vez');
    expect(forwardBlockReason(carlos, five, 5)).toBeNull();
    expect(forwardBlockReason(group, five.slice(1), 5)).toBeNull();
    expect(forwardBlockReason({ ...group, disabled: 'Este canal só recebe texto' }, [], 5)).toBe(
      'Este canal só recebe texto',
    );
  });

  it.each([
    [[{ conversation_id: 1, message_id: 9 }], 'all'],
    [
      [
        { conversation_id: 1, message_id: 9 },
        { conversation_id: 2, code: 'FORBIDDEN' },
      ],
      'partial',
    ],
    [[{ conversation_id: 2, code: 'FORBIDDEN' }], 'none'],
    // An answer with no results delivered nothing: no success to report.
    [[], 'none'],
  ])('%j -> %s', (results, outcome) => {
    expect(forwardOutcome(results)).toBe(outcome);
  });
});
