import { describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import { formatDayHeading, formatInteractionTime, historyDayKey } from './historyDates';

// A zone with a clock change: New York moves its clocks forward on 8 March 2026.
inTimeZone('America/New_York');

type Parts = readonly [number, number, number, number, number];
const local = ([y, mo, d, h, mi]: Parts) => new Date(y, mo, d, h, mi);

describe('day headings', () => {
  it.each([
    ['just after midnight today', [2026, 2, 11, 0, 1], [2026, 2, 11, 9, 0], 'Hoje', 'Hoje 00:01'],
    ['just before midnight yesterday', [2026, 2, 10, 23, 59], [2026, 2, 11, 0, 30], 'Ontem', 'Ontem 23:59'],
    ['across the clock change', [2026, 2, 7, 12, 0], [2026, 2, 9, 1, 0], 'Sábado · 07/03', 'Sáb 12:00'],
    [
      'the day before the change, seen after it',
      [2026, 2, 7, 23, 0],
      [2026, 2, 8, 23, 30],
      'Ontem',
      'Ontem 23:00',
    ],
    ['a week ago', [2026, 2, 4, 8, 0], [2026, 2, 11, 8, 0], '04/03/2026', '04/03 08:00'],
    ['after today', [2026, 2, 12, 8, 0], [2026, 2, 11, 8, 0], 'Quinta-feira · 12/03', 'Qui 08:00'],
  ] as const)('%s', (_name, at, now, heading, interaction) => {
    expect(formatDayHeading(local(at as Parts), local(now as Parts))).toBe(heading);
    expect(formatInteractionTime(local(at as Parts), local(now as Parts))).toBe(interaction);
  });

  it('groups by the local date', () => {
    expect(historyDayKey(local([2026, 2, 10, 23, 59]))).toBe('2026-03-10');
    expect(historyDayKey(local([2026, 2, 11, 0, 0]))).toBe('2026-03-11');
  });
});
