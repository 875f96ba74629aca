import { describe, expect, it } from 'vitest';
import type { Contact } from '../../session/records/contact';
import {
  cleanPickedNumber,
  duplicateText,
  isDialableQuery,
  pickerContacts,
  pickerEnterChoice,
  pickerRecentNumbers,
} from './transferPickerModel';

const contact = (id: number, display_name: string, extension_number: string): Contact => ({
  id,
  display_name,
  extension_number,
});

const DIRECTORY = [
  contact(1, 'Carlos Mendes', '1002'),
  contact(2, 'Beatriz Lima', '1003'),
  contact(3, 'Ana Souza', '1001'),
  contact(4, 'Diego Rocha', '1004'),
  contact(5, 'Elisa Prado', '1005'),
  contact(6, 'Fábio Reis', '1006'),
  contact(7, 'Gabi Nunes', '1007'),
  contact(8, 'Hugo Alves', '2008'),
  contact(9, 'Íris Melo', '2009'),
];

describe('transfer picker rules', () => {
  it.each([
    ['1', false],
    ['12', true],
    ['+55 11 9999-0000', true],
    ['  *72#  ', true],
    ['#', false],
    ['-12', false],
    ['12a', false],
    ['beatriz', false],
    ['', false],
  ])('the query %j is dialable: %j', (query, expected) => {
    expect(isDialableQuery(query)).toBe(expected);
  });

  it('a typed number is sent without its blanks and hyphens', () => {
    expect(cleanPickedNumber(' +55 11 9999-0000 ')).toBe('+551199990000');
  });

  it('browsing lists six contacts, the available ones first and each group by name', () => {
    const presence = { '1004': 'idle', '2009': 'idle', '1002': 'inuse', '1003': 'offline' };
    expect(pickerContacts(DIRECTORY, presence, '').map((c) => c.display_name)).toEqual([
      'Diego Rocha',
      'Íris Melo',
      'Ana Souza',
      'Beatriz Lima',
      'Carlos Mendes',
      'Elisa Prado',
    ]);
  });

  it('searching matches name or extension, case-insensitive, in directory order, at most eight', () => {
    expect(pickerContacts(DIRECTORY, {}, 'LIMA').map((c) => c.id)).toEqual([2]);
    expect(pickerContacts(DIRECTORY, {}, '200').map((c) => c.id)).toEqual([8, 9]);
    expect(pickerContacts(DIRECTORY, {}, '0')).toHaveLength(8);
  });

  it('recent numbers: newest four distinct ones, never the party on the line, names kept', () => {
    const entries = [
      { remote_number: '1002', remote_name: 'Carlos' },
      { remote_number: '11 5555-0001', remote_name: '' },
      { remote_number: '1002', remote_name: 'Carlos' },
      { remote_number: '10-03', remote_name: 'Beatriz' },
      { remote_number: '1004', remote_name: 'Diego' },
      { remote_number: '1005', remote_name: 'Elisa' },
      { remote_number: '1006', remote_name: 'Fábio' },
    ];
    expect(pickerRecentNumbers(entries, '1003')).toEqual([
      { number: '1002', name: 'Carlos' },
      { number: '11 5555-0001', name: '' },
      { number: '1004', name: 'Diego' },
      { number: '1005', name: 'Elisa' },
    ]);
  });

  it.each([
    ['a dialable query wins', ' 1091 ', DIRECTORY.slice(0, 2), '1091'],
    ['else the first contact listed', 'bea', [DIRECTORY[1]], '1003'],
    ['else nothing', 'zzz', [], null],
  ])('Enter: %s', (_label, query, listed, expected) => {
    expect(pickerEnterChoice(query, listed)).toBe(expected);
  });

  it.each([
    ['10-01', '1001', 'Ana Souza', 'Ana Souza já está na chamada.'],
    ['1001', '1001', '1001', '1001 já está na chamada.'],
    ['1001', '1001', '', '1001 já está na chamada.'],
    ['1002', '1001', 'Ana Souza', null],
  ])('choosing %j with %j on the line', (number, remoteNumber, remoteName, expected) => {
    expect(duplicateText(number, remoteNumber, remoteName)).toBe(expected);
  });
});
