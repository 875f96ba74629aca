import { describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import { formatVoicemailTime, normalizeVoicemailList, voicemailCountText } from './voicemailModel';

inTimeZone('America/Sao_Paulo');

describe('formatVoicemailTime', () => {
  // Local dates are built inside the tests: the zone is set only once the file's tests start.
  const now = () => new Date(2026, 2, 10, 9, 0, 0);
  it.each([
    ['earlier today', [2026, 2, 10, 0, 5], 'Hoje 00:05'],
    ['yesterday just before midnight', [2026, 2, 9, 23, 59], 'Ontem 23:59'],
    ['yesterday at midnight', [2026, 2, 9, 0, 0], 'Ontem 00:00'],
    ['two days ago', [2026, 2, 8, 23, 59], '08/03 23:59'],
    ['5 January of an earlier year', [2024, 0, 5, 7, 3], '05/01 07:03'],
  ] as const)('%s', (_name, [y, mo, d, h, mi], expected) => {
    expect(formatVoicemailTime(new Date(y, mo, d, h, mi).toISOString(), now())).toBe(expected);
  });

  it('an unreadable date gives no text', () => {
    expect(formatVoicemailTime('not a date', now())).toBe('');
  });
});

it.each([
  [0, '0 mensagens'],
  [1, '1 mensagem'],
  [2, '2 mensagens'],
])('count text for %i', (n, expected) => {
  expect(voicemailCountText(n)).toBe(expected);
});

it('keeps the server order, empties placeholder names and drops elements without an id', () => {
  const list = normalizeVoicemailList([
    { id: 2, caller_name: '<unknown>', caller_number: '1190', received_at: 'x', duration: 4, is_read: false },
    { caller_name: 'sem id' },
    null,
    { id: 1, caller_name: ' Anonymous ', is_read: true, is_urgent: true },
    { id: 'a', caller_name: 'Paula' },
  ]);
  expect(list?.map((m) => [m.id, m.caller_name, m.is_read, m.is_urgent])).toEqual([
    [2, '', false, false],
    [1, '', true, true],
    ['a', 'Paula', false, false],
  ]);
  expect(normalizeVoicemailList({ not: 'a list' })).toBeNull();
});
