import { describe, expect, it } from 'vitest';
import { formatDuration } from './duration';

describe('formatDuration', () => {
  it.each([
    [59.5, '00:01:00'],
    [59.49, '00:00:59'],
    [3599.5, '01:00:00'],
    [3725, '01:02:05'],
    [360000, '100:00:00'],
    [-3, '00:00:00'],
    [-0.4, '00:00:00'],
    [0, '00:00:00'],
    [Number.NaN, '00:00:00'],
    [Number.POSITIVE_INFINITY, '00:00:00'],
    [undefined, '00:00:00'],
    [null, '00:00:00'],
  ])('%s s → %s', (seconds, shown) => {
    expect(formatDuration(seconds)).toBe(shown);
  });
});
