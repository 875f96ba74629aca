import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';
import { cutText } from './shape';

// The collector, to see what a cut text keeps alive.
setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc') as () => void;

describe('cutText', () => {
  it('keeps only the cut, not the text it was cut from', () => {
    gc();
    const before = process.memoryUsage().heapUsed;
    const cuts: string[] = [];
    for (let i = 0; i < 5; i += 1) {
      // Parsed, as a hub frame's text is: one flat 4 MB string each.
      const huge = (JSON.parse(`{"v":"${'x'.repeat(4_000_000)}${i}"}`) as { v: string }).v;
      cuts.push(cutText(huge, 20_000));
    }
    gc();
    expect(cuts.map((c) => c.length)).toEqual(Array(5).fill(20_001));
    expect(process.memoryUsage().heapUsed - before).toBeLessThan(5_000_000);
  });
});
