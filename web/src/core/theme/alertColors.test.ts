import { describe, expect, it } from 'vitest';
import { alertBlinkStyle, mixColors, parseColor } from './alertColors';

describe('alert colours', () => {
  it.each([
    ['#b91c1c', [185, 28, 28]],
    ['#FfF', [255, 255, 255]],
    ['254 226 226', [254, 226, 226]],
    ['rgb(254, 226, 226)', [254, 226, 226]],
    ['rgb(254 226 226)', [254, 226, 226]],
    ['256 0 0', null],
    ['#12345', null],
    ['red', null],
  ])('parses %j', (text, rgb) => {
    expect(parseColor(text)).toEqual(rgb);
  });

  it('mixes 40 % of the solid colour into the soft one', () => {
    // Red channel: 0.4 * 185 + 0.6 * 254 = 226.4; green: 0.4 * 28 + 0.6 * 226 = 146.8.
    expect(mixColors('#b91c1c', '254 226 226', 0.4)).toBe('#e29393');
    expect(mixColors('#000000', '#ffffff', 0)).toBe('#ffffff');
    expect(mixColors('#000000', '#ffffff', 1)).toBe('#000000');
  });

  it('gives the blink both custom properties, or none for a colour it cannot read', () => {
    expect(alertBlinkStyle('#b91c1c', '254 226 226')).toEqual({
      '--alert-bg': '#fee2e2',
      '--alert-flash': '#e29393',
    });
    expect(alertBlinkStyle('var(--alert-red)', '#fee2e2')).toEqual({});
  });
});
