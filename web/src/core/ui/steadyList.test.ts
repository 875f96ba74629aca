import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { steadyOrder, useSteadyLists, type SteadyEntry } from './steadyList';

interface Row {
  id: string;
  v?: number;
}
const keyOf = (r: Row) => r.id;
const rows = (ids: string) => ids.split('').map((id) => ({ id }));
const drawn = (ids: string, gone = ''): SteadyEntry<Row>[] =>
  ids.split('').map((id) => ({ item: { id }, gone: gone.includes(id) }));
const read = (entries: SteadyEntry<Row>[]) =>
  entries.map((e) => (e.gone ? `(${e.item.id})` : e.item.id)).join('');

describe('steadyOrder', () => {
  it.each([
    ['first drawing takes the live order', null, 'cab', 'cab'],
    ['a row moving to the top stays where it was drawn', drawn('abc'), 'cab', 'abc'],
    ['rows that arrive go after the drawn ones, in live order', drawn('abc'), 'xbyac', 'abcxy'],
    ['a row that leaves keeps its place, marked gone', drawn('abc'), 'ca', 'a(b)c'],
    ['a gone row that comes back is live again in its old place', drawn('abc', 'b'), 'bca', 'abc'],
    ['an empty drawing fills in live order', drawn(''), 'ba', 'ba'],
    ['a key twice in the live list is drawn once', null, 'aba', 'ab'],
  ])('%s', (_name, before, live, expected) => {
    expect(read(steadyOrder(before, rows(live), keyOf))).toBe(expected);
  });

  it('a drawn row shows its newest data, a gone one its last', () => {
    const before: SteadyEntry<Row>[] = [
      { item: { id: 'a', v: 1 }, gone: false },
      { item: { id: 'b', v: 1 }, gone: false },
    ];
    const after = steadyOrder(before, [{ id: 'a', v: 2 }], keyOf);
    expect(after).toEqual([
      { item: { id: 'a', v: 2 }, gone: false },
      { item: { id: 'b', v: 1 }, gone: true },
    ]);
  });
});

describe('useSteadyLists', () => {
  it('splits what a list first drew from what came later, until its reset', () => {
    const { result, rerender } = renderHook(({ reset }: { reset: string }) => useSteadyLists(reset), {
      initialProps: { reset: 'x' },
    });
    const split = (live: string) => {
      const { held, late } = result.current.split('q', rows(live), keyOf);
      return [read(held), late.map((r) => r.id).join('')];
    };
    expect(split('ab')).toEqual(['ab', '']);
    expect(split('cab')).toEqual(['ab', 'c']);
    expect(split('cb')).toEqual(['(a)b', 'c']);
    expect(result.current.drew('q', 'a')).toBe(true);
    rerender({ reset: 'y' });
    expect(split('cb')).toEqual(['cb', '']);
  });
});
