import { describe, expect, it } from 'vitest';
import { rowsMeeting } from './rowsMeeting';

describe('rowsMeeting', () => {
  // Rows of 10, 20, 30 and 40 px: tops 0, 10, 30, 60, the end at 100.
  const tops = [0, 10, 30, 60, 100];
  it.each([
    ['the whole band', -50, 500, { start: 0, end: 4 }],
    ['a band inside one row', 35, 40, { start: 2, end: 3 }],
    ['a band ending on a row top leaves that row out', 0, 30, { start: 0, end: 2 }],
    ['a band starting on a row bottom leaves that row out', 10, 31, { start: 1, end: 3 }],
    ['a band below every row', 150, 300, { start: 4, end: 4 }],
    ['a band above every row', -300, -10, { start: 0, end: 0 }],
  ])('%s', (_name, from, to, expected) => {
    expect(rowsMeeting(tops, from, to)).toEqual(expected);
  });
  it('finds nothing in an empty thread', () => {
    expect(rowsMeeting([0], 0, 100)).toEqual({ start: 0, end: 0 });
  });
});
