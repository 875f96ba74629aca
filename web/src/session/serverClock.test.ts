import { beforeEach, describe, expect, it } from 'vitest';
import {
  getServerClockOffset,
  noteServerTimestamp,
  resetServerClock,
  serverTimeToLocalIso,
} from './serverClock';

const T0 = Date.parse('2024-01-01T00:00:00Z');
const at = (ms: number) => new Date(ms).toISOString();

beforeEach(() => resetServerClock());

describe('server clock', () => {
  it('takes the smallest of the samples and converts server times with it', () => {
    expect(getServerClockOffset()).toBe(0);
    noteServerTimestamp(at(T0), T0 + 120);
    noteServerTimestamp(at(T0), T0 + 80);
    noteServerTimestamp(at(T0), T0 + 100);
    expect(getServerClockOffset()).toBe(80);
    expect(serverTimeToLocalIso('2024-01-01T00:00:00Z')).toBe('2024-01-01T00:00:00.080Z');
  });

  it('keeps only the latest 20 samples', () => {
    noteServerTimestamp(at(T0), T0 + 5); // the smallest, and the oldest
    for (let i = 0; i < 19; i += 1) noteServerTimestamp(at(T0), T0 + 50 + i);
    expect(getServerClockOffset()).toBe(5);
    noteServerTimestamp(at(T0), T0 + 70);
    expect(getServerClockOffset()).toBe(50);
  });

  it('goes negative when the hub is ahead', () => {
    noteServerTimestamp(at(T0 + 2_000), T0);
    expect(getServerClockOffset()).toBe(-2_000);
    expect(serverTimeToLocalIso(at(T0 + 2_000))).toBe(at(T0));
  });

  it('ignores and refuses empty, unparsable and non-positive times', () => {
    for (const bad of ['', 'yesterday', '1970-01-01T00:00:00Z', '1969-12-31T23:00:00Z', undefined, 42]) {
      noteServerTimestamp(bad, T0);
      expect(serverTimeToLocalIso(bad)).toBeNull();
    }
    expect(getServerClockOffset()).toBe(0);
  });
});
