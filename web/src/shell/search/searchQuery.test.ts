import { describe, expect, it } from 'vitest';
import type { Contact } from '../../session/records/contact';
import { contactHits, dialableNumber, isNumberQuery, SEARCH_CONTACT_LIMIT } from './searchQuery';

describe('isNumberQuery', () => {
  it.each([
    ['1', false],
    ['12', true],
    ['+55 11 98765-4321', true],
    ['*#', false],
    ['*21#', true],
    ['#1', false],
    ['-12', false],
    ['12a', false],
    ['Ana 12', false],
    ['1 2', true],
    ['', false],
  ])('%j → %s', (query, expected) => {
    expect(isNumberQuery(query)).toBe(expected);
  });

  it('dials without the blanks and dashes', () => {
    expect(dialableNumber('+55 11 98765-4321')).toBe('+5511987654321');
  });
});

describe('contactHits', () => {
  const contact = (id: number, name: string, ext: string): Contact => ({
    id,
    display_name: name,
    extension_number: ext,
  });

  it('matches the name ignoring case or the extension, in directory order, at most eight', () => {
    const many = Array.from({ length: 9 }, (_, i) => contact(i, `Equipe ${i}`, `20${i}`));
    expect(contactHits(many, 'equipe')).toHaveLength(SEARCH_CONTACT_LIMIT);
    expect(contactHits(many, 'equipe').map((c) => c.id)).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);

    const list = [contact(1, 'Ana Souza', '1001'), contact(2, 'Paulo 12', '3000'), contact(3, 'Bia', '1012')];
    expect(contactHits(list, '12').map((c) => c.id)).toEqual([2, 3]);
    expect(contactHits(list, 'ANA').map((c) => c.id)).toEqual([1]);
    expect(contactHits(list, '')).toEqual([]);
  });
});
