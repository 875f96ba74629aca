// @vitest-environment node
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

const WEB = fileURLToPath(new URL('../..', import.meta.url));

const eslint = new ESLint({ cwd: WEB });

async function lintMessages(code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: `${WEB}/src/core/fixture.ts` });
  return result.messages.map((m) => `${m.ruleId}: ${m.message}`);
}

// The first lint loads the whole configuration and the type-aware parser.
describe('the lint step knows what the embedded Chromium 102 lacks', { timeout: 60_000 }, () => {
  it.each([
    ['an array method', 'export const a = [3, 1].toSorted();', 'Array.prototype.toSorted'],
    ['a promise helper', 'export const a = Promise.withResolvers();', 'Promise.withResolvers'],
    ['a set method', 'export const a = new Set([1]).union(new Set([2]));', 'Set.prototype.union'],
    [
      'a web API constructor',
      'export const a = new Highlight();',
      'Highlight is not supported in Chrome 102',
    ],
    [
      'a navigator member',
      'export const a = navigator.windowControlsOverlay;',
      'navigator.windowControlsOverlay() is not supported in Chrome 102',
    ],
  ])('%s newer than Chromium 102 fails', async (_kind, code, named) => {
    const messages = await lintMessages(code);
    expect(messages.some((m) => m.includes(named))).toBe(true);
  });

  it('what Chromium 102 has passes', async () => {
    const code = [
      'export const sorted = [...[3, 1]].sort();',
      'export const copy = structuredClone({ a: 1 });',
      'export const last = [1, 2].findLast((x) => x > 1);',
      'export const seen = new ResizeObserver(() => undefined);',
      'export const own = Object.hasOwn({}, "a");',
    ].join('\n');
    expect(await lintMessages(code)).toEqual([]);
  });
});
