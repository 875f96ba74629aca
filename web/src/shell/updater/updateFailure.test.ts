import { beforeEach, describe, expect, it } from 'vitest';
import { rememberUpdateFailure, takeUpdateFailure, UPDATE_FAILURE_KEY } from './updateFailure';

const NOW = 1_770_000_000_000;
const MIN = 60_000;

function store(value: unknown) {
  localStorage.setItem(UPDATE_FAILURE_KEY, typeof value === 'string' ? value : JSON.stringify(value));
}

describe('the remembered installation failure', () => {
  beforeEach(() => localStorage.clear());

  const base = { version: '3.44.0', kind: 'cancelled', detail: 'failed (os error 1223)' };
  const cases: Array<[string, unknown, boolean]> = [
    ['just now', { ...base, at: NOW }, true],
    ['15 minutes ago', { ...base, at: NOW - 15 * MIN }, true],
    ['15 minutes and 1 ms ago', { ...base, at: NOW - 15 * MIN - 1 }, false],
    ['one minute ahead (clock moved)', { ...base, at: NOW + MIN }, true],
    ['more than a minute ahead', { ...base, at: NOW + MIN + 1 }, false],
    ['another version', { ...base, version: '3.44.1', at: NOW }, false],
    ['a kind that does not relaunch', { ...base, kind: 'signature', at: NOW }, false],
    ['time as text', { ...base, at: String(NOW) }, false],
    ['not an object', [base], false],
    ['not JSON', '{version:', false],
  ];
  it.each(cases)('%s', (_name, value, counts) => {
    store(value);
    const found = takeUpdateFailure('3.44.0', NOW);
    expect(found !== null).toBe(counts);
    // Read once: gone whatever it held.
    expect(localStorage.getItem(UPDATE_FAILURE_KEY)).toBeNull();
  });

  it('keeps at most 200 characters of the detail, and an empty detail when it is no text', () => {
    rememberUpdateFailure('3.44.0', 'not_started', 'x'.repeat(500), NOW);
    expect(JSON.parse(localStorage.getItem(UPDATE_FAILURE_KEY)!)).toEqual({
      version: '3.44.0',
      kind: 'not_started',
      detail: 'x'.repeat(200),
      at: NOW,
    });
    expect(takeUpdateFailure('3.44.0', NOW)?.detail).toHaveLength(200);
    store({ version: '3.44.0', kind: 'stale', detail: 42, at: NOW });
    expect(takeUpdateFailure('3.44.0', NOW)).toEqual({
      version: '3.44.0',
      kind: 'stale',
      detail: '',
      at: NOW,
    });
  });
});
