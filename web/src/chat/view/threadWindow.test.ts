import { describe, expect, it } from 'vitest';
import { rowTops } from './threadWindow';

describe('rowTops', () => {
  it('stacks measured heights where known and estimates elsewhere, ending with the total', () => {
    const rows = [
      { key: 'd-1', estimate: 40 },
      { key: 'm-1', estimate: 52 },
      { key: 'm-2', estimate: 52 },
    ];
    expect(rowTops(rows, new Map([['m-1', 90]]))).toEqual([0, 40, 130, 182]);
    expect(rowTops([], new Map())).toEqual([0]);
  });
});
