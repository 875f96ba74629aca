import { describe, expect, it } from 'vitest';
import { filterContacts } from './contacts';

const contacts = [
  { id: 1, display_name: 'Ana Souza', extension_number: '1001', department_name: 'Suporte' },
  { id: 2, display_name: 'Mariana Gomes', extension_number: '2100', department_name: 'Vendas' },
  { id: 3, display_name: 'Recepção', extension_number: '1090' },
  { id: 4, display_name: 'Sala de reunião', extension_number: 'X10' },
];

describe('filterContacts', () => {
  it.each([
    ['an empty query keeps all in order', '   ', [1, 2, 3, 4]],
    ['an upper-case fragment in blanks finds names in any case', '  ANA ', [1, 2]],
    ['digits anywhere in the extension', '10', [1, 2, 3, 4]],
    ['the department, missing ones skipped', 'vendas', [2]],
    ['the extension as typed, not lower-cased', 'X10', [4]],
    ['a lower-cased extension query does not match', 'x10', []],
    ['nothing', 'zzz', []],
  ])('%s', (_name, query, ids) => {
    expect(filterContacts(contacts, query).map((c) => c.id)).toEqual(ids);
  });
});
