import { describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import {
  addDays,
  describeSlaFormula,
  formatCount,
  formatDayHourLabel,
  formatDecimal1,
  formatDurationOrDash,
  formatMonthLabel,
  formatPercent,
  formatSecondsShort,
  formatSigned,
  formatStampShort,
  isoDateOf,
  parseIsoDate,
  slaBaseLabel,
} from './formatters';
import { surveyReasonLabel, transcriptionFailureLabel, waitBandLabels } from './labels';

describe('number formatters', () => {
  it.each([
    [formatCount, 12345.6, '12.346'],
    [formatCount, -1234, '-1.234'],
    [formatCount, 0.5, '1'],
    [formatCount, NaN, '—'],
    [formatCount, null, '—'],
    [formatCount, '12', '—'],
    [formatDurationOrDash, 3725.4, '01:02:05'],
    [formatDurationOrDash, 90000, '25:00:00'],
    [formatDurationOrDash, -5, '00:00:00'],
    [formatDurationOrDash, 59.5, '00:01:00'],
    [formatDurationOrDash, undefined, '—'],
    [formatDecimal1, 4.25, '4,3'],
    [formatDecimal1, 1000.04, '1000,0'],
    [formatDecimal1, -1.25, '-1,3'],
    [formatSigned, 42, '+42'],
    [formatSigned, -1500, '−1.500'],
    [formatSigned, -0.5, '0'],
    [formatSigned, -0.4, '0'],
    [formatSigned, 1234.4, '+1.234'],
    [formatSigned, -2.5, '−2'],
    [formatPercent, 87.5, '88%'],
    [formatPercent, 0.2, '0%'],
    [formatPercent, -3.2, '-3%'],
    [formatPercent, Infinity, '—'],
  ] as [(v: unknown) => string, unknown, string][])('%o of %s', (format, value, text) => {
    expect(format(value)).toBe(text);
  });

  it('writes short seconds, bands and the service-level texts', () => {
    expect([15, 120, 90, 60].map(formatSecondsShort)).toEqual(['15s', '2min', '1min30s', '1min']);
    expect(waitBandLabels([15, 30, 60, 120])).toEqual([
      'até 15s',
      '15s a 30s',
      '30s a 1min',
      '1min a 2min',
      'mais de 2min',
    ]);
    expect(
      describeSlaFormula({ formula: 'exclude_short_abandons', answer_target_sec: 20, abandon_target_sec: 5 }),
    ).toBe('atendidas em até 20 s ÷ (recebidas − abandonos em até 5 s)');
    expect(slaBaseLabel(null)).toBe('Atendidas');
    expect(surveyReasonLabel('unknown_code')).toBe('unknown_code');
    expect(surveyReasonLabel('')).toBe('');
    expect(surveyReasonLabel('constructor')).toBe('constructor');
    expect(transcriptionFailureLabel('provider_quota')).toBe('Cota do serviço de transcrição esgotada');
    expect(transcriptionFailureLabel('new_code')).toBe('new_code');
    expect(transcriptionFailureLabel(null)).toBe('');
  });
});

describe('date helpers', () => {
  inTimeZone('America/Sao_Paulo');

  it('reads and writes texts by position', () => {
    expect(formatDayHourLabel('2026-03-05T14:07:00')).toBe('05/03 qui · 14h');
    expect(formatMonthLabel('2026-03-05')).toBe('mar/2026');
    expect(formatMonthLabel('2026-13-05')).toBe('13/2026');
    expect(formatStampShort('2026-03-05T14:07:09')).toBe('05/03 14:07');
    expect(formatStampShort('2026-03-05T14:07:09', true)).toBe('14:07:09');
  });

  it('counts calendar days across a change of clock', () => {
    // Brazil kept daylight saving until 2019: 2018-11-04 began at 01:00.
    const start = parseIsoDate('2018-11-03');
    expect(isoDateOf(addDays(start, 1))).toBe('2018-11-04');
    expect(isoDateOf(addDays(start, 2))).toBe('2018-11-05');
    expect(isoDateOf(addDays(parseIsoDate('2018-11-05'), -2))).toBe('2018-11-03');
    expect(isoDateOf(parseIsoDate('2026-03'))).toBe('2026-03-01');
  });
});
