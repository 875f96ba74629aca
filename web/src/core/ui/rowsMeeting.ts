/**
 * The rows of a long list that meet a band of its coordinates, by two binary searches over the rows' tops:
 * the one search behind every list that draws only the rows near what is seen (a conversation's thread,
 * the dashboards' long agent lists), so a scroll costs a handful of reads however long the list is.
 */

/** The rows [start, end) that meet the band [from, to) of the rows' coordinates. */
export function rowsMeeting(
  tops: readonly number[],
  from: number,
  to: number,
): { start: number; end: number } {
  const count = tops.length - 1;
  // First row whose bottom is below `from`.
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid + 1] > from) hi = mid;
    else lo = mid + 1;
  }
  const start = lo;
  // First row whose top is at or below `to`.
  hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid] >= to) hi = mid;
    else lo = mid + 1;
  }
  return { start, end: Math.max(start, lo) };
}
