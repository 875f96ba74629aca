import { describe, expect, it } from 'vitest';
import { parseReport, serializeReport } from './definition';
import {
  NPS_PRESET_FIELDS,
  PRESET_ROWS,
  basePresets,
  botPresets,
  chatPresets,
  legacySurveyPresets,
  surveyPresets,
  tanduPresets,
  upgradeSurveyPreset,
  wfmPresets,
} from './presets';

const groups = {
  basePresets,
  tanduPresets,
  chatPresets,
  botPresets,
  surveyPresets,
  wfmPresets,
  legacySurveyPresets,
};

describe('preset reports', () => {
  it('hold 13, 3, 5, 3, 5 and 4 reports (and 2 earlier survey ones), named uniquely within their group', () => {
    const sizes = Object.fromEntries(Object.entries(groups).map(([k, f]) => [k, f().length]));
    expect(sizes).toEqual({
      basePresets: 13,
      tanduPresets: 3,
      chatPresets: 5,
      botPresets: 3,
      surveyPresets: 5,
      wfmPresets: 4,
      legacySurveyPresets: 2,
    });
    for (const f of Object.values(groups)) {
      const names = f().map((p) => p.name);
      expect(new Set(names).size).toBe(names.length);
    }
  });

  // The normalisation drops a field the rows-by cannot show, a chart metric that is no numeric column and
  // a sort key that is no column: a preset built from a wrong row would silently differ from it.
  it.each(Object.keys(groups) as (keyof typeof groups)[])(
    '%s are built exactly as their rows give them',
    (key) => {
      const built = groups[key]();
      PRESET_ROWS[key].forEach(([name, type, rowsBy, fields, period, chart, sort], i) => {
        const p = built[i];
        expect(p, name).toMatchObject({ name, type, rowsBy, fields, period: { kind: period } });
        expect(p.chart, name).toEqual(
          chart ? { kind: chart[0], metrics: chart[1] ?? [] } : { kind: 'none', metrics: [] },
        );
        expect(p.sort, name).toEqual((sort ?? []).map(([k, dir]) => ({ key: k, dir })));
        // Read back from its stored form, a preset is itself.
        expect(parseReport(0, p.name, serializeReport(p)), name).toEqual(p);
      });
    },
  );

  it('keep the rows that a normalisation could cut short', () => {
    const base = basePresets();
    const tma = base.find((p) => p.name === 'TMA por fila, dia a dia');
    expect(tma).toMatchObject({ rowsBy: 'queue_day', chart: { kind: 'lines', metrics: ['tma'] } });
    const bands = base.find((p) => p.name === 'Tempo de espera por faixa');
    expect(bands?.chart.metrics).toEqual([1, 2, 3, 4, 5].map((i) => `band_abandoned_${i}`));
    expect(bands?.fields).toHaveLength(12);
    const abandons = base.find((p) => p.name === 'Abandonos no horário comercial');
    expect(abandons).toMatchObject({
      type: 'calls',
      rowsBy: '',
      hours: { from: 9, to: 18 },
      weekdays: [1, 2, 3, 4, 5],
      results: ['abandoned'],
      chart: { kind: 'by_day', metrics: [] },
    });
    expect(base.filter((p) => p.hours || p.weekdays.length || p.results.length)).toHaveLength(1);
    expect(base.find((p) => p.name === 'Pausas da equipe na semana')?.sort).toEqual([
      { key: 'day', dir: 1 },
      { key: 'agent', dir: 1 },
    ]);
    expect(surveyPresets()[1].fields).toEqual(NPS_PRESET_FIELDS);
    expect([...basePresets(), ...wfmPresets()].every((p) => p.id === 0)).toBe(true);
  });

  it('are built afresh at every call', () => {
    const first = basePresets();
    first[0].fields.push('x');
    first[0].name = 'changed';
    expect(basePresets()[0]).toMatchObject({ name: 'Resumo das filas' });
    expect(basePresets()[0].fields).not.toContain('x');
  });
});

describe('upgradeSurveyPreset', () => {
  const stored = (
    name: string,
    change: (r: ReturnType<typeof legacySurveyPresets>[number]) => void = () => {},
  ) => {
    const earlier = legacySurveyPresets().find((p) => p.name === name);
    if (!earlier) throw new Error(name);
    const r = { ...earlier, id: 42 };
    change(r);
    // As the page holds it: read back from the server's JSON.
    return parseReport(42, r.name, JSON.parse(JSON.stringify(serializeReport(r))));
  };

  it('replaces an unchanged earlier preset by the current one, keeping id and name', () => {
    const byQueue = upgradeSurveyPreset(stored('NPS por fila')!);
    expect(byQueue).toMatchObject({ id: 42, name: 'NPS por fila', rowsBy: 'queue' });
    expect(byQueue?.fields).toEqual(NPS_PRESET_FIELDS);
    expect(upgradeSurveyPreset(stored('NPS por agente')!)?.fields).toEqual(NPS_PRESET_FIELDS);
  });

  it.each([
    ['columns reordered', (r: { fields: string[] }) => r.fields.reverse()],
    ['period changed', (r: { period: { kind: string } }) => (r.period = { kind: 'last7' })],
    ['a queue filter', (r: { queues: string[] }) => (r.queues = ['8001'])],
    ['a sort', (r: { sort: unknown[] }) => (r.sort = [{ key: 'nps', dir: -1 }])],
    ['renamed', (r: { name: string }) => (r.name = 'NPS por fila ')],
  ])('leaves a report changed by the supervisor: %s', (_, change) => {
    expect(upgradeSurveyPreset(stored('NPS por fila', change as never)!)).toBeNull();
  });

  it('never touches another type, a current preset or another name', () => {
    const queues = { ...basePresets()[0], name: 'NPS por fila', id: 3 };
    expect(upgradeSurveyPreset(queues)).toBeNull();
    for (const p of surveyPresets()) expect(upgradeSurveyPreset({ ...p, id: 5 })).toBeNull();
  });
});
