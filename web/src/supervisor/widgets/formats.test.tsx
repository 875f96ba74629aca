import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { AgentStatePill } from './AgentStatePill';
import { CALL_KPI_BY_KEY } from '../catalogues/metrics';
import {
  estimateLines,
  formatCallMetric,
  formatWidgetCount,
  formatWidgetDuration,
  formatWidgetPercent,
  metricAllowed,
  sortRows,
  textWidthEm,
} from './formats';

describe('widget value formats', () => {
  it.each([
    [formatWidgetCount, 1234.5, '1.235'],
    [formatWidgetCount, 1234567, '1.234.567'],
    [formatWidgetCount, undefined, '0'],
    [formatWidgetCount, NaN, '0'],
    [formatWidgetCount, '12', '0'],
    [formatWidgetCount, -0.4, '0'],
    [formatWidgetDuration, -4, '00:00:00'],
    [formatWidgetDuration, 59.5, '00:01:00'],
    [formatWidgetDuration, 3725, '01:02:05'],
    [formatWidgetDuration, null, '—'],
    [formatWidgetDuration, Infinity, '—'],
    [formatWidgetPercent, 79.5, '80%'],
    [formatWidgetPercent, -0.2, '0%'],
    [formatWidgetPercent, 103, '103%'],
    [formatWidgetPercent, undefined, '—'],
  ])('%o of %j is %j', (format, value, text) => {
    expect(format(value)).toBe(text);
  });

  it.each([
    ['surveyAnswers', undefined, '—'],
    ['surveyAnswers', 12, '12'],
    ['surveyNps', undefined, '—'],
    ['surveyNps', -12.5, '\u221212'],
    ['total', undefined, '0'],
    ['total', 1500, '1.500'],
    ['tme', undefined, '—'],
    ['tme', 75, '00:01:15'],
    ['sl', 79.5, '80%'],
    ['unknownKey', 3, '3'],
  ])('formats the call KPI %s of %j as %j', (key, value, text) => {
    expect(formatCallMetric(key, value)).toBe(text);
  });

  it('allows survey rows only while surveys are released', () => {
    const survey = CALL_KPI_BY_KEY.surveyNps;
    const plain = CALL_KPI_BY_KEY.tme;
    expect([
      metricAllowed({ surveysEnabled: false }, survey),
      metricAllowed({ surveysEnabled: true }, survey),
    ]).toEqual([false, true]);
    expect(metricAllowed({ surveysEnabled: false }, plain)).toBe(true);
    expect(metricAllowed({ surveysEnabled: true }, undefined)).toBe(false);
  });

  it('estimates text widths per character kind', () => {
    expect(textWidthEm('00:00:42')).toBeCloseTo(0.65 * 6 + 0.34 * 2, 10);
    expect(textWidthEm('85%')).toBeCloseTo(0.65 * 2 + 1.01, 10);
    expect(textWidthEm('1.234 x')).toBeCloseTo(0.65 * 5 + 0.34 + 0.3, 10);
    // Never under the drawn width of Inter's semibold tabular figures (0.647 em, "%" 1.005 em).
    expect(textWidthEm('100%')).toBeGreaterThanOrEqual(0.647 * 3 + 1.005);
  });

  it.each([
    ['', 13, 200, 1],
    ['Tempo médio de atendimento', 13, 200, 1],
    ['Tempo médio de atendimento', 13, 100, 2],
    ['x'.repeat(500), 13, 100, 3],
    ['abc', 13, 0, 3],
  ])('puts %j at %i px in %i px on %i line(s)', (text, size, width, lines) => {
    expect(estimateLines(text, size, width)).toBe(lines);
  });

  it('draws the state pill with its label', () => {
    render(<AgentStatePill kind="paused" />);
    expect(screen.getByText('Em pausa')).toBeInTheDocument();
  });
});

describe('row sort', () => {
  type Agent = { name: string; calls?: number };
  const agents: Agent[] = [
    { name: 'Óscar', calls: 3 },
    { name: 'ana', calls: 5 },
    { name: 'Bruno' },
    { name: 'Álvaro', calls: 3 },
    { name: 'Carla', calls: NaN },
    { name: 'Otávio', calls: 5 },
  ];
  const value = (a: Agent, key: string) => a[key as keyof Agent];
  const names = (rows: Agent[]) => rows.map((a) => a.name);

  it('leaves the rows alone without a sort', () => {
    expect(sortRows(agents, null, value)).toBe(agents);
  });

  it('sorts names by pt-BR collation, accents with their base letter', () => {
    expect(names(sortRows(agents, { key: 'name', dir: 1 }, value))).toEqual([
      'Álvaro',
      'ana',
      'Bruno',
      'Carla',
      'Óscar',
      'Otávio',
    ]);
  });

  it('puts rows without a number first ascending and last descending, equal rows keeping their order', () => {
    expect(names(sortRows(agents, { key: 'calls', dir: 1 }, value))).toEqual([
      'Bruno',
      'Carla',
      'Óscar',
      'Álvaro',
      'ana',
      'Otávio',
    ]);
    expect(names(sortRows(agents, { key: 'calls', dir: -1 }, value))).toEqual([
      'ana',
      'Otávio',
      'Óscar',
      'Álvaro',
      'Bruno',
      'Carla',
    ]);
    expect(names(agents)[0]).toBe('Óscar');
  });

  it('compares as texts when either value is one', () => {
    const rows = [{ v: 'b' }, { v: 3 }, { v: null }];
    expect(sortRows(rows, { key: 'v', dir: 1 }, (r) => r.v).map((r) => r.v)).toEqual([null, 3, 'b']);
  });
});
