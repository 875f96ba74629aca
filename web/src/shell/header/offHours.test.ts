import { describe, expect, it } from 'vitest';
import { formatReturnTime, offHoursPolicyLines } from './offHours';

// Local times: the helper speaks in the user's calendar days.
const now = new Date(2026, 2, 2, 22, 15); // Monday 2 March 2026, 22:15

describe('formatReturnTime', () => {
  it.each([
    [null, 'sem previsão de volta'],
    ['', 'sem previsão de volta'],
    ['not a time', 'sem previsão de volta'],
    [new Date(2026, 2, 2, 23, 5), 'volta às 23:05'],
    [new Date(2026, 2, 1, 8, 0), 'volta às 08:00'],
    [new Date(2026, 2, 3, 8, 0), 'volta amanhã às 08:00'],
    // Just after midnight is still "tomorrow", though less than an hour away.
    [new Date(2026, 2, 3, 0, 30), 'volta amanhã às 00:30'],
  ])('%s gives %s', (time, expected) => {
    expect(formatReturnTime(time as Date | string | null, now)).toBe(expected);
  });

  it('names the short weekday further ahead', () => {
    const thursday = new Date(2026, 2, 5, 7, 45);
    const weekday = thursday.toLocaleDateString('pt-BR', { weekday: 'short' });
    expect(formatReturnTime(thursday.toISOString(), now)).toBe(`volta ${weekday} às 07:45`);
    expect(weekday).toMatch(/^qui/);
  });
});

describe('offHoursPolicyLines', () => {
  it('gives the outbound line before the inbound one, and nothing for unknown values', () => {
    expect(
      offHoursPolicyLines({
        enforce: true,
        inside: false,
        outbound_policy: 'block_all',
        inbound_policy: 'voicemail',
      }),
    ).toEqual(['Ligações feitas são barradas (emergência passa).', 'Quem liga cai na caixa postal.']);
    expect(
      offHoursPolicyLines({
        enforce: true,
        inside: false,
        outbound_policy: 'allow',
        inbound_policy: 'forward',
      }),
    ).toEqual(['Quem liga é encaminhado para outro destino.']);
    expect(
      offHoursPolicyLines({
        enforce: true,
        inside: false,
        outbound_policy: 'constructor',
        inbound_policy: 'toString',
      }),
    ).toEqual([]);
    expect(offHoursPolicyLines(null)).toEqual([]);
  });
});
