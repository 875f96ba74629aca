import { describe, expect, it } from 'vitest';
import { mergeLatestPage, mergeOlderPage, oldestServerId, orderMessages, trimToLatest } from './ordering';

const m = (id: number, tag = '') => ({ id, tag });
const ids = (list: { id: number }[]) => list.map((x) => x.id);

describe('message order', () => {
  it('sorts server messages by id and keeps pending ones last in their own order', () => {
    const list = [m(-1700000000500), m(30), m(0), m(10), m(-1700000000100), m(20)];
    expect(ids(orderMessages(list))).toEqual([10, 20, 30, -1700000000500, 0, -1700000000100]);
    expect(oldestServerId(list)).toBe(10);
    expect(oldestServerId([m(-3), m(0)])).toBeNull();
  });
});

describe('mergeLatestPage', () => {
  const pending = m(-1700000000000);

  it('an empty page leaves only the pending messages', () => {
    expect(ids(mergeLatestPage([m(1), m(2), pending], [], false))).toEqual([pending.id]);
  });

  it('joins cached older messages only when they reach into an incomplete page', () => {
    const cached = [m(5), m(8), m(10), pending];
    expect(ids(mergeLatestPage(cached, [m(10), m(11), m(12)], false))).toEqual([
      5,
      8,
      10,
      11,
      12,
      pending.id,
    ]);
    // A complete page is the conversation's start: nothing older can exist.
    expect(ids(mergeLatestPage(cached, [m(10), m(11)], true))).toEqual([10, 11, pending.id]);
    // The cache ends before the page begins: keeping it would leave a gap.
    expect(ids(mergeLatestPage([m(5), m(8)], [m(20), m(21)], false))).toEqual([20, 21]);
  });

  it('takes the page copy of known ids and keeps what arrived from the hub while it loaded', () => {
    const merged = mergeLatestPage(
      [m(10, 'old'), m(13, 'hub'), pending],
      [m(11), m(10, 'page'), m(12)],
      false,
    );
    expect(merged).toEqual([m(10, 'page'), m(11), m(12), m(13, 'hub'), pending]);
  });

  it('keeps the held object of each message the page brings unchanged, and the held list when all are', () => {
    const cached = [m(10, 'a'), m(11, 'b'), pending];
    expect(mergeLatestPage(cached, [m(11, 'b'), m(10, 'a')], false)).toBe(cached);
    const edited = mergeLatestPage(cached, [m(10, 'a'), m(11, 'editada')], false);
    expect(edited).toEqual([m(10, 'a'), m(11, 'editada'), pending]);
    expect(edited[0]).toBe(cached[0]);
    // One more message than held: a new list, the held objects in it.
    const grown = mergeLatestPage(cached, [m(10, 'a'), m(11, 'b'), m(12)], false);
    expect(ids(grown)).toEqual([10, 11, 12, pending.id]);
    expect(grown.slice(0, 2).every((x, i) => x === cached[i])).toBe(true);
  });
});

describe('mergeOlderPage and trimToLatest', () => {
  it('adds unknown older messages in order, and returns the same list when nothing is new', () => {
    const cached = [m(20), m(21), m(-5)];
    expect(ids(mergeOlderPage(cached, [m(18), m(19), m(20)]))).toEqual([18, 19, 20, 21, -5]);
    expect(mergeOlderPage(cached, [m(20), m(21)])).toBe(cached);
    expect(mergeOlderPage(cached, [])).toBe(cached);
  });

  it('keeps the newest server messages followed by the pending ones', () => {
    const list = [...Array.from({ length: 70 }, (_, i) => m(i + 1)), m(-2), m(-1)];
    const trimmed = trimToLatest(list, 50);
    expect(ids(trimmed)).toEqual([...Array.from({ length: 50 }, (_, i) => i + 21), -2, -1]);
    const short = [m(1), m(-1)];
    expect(trimToLatest(short, 50)).toBe(short);
  });
});
