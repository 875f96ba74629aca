import { describe, expect, it } from 'vitest';
import {
  AGENT_COLUMNS,
  AGENT_STAT_METRICS,
  BOT_METRICS,
  CALL_KPI_BY_KEY,
  CALL_KPI_METRICS,
  CHAT_METRICS,
  DEFAULT_AGENT_COLUMNS,
  DEFAULT_BOT_CARD_METRICS,
  DEFAULT_BOT_COLUMNS,
  DEFAULT_CHAT_CARD_METRICS,
  DEFAULT_CHAT_COLUMNS,
  DEFAULT_KPI_METRICS,
  DEFAULT_QUEUE_COLUMNS,
  DEFAULT_SURVEY_CARD_METRICS,
  DEFAULT_SURVEY_COLUMNS,
  DEFAULT_TANDU_METRICS,
  DEFAULT_AGENT_STAT_COLUMNS,
  HERO_METRICS,
  HERO_METRIC_BY_KEY,
  SURVEY_METRICS,
  TANDU_CHART_METRICS,
  TANDU_METRICS,
  selectedRows,
} from './metrics';

const catalogues = [
  ['CALL_KPI_METRICS', CALL_KPI_METRICS, 27, [DEFAULT_KPI_METRICS, DEFAULT_QUEUE_COLUMNS]],
  ['AGENT_COLUMNS', AGENT_COLUMNS, 14, [DEFAULT_AGENT_COLUMNS]],
  ['AGENT_STAT_METRICS', AGENT_STAT_METRICS, 28, [DEFAULT_AGENT_STAT_COLUMNS]],
  ['HERO_METRICS', HERO_METRICS, 25, [['waiting']]],
  ['TANDU_METRICS', TANDU_METRICS, 9, [DEFAULT_TANDU_METRICS]],
  ['CHAT_METRICS', CHAT_METRICS, 15, [DEFAULT_CHAT_CARD_METRICS, DEFAULT_CHAT_COLUMNS]],
  ['BOT_METRICS', BOT_METRICS, 14, [DEFAULT_BOT_CARD_METRICS, DEFAULT_BOT_COLUMNS]],
  ['SURVEY_METRICS', SURVEY_METRICS, 23, [DEFAULT_SURVEY_CARD_METRICS, DEFAULT_SURVEY_COLUMNS]],
] as const;

describe('metric catalogues', () => {
  it.each(catalogues)(
    '%s: unique keys, the right size, defaults drawn from it',
    (_n, rows, size, defaults) => {
      const keys = rows.map((r) => r.key);
      expect(keys).toHaveLength(size);
      expect(new Set(keys).size).toBe(size);
      for (const list of defaults) for (const key of list) expect(keys).toContain(key);
    },
  );

  it('keeps categories in consecutive runs, so every group heading appears once', () => {
    for (const [, rows] of catalogues) {
      const runs = (rows as ReadonlyArray<{ cat?: string }>)
        .map((r) => r.cat ?? '')
        .filter((c, i, all) => c !== all[i - 1]);
      expect(new Set(runs).size).toBe(runs.length);
    }
  });

  it('carries the flags and texts the widgets depend on', () => {
    expect(CALL_KPI_BY_KEY.tme).toMatchObject({
      tile: 'TME',
      long: 'TME · Tempo médio de espera',
      kind: 'duration',
    });
    expect(CALL_KPI_METRICS.filter((r) => r.survey).map((r) => r.key)).toEqual([
      'surveyNps',
      'surveyAnswers',
    ]);
    expect(HERO_METRIC_BY_KEY.chatSl).toMatchObject({ chat: true, kind: 'percent' });
    expect(HERO_METRIC_BY_KEY.surveyNps).toMatchObject({ survey: true, kind: 'nps' });
    expect(TANDU_METRICS.filter((r) => r.rows === false).map((r) => r.key)).toEqual(['alertsOpen']);
    expect(AGENT_COLUMNS.filter((c) => c.wfm).map((c) => c.key)).toEqual(['wfmExpected', 'wfmOut', 'wfmPct']);
    expect(TANDU_CHART_METRICS[0]).toEqual({ key: 'avgScore', label: 'Nota média (0 a 5)' });
    // Three default lists stand apart from catalogue order.
    expect(DEFAULT_CHAT_COLUMNS.slice(-2)).toEqual(['sl', 'tma']);
  });
});

describe('selectedRows', () => {
  it.each([
    [undefined, DEFAULT_KPI_METRICS],
    [[], DEFAULT_KPI_METRICS],
    [
      ['sl', 'fromTheFuture', 'total'],
      ['sl', 'total'],
    ],
  ])('selection %j shows %j', (selection, keys) => {
    expect(selectedRows(CALL_KPI_METRICS, selection, DEFAULT_KPI_METRICS).map((r) => r.key)).toEqual([
      ...keys,
    ]);
  });
});
