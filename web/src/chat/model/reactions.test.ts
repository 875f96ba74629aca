import { describe, expect, it } from 'vitest';
import {
  aggregateReactions,
  myReaction,
  nextPinIndex,
  replaceMyReaction,
  type ReactionNames,
} from './reactions';
import type { ChatReaction } from '../../session/records/chat';

const ME = '201';
const r = (emoji: string, actor_kind: string, extra: Partial<ChatReaction> = {}): ChatReaction => ({
  emoji,
  actor_kind,
  ...extra,
});
const make = (onWhatsApp: boolean) => (emoji: string) =>
  r(emoji, onWhatsApp ? 'business' : 'extension', { ext_number: ME, name: 'Você' });

const NAMES: ReactionNames = {
  you: 'Você',
  customer: 'Maria',
  business: (reactor, isMe) =>
    isMe ? 'Empresa (por você)' : reactor ? `Empresa (por ${reactor})` : 'Empresa',
};

describe('own reactions', () => {
  it('on WhatsApp every business reaction is own: replacing drops them all', () => {
    const list = [
      r('👍', 'business', { ext_number: '300', name: 'Bia' }),
      r('😂', 'customer'),
      r('❤️', 'business', { ext_number: '301', name: 'Caio' }),
    ];
    expect(myReaction(list, ME, true)).toBe('👍');
    expect(replaceMyReaction(list, ME, '🙏', true, make(true))).toEqual([
      r('😂', 'customer'),
      r('🙏', 'business', { ext_number: ME, name: 'Você' }),
    ]);
    expect(replaceMyReaction(list, ME, null, true, make(true))).toEqual([r('😂', 'customer')]);
  });

  it("elsewhere only the user's extension reaction is own", () => {
    const list = [r('👍', 'extension', { ext_number: '300' }), r('❤️', 'extension', { ext_number: ME })];
    expect(myReaction(list, ME, false)).toBe('❤️');
    expect(myReaction(list.slice(0, 1), ME, false)).toBeNull();
    expect(replaceMyReaction(list, ME, '😮', false, make(false)).map((x) => [x.emoji, x.ext_number])).toEqual(
      [
        ['👍', '300'],
        ['😮', ME],
      ],
    );
  });
});

describe('aggregateReactions', () => {
  it('keeps one chip per emoji in order of first appearance, with counts, own flag and names', () => {
    const list = [
      r('👍', 'extension', { ext_number: '300', name: 'Bia' }),
      r('', 'extension', { ext_number: '302' }),
      r('❤️', 'extension', { ext_number: '303' }),
      r('👍', 'extension', { ext_number: ME, name: 'Eu mesmo' }),
      r('❤️', 'extension', {}),
    ];
    expect(aggregateReactions(list, ME, false, NAMES)).toEqual([
      { emoji: '👍', count: 2, mine: true, names: ['Bia', 'Você'] },
      { emoji: '❤️', count: 2, mine: false, names: ['303', ''] },
    ]);
  });

  it('names customer and business reactions on WhatsApp', () => {
    const list = [
      r('😂', 'customer'),
      r('😂', 'business', { ext_number: ME, name: 'Ana' }),
      r('😂', 'business', { ext_number: '300', name: 'Bia' }),
      r('😂', 'business', {}),
    ];
    expect(aggregateReactions(list, ME, true, NAMES)).toEqual([
      {
        emoji: '😂',
        count: 4,
        mine: true,
        names: ['Maria', 'Empresa (por você)', 'Empresa (por Bia)', 'Empresa'],
      },
    ]);
  });
});

describe('nextPinIndex', () => {
  it.each([
    [0, 0, 0],
    [-1, 2, 0],
    [3, 0, 1],
    [3, 2, 0],
    [1, 0, 0],
  ])('of %i pins after %i is %i', (count, shown, next) => {
    expect(nextPinIndex(count, shown)).toBe(next);
  });
});
