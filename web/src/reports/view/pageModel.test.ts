import { describe, expect, it } from 'vitest';
import { DEFAULT_WAIT_BANDS } from '../model/catalog';
import { basePresets, chatPresets } from '../model/presets';
import type { ReportRunData } from '../run/run';
import { INITIAL_CATALOG_INPUTS, createRunNumbers, nextCatalogInputs, orderByType } from './pageModel';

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
