import { describe, expect, it } from 'vitest';
import { secondsSince, secondsUntil } from './time';

const NOW = Date.parse('2026-03-10T12:00:00.000Z');

describe('time spans', () => {
  it.each([
    ['2026-03-10T11:59:58.300Z', 1],
    ['2026-03-10T12:00:05.000Z', 0],
    ['', 0],
    [undefined, 0],
    ['garbage', 0],
  ])('secondsSince(%s) is %i, rounded down and never negative', (at, s) => {
    expect(secondsSince(at, NOW)).toBe(s);
  });

  it.each([
    ['2026-03-10T12:00:00.200Z', 1],
    ['2026-03-10T12:00:30.000Z', 30],
    ['2026-03-10T11:59:00.000Z', 0],
    [null, 0],
    ['garbage', 0],
  ])('secondsUntil(%s) is %i, rounded up and never negative', (at, s) => {
    expect(secondsUntil(at, NOW)).toBe(s);
  });
});
