import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { callerNumberOf, isSameNumber, sanitizeCallerName } from './callerName';
import {
  callerKey,
  forgetQueueLabel,
  lookupQueueLabel,
  queueLabelCache,
  rememberQueueLabel,
} from './queueLabelCache';

describe('callerKey and the queue-label cache', () => {
  beforeEach(() => {
    queueLabelCache.clear();
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['+55 (11) 98765-4321', '1987654321'],
    ['1001', '1001'],
    ['abc', ''],
    ['', ''],
  ])('callerKey(%j) is %j', (number, key) => {
    expect(callerKey(number)).toBe(key);
  });

  it('matches the same caller with and without the country code', () => {
    rememberQueueLabel('+55 11 98765-4321', 'Suporte');
    expect(lookupQueueLabel('11987654321')).toBe('Suporte');
  });

  it('expires exactly at the time limit and replaces an older label', () => {
    rememberQueueLabel('1001', 'Vendas');
    rememberQueueLabel('1001', 'Suporte');
    vi.setSystemTime(1_000_000 + 29_999);
    expect(lookupQueueLabel('1001')).toBe('Suporte');
    vi.setSystemTime(1_000_000 + 30_000);
    expect(lookupQueueLabel('1001')).toBeUndefined();
    expect(queueLabelCache.size).toBe(0);
  });

  it('stores nothing for a number without digits or an empty label, and forgets on request', () => {
    rememberQueueLabel('anonymous', 'Vendas');
    rememberQueueLabel('1002', '');
    expect(queueLabelCache.size).toBe(0);
    rememberQueueLabel('1002', 'Vendas');
    forgetQueueLabel('10-02');
    expect(lookupQueueLabel('1002')).toBeUndefined();
  });
});

describe('caller names and numbers', () => {
  it.each([
    ['<anonymous>', ''],
    ['  private  ', ''],
    ['UNKNOWN', ''],
    ['< Restricted >', ''],
    ['  Unknown Caller Ltda ', 'Unknown Caller Ltda'],
    ['Ana Souza', 'Ana Souza'],
    [null, ''],
    [42, ''],
    [`  ${'A'.repeat(300)} `, `${'A'.repeat(200)}…`],
  ])('sanitizeCallerName(%j) is %j', (value, expected) => {
    expect(sanitizeCallerName(value)).toBe(expected);
  });

  it('takes the caller number only as a text, cut like any code', () => {
    expect(callerNumberOf('1003')).toBe('1003');
    expect(callerNumberOf({ user: '1003' })).toBe('');
    expect(callerNumberOf('9'.repeat(5000))).toBe(`${'9'.repeat(200)}…`);
  });

  it.each([
    ['10-01', '1001', true],
    ['', '', false],
    ['abc', '', false],
    ['1001', '1002', false],
  ])('isSameNumber(%j, %j) is %j', (a, b, expected) => {
    expect(isSameNumber(a, b)).toBe(expected);
  });
});
