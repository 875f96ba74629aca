import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

// A utility naming a token that the style sheet never declares draws nothing at all
// (rgb() of an empty variable is invalid), so the two files must agree name for name.
const web = resolve(__dirname, '../../..');
const css = readFileSync(resolve(web, 'src/index.css'), 'utf8');
const config = readFileSync(resolve(web, 'tailwind.config.js'), 'utf8');

function block(selector: string): Map<string, string> {
  const start = css.indexOf(`${selector} {`);
  expect(start, `${selector} block`).toBeGreaterThanOrEqual(0);
  const body = css.slice(start, css.indexOf('}', start));
  return new Map(Array.from(body.matchAll(/(--[\w-]+):\s*([^;]+);/g), (m) => [m[1], m[2].trim()]));
}

describe('theme tokens', () => {
  const light = block(':root');
  const dark = block(":root[data-theme='dark']");

  it('declares every property of the light theme in the dark theme too', () => {
    expect([...dark.keys()].sort()).toEqual([...light.keys()].sort());
  });

  it('declares every colour token the utility classes name, as an "r g b" triple', () => {
    const named = Array.from(config.matchAll(/token\('([\w-]+)'\)/g), (m) => `--c-${m[1]}`);
    expect(named.length).toBeGreaterThan(0);
    for (const name of named) {
      for (const theme of [light, dark]) {
        expect(theme.get(name), name).toMatch(/^\d{1,3} \d{1,3} \d{1,3}$/);
      }
    }
  });

  it('declares the shadows the utility classes name', () => {
    const named = Array.from(config.matchAll(/var\((--sh-[\w-]+)\)/g), (m) => m[1]);
    expect(named).toEqual(['--sh-card', '--sh-pop', '--sh-dock']);
    for (const name of named) {
      expect(light.get(name), name).toBeTruthy();
      expect(dark.get(name), name).toBeTruthy();
    }
  });
});
