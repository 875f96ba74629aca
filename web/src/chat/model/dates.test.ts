import { describe, expect, it } from 'vitest';
import {
  dayKey,
  daysAgo,
  formatClock,
  formatDayLabel,
  formatDayTime,
  formatFileSize,
  formatListTime,
  formatRelativeAgo,
} from './dates';
import { inTimeZone } from '../../test/timeZone';

inTimeZone('America/Sao_Paulo');

// Wednesday 11 March 2026, 00:30 in São Paulo (UTC-3): just after midnight.
const NOW = Date.parse('2026-03-11T03:30:00.000Z');

describe('day texts around midnight, yesterday and the week', () => {
  it.each([
    ['a later day', '2026-03-12T15:00:00Z', '12:00', 'Hoje'],
    ['today, 20 minutes ago', '2026-03-11T03:10:00Z', '00:10', 'Hoje'],
    ['yesterday, one minute before midnight', '2026-03-11T02:59:00Z', 'Ontem', 'Ontem'],
    ['yesterday morning', '2026-03-10T12:05:00Z', 'Ontem', 'Ontem'],
    ['two days ago (Monday)', '2026-03-09T15:00:00Z', 'Seg', '09/03'],
    ['Saturday', '2026-03-07T15:00:00Z', 'Sáb', '07/03'],
    ['six days ago (Thursday)', '2026-03-05T15:00:00Z', 'Qui', '05/03'],
    ['seven days ago', '2026-03-04T15:00:00Z', '04/03', '04/03'],
    ['last year', '2025-12-31T15:00:00Z', '31/12', '31/12/2025'],
    ['an unparseable time', 'ontem', '', ''],
  ])('%s: list "%s", day label "%s"', (_, at, list, label) => {
    expect(formatListTime(at, NOW)).toBe(list);
    expect(formatDayLabel(at, NOW)).toBe(label);
  });

  it('gives the list time empty for an empty time', () => {
    expect(formatListTime('', NOW)).toBe('');
    expect(formatListTime(null, NOW)).toBe('');
  });

  it('formats the clock on the 24-hour cycle and the day with its time', () => {
    expect(formatClock('2026-03-10T12:05:00Z')).toBe('09:05');
    expect(formatClock('2026-03-10T02:59:00Z')).toBe('23:59');
    expect(formatClock('2026-03-11T03:00:00Z')).toBe('00:00');
    expect(formatClock('x')).toBe('');
    expect(formatDayTime('2026-03-10T12:15:00Z', NOW)).toBe('Ontem 09:15');
    expect(formatDayTime('', NOW)).toBe('—');
    expect(formatDayTime('x', NOW)).toBe('—');
  });

  it('keys local calendar days, the month counted from 0', () => {
    expect(dayKey('2026-03-11T02:59:00Z')).toBe('2026-2-10');
    expect(dayKey('2026-03-11T03:00:00Z')).toBe('2026-2-11');
    expect(dayKey('2026-03-11T02:59:00Z')).toBe(dayKey('2026-03-10T03:00:00Z'));
  });
});

describe('daysAgo across a daylight-saving change', () => {
  it('counts calendar days, not 24-hour spans', () => {
    const zone = process.env.TZ;
    process.env.TZ = 'Europe/Berlin';
    try {
      // Clocks went forward on 29 March 2026: that day had 23 hours.
      const now = Date.parse('2026-03-30T10:00:00+02:00');
      expect(daysAgo(Date.parse('2026-03-28T23:30:00+01:00'), now)).toBe(2);
      expect(daysAgo(Date.parse('2026-03-29T00:10:00+01:00'), now)).toBe(1);
      expect(daysAgo(Date.parse('2026-03-31T08:00:00+02:00'), now)).toBe(-1);
    } finally {
      process.env.TZ = zone;
    }
  });
});

describe('formatRelativeAgo', () => {
  const ago = (ms: number) => new Date(NOW - ms).toISOString();
  it.each([
    [ago(59_999), 'agora'],
    [ago(-5 * 60_000), 'agora'],
    ['garbage', 'agora'],
    [ago(60_000), 'há 1 min'],
    [ago(59 * 60_000 + 59_000), 'há 59 min'],
    [ago(3_600_000), 'há 1h'],
    [ago(47 * 3_600_000 + 59 * 60_000), 'há 47h'],
    [ago(48 * 3_600_000), 'há 2 dias'],
    [ago(71 * 3_600_000), 'há 2 dias'],
    [ago(10 * 24 * 3_600_000), 'há 10 dias'],
  ])('%s is "%s"', (at, text) => {
    expect(formatRelativeAgo(at, NOW)).toBe(text);
  });
});

describe('formatFileSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1_048_575, '1024.0 KB'],
    [1_048_576, '1.0 MB'],
    [2_621_440, '2.5 MB'],
  ])('%i bytes is %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});
