import { describe, expect, it } from 'vitest';
import { DEFAULT_WAIT_BANDS } from '../model/catalog';
import { basePresets, chatPresets } from '../model/presets';
import { PREVIEW_KEY, type ReportResult, type ReportRunData } from '../run/run';
import {
  INITIAL_CATALOG_INPUTS,
  checkDraft,
  createRunNumbers,
  exampleResult,
  nextCatalogInputs,
  orderByType,
} from './pageModel';

const data = (over: Partial<ReportRunData> = {}): ReportRunData => ({ rows: [], days: [], ...over });

describe('the reports page rules', () => {
  it('orders the list by type, keeping the server order within a type', () => {
    const [queues1, queues2] = basePresets();
    const agents = basePresets()[5];
    const chat = chatPresets()[0];
    const list = [chat, { ...agents, id: 1 }, { ...queues2, id: 2 }, { ...queues1, id: 3 }];
    expect(orderByType(list).map((r) => r.id)).toEqual([2, 3, 1, chat.id]);
  });

  it('keeps the very same catalogue inputs while a run brings the same settings', () => {
    const sla = { formula: 'standard', answer_target_sec: 20 };
    const first = nextCatalogInputs(INITIAL_CATALOG_INPUTS, data({ sla, wait_bands: [15, 30, 60, 120] }));
    expect(first).not.toBe(INITIAL_CATALOG_INPUTS);
    expect(nextCatalogInputs(first, data({ sla: { ...sla }, wait_bands: [15, 30, 60, 120] }))).toBe(first);
    // Three bands are no bands: the defaults stand.
    expect(nextCatalogInputs(first, data({ sla, wait_bands: [10, 20, 30] }))).toBe(first);
    expect(nextCatalogInputs(first, data({ sla, wait_bands: [10, 20, 30, 40] })).bands).toEqual([
      10, 20, 30, 40,
    ]);
    expect(nextCatalogInputs(INITIAL_CATALOG_INPUTS, data())).toBe(INITIAL_CATALOG_INPUTS);
    expect(INITIAL_CATALOG_INPUTS.bands).toEqual(DEFAULT_WAIT_BANDS);
  });

  it('picks the example result of the draft, then the preview, then the lowest saved id, of the same rows', () => {
    const draft = { ...basePresets()[0], id: 7 };
    const result = (id: number | string, rowsBy = 'queue') =>
      ({
        report: { ...draft, id: Number(id) || 0, rowsBy },
        data: data(),
        range: {},
        ranAt: new Date(),
      }) as unknown as ReportResult;
    const results: Record<string, ReportResult> = { '9': result(9), '3': result(3), '2': result(2, 'day') };
    expect(exampleResult(draft, results)).toBe(results['3']);
    results[PREVIEW_KEY] = result(PREVIEW_KEY);
    expect(exampleResult(draft, results)).toBe(results[PREVIEW_KEY]);
    results['7'] = result(7);
    expect(exampleResult(draft, results)).toBe(results['7']);
    expect(exampleResult({ ...draft, rowsBy: 'week' }, results)).toBeNull();
    expect(exampleResult(null, results)).toBeNull();
  });

  it('checks a draft in order; names compare trimmed and without case, the draft itself left out', () => {
    const saved = basePresets().map((p, i) => ({ ...p, id: i + 1 }));
    const draft = { ...saved[0] };
    expect(checkDraft({ ...draft, fields: [] }, false, saved, false)).toBe('Escolha ao menos uma coluna.');
    expect(checkDraft({ ...draft, chart: { kind: 'bars', metrics: [] } }, false, saved, false)).toBe(
      'Escolha o que o gráfico mostra, ou deixe sem gráfico.',
    );
    expect(checkDraft({ ...draft, name: '  ' }, false, saved, false)).toBe('');
    expect(checkDraft({ ...draft, name: '  ' }, true, saved, false)).toBe(
      'Dê um nome ao relatório para salvar.',
    );
    expect(checkDraft(draft, true, saved, false)).toBe('');
    expect(checkDraft(draft, true, saved, true)).toBe('Já existe um relatório com esse nome.');
    expect(checkDraft({ ...draft, name: ' filas dia a dia ' }, true, saved, false)).toBe(
      'Já existe um relatório com esse nome.',
    );
  });

  it('numbers overlapping runs of one key so only the latest may land', () => {
    const runs = createRunNumbers();
    const first = runs.start('5');
    const other = runs.start('6');
    const second = runs.start('5');
    expect(runs.isLatest('5', first)).toBe(false);
    expect(runs.isLatest('5', second)).toBe(true);
    expect(runs.isLatest('6', other)).toBe(true);
  });
});
