import { describe, expect, it } from 'vitest';
import { DEFAULT_CATALOG } from './catalog';
import {
  cloneReport,
  defaultFields,
  defaultSortDir,
  fieldsForRows,
  findField,
  makePreset,
  newReport,
  parseReport,
  serializeReport,
  sortKindOf,
  type ReportDefinition,
} from './definition';
import { REPORT_TYPE_ORDER, ROWS_BY_OPTIONS, type ReportType } from './types';

const stored = (over: Record<string, unknown>) => ({ v: 1, type: 'queues', rowsBy: 'queue', ...over });
const parse = (over: Record<string, unknown>) => parseReport(7, 'R', stored(over)) as ReportDefinition;

describe('parseReport', () => {
  it('drops what is not a report of a known type', () => {
    for (const bad of [null, 'x', [], { type: 'nope' }, { rowsBy: 'queue' }])
      expect(parseReport(1, 'x', bad)).toBeNull();
  });

  it.each([
    ['rows-by missing', { type: 'tandu', rowsBy: undefined }, (r: ReportDefinition) => r.rowsBy, 'subject'],
    [
      'rows-by on a type without options',
      { type: 'calls', rowsBy: 'queue' },
      (r: ReportDefinition) => r.rowsBy,
      '',
    ],
    [
      'unknown fields',
      { fields: ['nope', 3] },
      (r: ReportDefinition) => r.fields,
      defaultFields('queues', 'queue'),
    ],
    ['no fields', { fields: undefined }, (r: ReportDefinition) => r.fields, defaultFields('queues', 'queue')],
    [
      'per-answer nps kept',
      { type: 'surveys', rowsBy: 'answers', fields: ['nps', 'kind'] },
      (r: ReportDefinition) => r.fields,
      ['kind'],
    ],
    [
      'runs nps kept',
      { type: 'surveys', rowsBy: 'runs', fields: ['nps'] },
      (r: ReportDefinition) => r.fields,
      ['nps'],
    ],
    ['hours reversed', { hours: { from: 18, to: 8 } }, (r: ReportDefinition) => r.hours, null],
    ['hours fractional', { hours: { from: 8.5, to: 18 } }, (r: ReportDefinition) => r.hours, null],
    ['hours kept', { hours: { from: 8, to: 18 } }, (r: ReportDefinition) => r.hours, { from: 8, to: 18 }],
    ['weekdays', { weekdays: [1, 7, '2', 0] }, (r: ReportDefinition) => r.weekdays, [1, 0]],
    ['unknown period', { period: { kind: 'forever' } }, (r: ReportDefinition) => r.period, { kind: 'last7' }],
    [
      'custom period dates kept as stored',
      { period: { kind: 'custom', from: '2025-13-40', to: '2025-05-07' } },
      (r: ReportDefinition) => r.period,
      { kind: 'custom', from: '2025-13-40', to: '2025-05-07' },
    ],
    [
      'positive ids only',
      { chatQueues: [1, 0, -2, 2.5, '3', 4] },
      (r: ReportDefinition) => r.chatQueues,
      [1, 4],
    ],
    [
      'directions',
      { directions: ['inbound', 'sideways'] },
      (r: ReportDefinition) => r.directions,
      ['inbound'],
    ],
    ['chat channels', { channels: ['voice', 'sms'] }, (r: ReportDefinition) => r.channels, ['sms']],
    [
      'survey channels',
      { type: 'surveys', rowsBy: 'queue', channels: ['voice', 'sms'] },
      (r: ReportDefinition) => r.channels,
      ['voice'],
    ],
  ] as [string, Record<string, unknown>, (r: ReportDefinition) => unknown, unknown][])(
    '%s',
    (_, over, read, value) => {
      expect(read(parse(over))).toEqual(value);
    },
  );

  it('repairs sort criteria after the columns', () => {
    const r = parse({
      fields: ['received', 'answered'],
      sort: [
        { key: 'tma', dir: -1 },
        { key: 'queue', dir: 0 },
        { key: 'received', dir: -1 },
        { key: 'answered', dir: 1 },
        { key: 'received', dir: 1 },
        'junk',
      ],
    });
    expect(r.sort).toEqual([
      { key: 'queue', dir: 1 },
      { key: 'received', dir: -1 },
      { key: 'answered', dir: 1 },
    ]);
  });

  it.each([
    [
      'bars with no metric takes the first chartable',
      { fields: ['received', 'answered'], chart: { kind: 'bars' } },
      { kind: 'bars', metrics: ['received'] },
    ],
    [
      'per day: one metric, bars become columns',
      {
        rowsBy: 'queue_day',
        fields: ['received', 'answered'],
        chart: { kind: 'bars', metrics: ['answered', 'received'] },
      },
      { kind: 'columns', metrics: ['answered'] },
    ],
    [
      'detail chat rows lose the chart',
      { type: 'chats', rowsBy: 'sessions', chart: { kind: 'lines', metrics: ['wait'] } },
      { kind: 'none', metrics: [] },
    ],
    [
      'pause list keeps its kind',
      { type: 'pauses', rowsBy: 'pause', chart: { kind: 'by_reason', metrics: [] } },
      { kind: 'by_reason', metrics: [] },
    ],
    [
      'calls refuse a metric kind',
      { type: 'calls', rowsBy: '', chart: { kind: 'columns', metrics: [] } },
      { kind: 'none', metrics: [] },
    ],
    [
      'text-only columns keep the kind without metrics',
      { type: 'adherence', rowsBy: 'agent_day', fields: ['schedule'], chart: { kind: 'lines', metrics: [] } },
      { kind: 'lines', metrics: [] },
    ],
  ])('chart: %s', (_, over, chart) => {
    expect(parse(over).chart).toEqual(chart);
  });
});

describe('serializeReport', () => {
  it('writes every member in order, the layout first and only with a catalogue', () => {
    const r = makePreset({ name: 'x', fields: ['tme', 'tma'], chart: { kind: 'columns', metrics: ['tme'] } });
    const plain = serializeReport(r);
    expect(Object.keys(plain)).toEqual([
      'v',
      'type',
      'rowsBy',
      'fields',
      'period',
      'hours',
      'weekdays',
      'queues',
      'agents',
      'results',
      'reasons',
      'ringGroups',
      'extensions',
      'directions',
      'chatQueues',
      'channels',
      'bots',
      'questions',
      'surveys',
      'sort',
      'chart',
    ]);
    const withLayout = serializeReport(r, DEFAULT_CATALOG);
    expect(Object.keys(withLayout)[0]).toBe('layout');
    expect(withLayout.layout?.fields).toEqual([
      {
        key: 'tme',
        cat: 'Tempo de espera na fila',
        short: 'Média até atender (TME)',
        label: 'TME',
        kind: 'dur',
      },
      { key: 'tma', cat: 'Conversa', short: 'Média de conversa (TMA)', label: 'TMA', kind: 'dur' },
    ]);
    expect(JSON.stringify(plain)).toBe(
      '{"v":1,"type":"queues","rowsBy":"queue","fields":["tme","tma"],"period":{"kind":"last7"},"hours":null,' +
        '"weekdays":[],"queues":[],"agents":[],"results":[],"reasons":[],"ringGroups":[],"extensions":[],' +
        '"directions":[],"chatQueues":[],"channels":[],"bots":[],"questions":[],"surveys":[],"sort":[],' +
        '"chart":{"kind":"columns","metrics":["tme"]}}',
    );
  });

  it('round-trips every default report', () => {
    for (const type of REPORT_TYPE_ORDER) {
      for (const [rowsBy] of ROWS_BY_OPTIONS[type].length ? ROWS_BY_OPTIONS[type] : [['']]) {
        const r = makePreset({
          type,
          rowsBy,
          name: 'x',
          id: 3,
          weekdays: [1, 2],
          hours: { from: 8, to: 18 },
        });
        const back = parseReport(3, 'x', JSON.parse(JSON.stringify(serializeReport(r, DEFAULT_CATALOG))));
        expect(back).toEqual(cloneReport(r));
      }
    }
  });
});

describe('look-ups and defaults', () => {
  it('offers every default column for its rows-by', () => {
    for (const type of REPORT_TYPE_ORDER) {
      for (const [rowsBy] of ROWS_BY_OPTIONS[type].length ? ROWS_BY_OPTIONS[type] : [['']]) {
        const valid = fieldsForRows(DEFAULT_CATALOG, type, rowsBy).map((f) => f.key);
        for (const key of defaultFields(type, rowsBy))
          expect(valid, `${type} ${rowsBy} ${key}`).toContain(key);
      }
    }
    expect(newReport().fields).toEqual(['received', 'answered', 'abandoned', 'tme', 'tma', 'sl']);
  });

  it.each([
    ['queues', 'hour', 'hour', 1],
    ['agents', 'last_logout', 'hour', 1],
    ['calls', 'entered_at', 'date', 1],
    ['queues', 'queue', 'text', 1],
    ['surveys', 'value_label', 'num', -1],
    ['surveys', 'comment', 'text', 1],
    ['agents', 'first_login', 'hour', 1],
    ['adherence', 'login_planned', 'num', -1],
    ['queues', 'received', 'num', -1],
    ['queues', 'nope', 'num', -1],
  ] as [ReportType, string, string, number][])('%s %s sorts as %s', (type, key, kind, dir) => {
    expect(sortKindOf(DEFAULT_CATALOG, type, key)).toBe(kind);
    expect(defaultSortDir(DEFAULT_CATALOG, type, key)).toBe(dir);
  });

  it('finds nothing for an unknown key', () => {
    expect(findField(DEFAULT_CATALOG, 'queues', 'nope', 'queue')).toBeUndefined();
  });
});
