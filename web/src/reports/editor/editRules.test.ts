import { describe, expect, it } from 'vitest';
import type { ScopeAgent } from '../../supervisor/data/supervisorScopeStore';
import { DEFAULT_CATALOG } from '../model/catalog';
import { defaultFields, makePreset, type ReportDefinition } from '../model/definition';
import type { ReportType } from '../model/types';
import type { ReportResult } from '../run/run';
import {
  addFieldsBefore,
  availableFields,
  changeReportType,
  changeRowsBy,
  chartKindOptions,
  checkDraft,
  editorExample,
  joinLabels,
  metricButtons,
  moveItem,
  nextSortOption,
  pickMetric,
  removeField,
  setChartKind,
  setHourFrom,
  setHourTo,
  setSortKey,
  sortOptionsFor,
  weekdaysFromChips,
} from './editRules';
import {
  filterGroups,
  positiveIds,
  surveyQueueValues,
  toggleChip,
  writeSurveyQueues,
  type FilterGroup,
  type FilterSources,
} from './filterGroups';

const cat = DEFAULT_CATALOG;

function filled(partial: Partial<ReportDefinition>): ReportDefinition {
  return {
    ...makePreset({}),
    queues: ['300'],
    agents: ['1001'],
    results: ['answered'],
    reasons: ['Almoço'],
    ringGroups: ['600'],
    extensions: ['2001'],
    directions: ['inbound'],
    chatQueues: [7],
    channels: ['whatsapp'],
    bots: [3],
    questions: ['nps'],
    surveys: [9],
    id: 12,
    name: 'Meu relatório',
    period: { kind: 'custom', from: '2026-01-01', to: '2026-01-31' },
    hours: { from: 9, to: 17 },
    weekdays: [1, 2],
    sort: [{ key: 'queue', dir: 1 }],
    chart: { kind: 'columns', metrics: ['received'] },
    ...partial,
  };
}

type Lists = Pick<
  ReportDefinition,
  | 'queues'
  | 'agents'
  | 'results'
  | 'reasons'
  | 'ringGroups'
  | 'extensions'
  | 'directions'
  | 'chatQueues'
  | 'channels'
  | 'bots'
  | 'questions'
  | 'surveys'
>;

describe('changeReportType', () => {
  const cases: [ReportType, ReportType, Partial<Lists>][] = [
    // What survives each switch; every list not named here ends empty.
    ['calls', 'pauses', { queues: ['300'], agents: ['1001'], reasons: ['Almoço'] }],
    ['agents', 'queues', { queues: ['300'] }],
    ['chats', 'bots', { channels: ['whatsapp'], bots: [3] }],
    ['chats', 'surveys', { questions: ['nps'], surveys: [9] }],
    ['queues', 'tandu', { ringGroups: ['600'], extensions: ['2001'], directions: ['inbound'] }],
    ['tandu', 'agents', {}],
    ['queues', 'calls', { queues: ['300'], agents: ['1001'], results: ['answered'] }],
    ['surveys', 'chats', {}],
    ['surveys', 'surveys', { chatQueues: [7], channels: ['whatsapp'], questions: ['nps'], surveys: [9] }],
    ['pauses', 'pauses', { queues: ['300'], agents: ['1001'], reasons: ['Almoço'] }],
  ];

  it.each(cases)('%s to %s keeps only what the new type shares', (from, to, kept) => {
    const d = filled({ type: from, ringGroups: from === 'tandu' || to === 'tandu' ? ['600'] : [] });
    if (to === 'tandu')
      Object.assign(d, { ringGroups: ['600'], extensions: ['2001'], directions: ['inbound'] });
    changeReportType(d, to);
    const empty: Lists = {
      queues: [],
      agents: [],
      results: [],
      reasons: [],
      ringGroups: [],
      extensions: [],
      directions: [],
      chatQueues: [],
      channels: [],
      bots: [],
      questions: [],
      surveys: [],
    };
    const lists = Object.fromEntries(Object.keys(empty).map((k) => [k, d[k as keyof Lists]]));
    expect(lists).toEqual({ ...empty, ...kept });
  });

  it('restarts columns, chart and sort from the new type and keeps id, name, period and windows', () => {
    const d = filled({ type: 'calls', rowsBy: '' });
    changeReportType(d, 'pauses');
    expect(d).toMatchObject({
      id: 12,
      name: 'Meu relatório',
      type: 'pauses',
      rowsBy: 'pause',
      fields: defaultFields('pauses', 'pause'),
      chart: { kind: 'none', metrics: [] },
      sort: [],
      period: { kind: 'custom', from: '2026-01-01', to: '2026-01-31' },
      hours: { from: 9, to: 17 },
      weekdays: [1, 2],
    });
    for (const t of ['calls', 'wfm_blocked_calls'] as const) {
      changeReportType(d, t);
      expect(d.rowsBy).toBe('');
    }
  });
});

describe('rows and columns', () => {
  it('a surveys rows change across row kinds starts from the new kind defaults; within a kind it keeps columns', () => {
    const d = makePreset({ type: 'surveys', rowsBy: 'queue', fields: ['nps', 'offered'] });
    changeRowsBy(d, 'agent');
    expect(d.fields).toEqual(['nps', 'offered']);
    changeRowsBy(d, 'answers');
    expect(d.fields).toEqual(defaultFields('surveys', 'answers'));
  });

  it('queue_day keeps only the first metric and turns bars into columns', () => {
    const d = makePreset({
      fields: ['received', 'answered', 'tme'],
      chart: { kind: 'bars', metrics: ['received', 'answered'] },
    });
    changeRowsBy(d, 'queue_day');
    expect(d.chart).toEqual({ kind: 'columns', metrics: ['received'] });
    expect(chartKindOptions(d).map(([k]) => k)).toEqual(['none', 'columns', 'lines']);
  });

  it('removing a column also removes the criterion and the metric that use it', () => {
    const d = makePreset({
      fields: ['received', 'answered'],
      sort: [
        { key: 'answered', dir: -1 },
        { key: 'queue', dir: 1 },
      ],
      chart: { kind: 'columns', metrics: ['answered', 'received'] },
    });
    removeField(d, 'answered');
    expect(d.sort).toEqual([{ key: 'queue', dir: 1 }]);
    expect(d.chart.metrics).toEqual(['received']);
  });

  it('"Mostrar também" inserts the missing inputs before a chosen field, else at the end', () => {
    const d = makePreset({ fields: ['received', 'sl'] });
    addFieldsBefore(d, ['in_sla', 'answered'], 'sl');
    expect(d.fields).toEqual(['received', 'in_sla', 'answered', 'sl']);
    const e = makePreset({ fields: ['received'] });
    addFieldsBefore(e, ['in_sla', 'answered'], 'sl');
    expect(e.fields).toEqual(['received', 'in_sla', 'answered']);
  });

  it('survey-flagged fields stay listed while chosen, with surveys switched off', () => {
    const d = makePreset({ type: 'tandu', rowsBy: 'subject', fields: ['analyzed', 'survey_answered'] });
    const keys = () => availableFields(cat, d, false).map((f) => f.key);
    expect(keys()).toContain('survey_answered');
    removeField(d, 'survey_answered');
    expect(keys()).not.toContain('survey_answered');
    expect(availableFields(cat, d, true).map((f) => f.key)).toContain('survey_answered');
  });

  it('moveItem and joinLabels', () => {
    const list = ['a', 'b', 'c', 'd'];
    expect(moveItem(list, 0, 3)).toEqual(['b', 'c', 'd', 'a']);
    expect(moveItem(list, 3, 1)).toEqual(['a', 'd', 'b', 'c']);
    expect(list).toEqual(['a', 'b', 'c', 'd']);
    expect(joinLabels(['Atendidas'])).toBe('Atendidas');
    expect(joinLabels(['A', 'B'])).toBe('A e B');
    expect(joinLabels(['A', 'B', 'C'])).toBe('A, B e C');
  });
});

describe('sort criteria', () => {
  it('offers each key once, "Ordem padrão" only first, and clears every criterion with it', () => {
    const d = makePreset({ fields: ['received', 'tme'] });
    setSortKey(cat, d, 0, 'tme');
    expect(d.sort).toEqual([{ key: 'tme', dir: -1 }]);
    d.sort.push({ key: 'queue', dir: 1 });
    expect(sortOptionsFor(cat, d, 0).map(([k]) => k)).toEqual(['', 'received', 'tme']);
    expect(sortOptionsFor(cat, d, 1).map(([k]) => k)).toEqual(['queue', 'received']);
    expect(nextSortOption(cat, d)).toBe('received');
    d.sort.push({ key: 'received', dir: -1 });
    expect(nextSortOption(cat, d)).toBeNull();
    setSortKey(cat, d, 0, '');
    expect(d.sort).toEqual([]);
    expect(nextSortOption(cat, d)).toBeNull();
  });
});

describe('chart', () => {
  it('offers only "Sem gráfico" on detail rows of own-source types and on blocked calls', () => {
    for (const [type, rowsBy] of [
      ['chats', 'sessions'],
      ['wfm_blocked_calls', ''],
      ['surveys', 'runs'],
    ] as const) {
      expect(chartKindOptions(makePreset({ type, rowsBy })).map(([k]) => k)).toEqual(['none']);
    }
    expect(chartKindOptions(makePreset({ type: 'calls', rowsBy: '' })).map(([k]) => k)).toEqual([
      'none',
      'by_hour',
      'by_day',
    ]);
  });

  it('"Colunas" preselects the first chartable column; none chartable fails the check', () => {
    const d = makePreset({ fields: ['received', 'tme'] });
    setChartKind(d, 'columns');
    expect(d.chart.metrics).toEqual(['received']);
    pickMetric(d, 'received');
    expect(checkDraft({ draft: d, forSave: false, isNew: true, saved: [] })).toBe(
      'Escolha o que o gráfico mostra, ou deixe sem gráfico.',
    );
    setChartKind(d, 'none');
    expect(d.chart).toEqual({ kind: 'none', metrics: [] });
  });

  it('disables other units with a title, and every other column at five metrics without one', () => {
    const d = makePreset({
      fields: ['tme', 'tma', 'received', 'answered', 'abandoned', 'timeout', 'exit_key', 'exit_empty'],
      chart: { kind: 'columns', metrics: ['tme'] },
    });
    const byKey = () => Object.fromEntries(metricButtons(cat, d).map((m) => [m.key, m]));
    expect(byKey().tma).toMatchObject({ disabled: false });
    expect(byKey().received).toMatchObject({ disabled: true, title: 'O gráfico já mostra tempo' });
    d.chart.metrics = ['received', 'answered', 'abandoned', 'timeout', 'exit_key'];
    expect(byKey().exit_empty).toMatchObject({ disabled: true, title: undefined });
    expect(byKey().received).toMatchObject({ disabled: false, on: true });
  });

  it('per-day rows pick a single metric', () => {
    const d = makePreset({ rowsBy: 'queue_day', fields: ['received', 'answered'] });
    setChartKind(d, 'lines');
    pickMetric(d, 'answered');
    expect(d.chart.metrics).toEqual(['answered']);
    expect(metricButtons(cat, d).every((m) => !m.disabled)).toBe(true);
  });
});

describe('hour and weekday windows', () => {
  it.each([
    ['start 23', { from: 8, to: 18 }, 'from', 23, { from: 23, to: 24 }],
    ['start 10', { from: 8, to: 18 }, 'from', 10, { from: 10, to: 18 }],
    ['end 1', { from: 8, to: 18 }, 'to', 1, { from: 0, to: 1 }],
    ['end 12', { from: 8, to: 18 }, 'to', 12, { from: 8, to: 12 }],
  ] as const)('%s', (_, hours, which, h, expected) => {
    const d = makePreset({ hours: { ...hours } });
    if (which === 'from') setHourFrom(d, h);
    else setHourTo(d, h);
    expect(d.hours).toEqual(expected);
  });

  it('stores weekdays Monday first whatever the click order', () => {
    let chosen: string[] = [];
    for (const day of ['1', '0', '3']) chosen = toggleChip(chosen, day);
    expect(weekdaysFromChips(chosen)).toEqual([1, 3, 0]);
  });
});

describe('checkDraft', () => {
  const saved = [
    { id: 1, name: '  Abandonos da Semana ' },
    { id: 2, name: 'Ação' },
  ];
  it.each([
    ['no column', { fields: [] }, false, 'Escolha ao menos uma coluna.'],
    ['preview needs no name', { name: '' }, false, ''],
    ['save needs a name', { name: '   ' }, true, 'Dê um nome ao relatório para salvar.'],
    ['case and blanks', { name: 'abandonos da semana' }, true, 'Já existe um relatório com esse nome.'],
    ['accents differ', { name: 'Acao' }, true, ''],
    ['the report itself', { id: 1, name: 'Abandonos da semana' }, true, ''],
  ] as const)('%s', (_, partial, forSave, text) => {
    const draft = makePreset({ name: 'x' });
    Object.assign(draft, partial);
    expect(checkDraft({ draft, forSave, isNew: false, saved })).toBe(text);
  });

  it('a new draft compares with every saved report, its own id included', () => {
    const draft = makePreset({ id: 1, name: 'Abandonos da semana' });
    expect(checkDraft({ draft, forSave: true, isNew: true, saved })).toBe(
      'Já existe um relatório com esse nome.',
    );
  });
});

describe('editorExample', () => {
  const kept = (type: ReportType, rowsBy: string, id: number) =>
    ({ report: makePreset({ id, type, rowsBy }), data: { rows: [], days: [] } }) as unknown as ReportResult;
  const results = {
    '4': kept('queues', 'queue', 4),
    preview: kept('queues', 'queue', 0),
    '7': kept('queues', 'queue', 7),
    '9': kept('agents', 'agent', 9),
  };
  it.each([
    ['the edited report first', '7', 'queues', 'queue', 7],
    ['then the preview', '9', 'queues', 'queue', 0],
    ['then any other of the same shape', null, 'agents', 'agent', 9],
    ['none of another rows-by', '4', 'queues', 'queue_day', null],
  ] as const)('%s', (_, edited, type, rowsBy, id) => {
    expect(editorExample(results, edited, { type, rowsBy })?.report.id ?? null).toBe(id);
  });
});

const agent = (n: string, queues: string[], chat: number[] = []): ScopeAgent => ({
  agent_number: n,
  name: `Agente ${n}`,
  extension_number: n,
  queues,
  chat_queues: chat,
});

const sources: FilterSources = {
  queues: [
    { queue_number: '300', queue_name: 'Vendas' },
    { queue_number: '301', queue_name: '' },
  ],
  agents: [agent('1001', ['300']), agent('1002', ['301'], [7]), agent('1003', [])],
  reasons: ['Almoço', 'Banheiro'],
  chatQueues: [
    { queue_id: 7, queue_name: 'Chat geral' },
    { queue_id: 8, queue_name: '' },
  ],
  bots: [{ flow_id: 3, flow_name: 'Triagem' }],
  tanduOptions: {
    queues: [
      { number: '300', name: 'Vendas' },
      { number: '302', name: '' },
    ],
    ring_groups: [],
    extensions: [],
    agents: [],
  },
  surveyOptions: {
    questions: [
      { question_key: 'nps', question: 'Recomendaria?', kind: 'nps' },
      { question_key: 'nps', question: 'Outra redação', kind: 'nps' },
      { question_key: 'free', question: '', kind: 'odd' },
    ],
    surveys: [{ flow_id: 9, name: '' }],
  },
};

function group(d: ReportDefinition, id: string, s = sources): FilterGroup | undefined {
  return filterGroups(s, d).find((g): g is FilterGroup => g.kind === 'chips' && g.id === id);
}

describe('filter groups', () => {
  it('lists each type its groups in order', () => {
    const labels = (type: ReportType, s = sources) =>
      filterGroups(s, makePreset({ type })).map((g) => (g.kind === 'hint' ? `hint:${g.text}` : g.label));
    expect(labels('queues')).toEqual(['Filas']);
    expect(labels('calls')).toEqual(['Filas', 'Agentes', 'Resultado']);
    expect(labels('pauses')).toEqual(['Filas', 'Agentes', 'Motivo']);
    expect(labels('chats')).toEqual(['Filas de chat', 'Agentes', 'Canais']);
    expect(labels('bots')).toEqual(['Bots', 'Canais']);
    expect(labels('surveys')).toEqual(['Filas', 'Agentes', 'Canal', 'Pesquisas', 'Perguntas']);
    expect(labels('surveys', { ...sources, surveyOptions: null })).toEqual([
      'Filas',
      'Agentes',
      'Canal',
      'hint:Carregando as pesquisas e as perguntas…',
    ]);
    expect(labels('tandu')).toEqual([
      'hint:Os filtros só restringem as chamadas analisadas que você vê.',
      'Filas',
      'Tipo de chamada',
    ]);
  });

  it('Tandu chips read number - name, and keep chosen values no item carries', () => {
    const d = makePreset({ type: 'tandu', queues: ['399'], extensions: ['2005'] });
    expect(group(d, 'queues')?.options).toEqual([
      ['300', '300 - Vendas'],
      ['302', '302'],
      ['399', '399'],
    ]);
    expect(group(d, 'extensions')?.options).toEqual([['2005', '2005']]);
    const absent = { ...sources, tanduOptions: undefined };
    expect(group(d, 'queues', absent)?.options).toEqual([['399', '399']]);
    expect(group(d, 'ring-groups', absent)).toBeUndefined();
  });

  it('survey queues round-trip through their prefixes and narrow the agents', () => {
    const d = makePreset({ type: 'surveys', rowsBy: 'queue' });
    expect(group(d, 'queues')?.options).toEqual([
      ['v:300', 'Vendas'],
      ['v:301', '301'],
      ['c:7', 'Chat geral (chat)'],
      ['c:8', 'Fila 8 (chat)'],
    ]);
    writeSurveyQueues(d, ['c:7', 'v:301', 'c:x', 'v:300']);
    expect([d.queues, d.chatQueues]).toEqual([['301', '300'], [7]]);
    expect(surveyQueueValues(d)).toEqual(['v:301', 'v:300', 'c:7']);

    d.queues = [];
    d.chatQueues = [7];
    d.agents = ['1003'];
    expect(group(d, 'agents')?.options.map(([v]) => v)).toEqual(['1002', '1003']);
    d.chatQueues = [];
    expect(group(d, 'agents')?.options.map(([v]) => v)).toEqual(['1001', '1002', '1003']);
  });

  it('call-centre agents narrow by queue; chat agents never do', () => {
    const calls = makePreset({ type: 'calls', rowsBy: '', queues: ['301'] });
    expect(group(calls, 'agents')?.options.map(([v]) => v)).toEqual(['1002']);
    const chats = makePreset({ type: 'chats', rowsBy: 'queue', chatQueues: [8] });
    // Only 1002 serves a chat queue, and it stays offered whatever chat queue is chosen.
    expect(group(chats, 'agents')?.options.map(([v]) => v)).toEqual(['1002']);
  });

  it('surveys and questions from the option lists: first wording, kind text, fallbacks', () => {
    const d = makePreset({ type: 'surveys', rowsBy: 'queue', questions: ['gone'], surveys: [44] });
    expect(group(d, 'surveys')?.options).toEqual([
      ['9', 'Pesquisa 9'],
      ['44', 'Pesquisa 44'],
    ]);
    expect(group(d, 'questions')?.options).toEqual([
      ['nps', 'Recomendaria? · NPS (0 a 10)'],
      ['free', 'free · odd'],
      ['gone', 'gone'],
    ]);
    const empty = { ...sources, surveyOptions: { questions: [], surveys: [] } };
    expect(group(makePreset({ type: 'surveys', rowsBy: 'queue' }), 'surveys', empty)).toBeUndefined();
  });

  it('ids are written back as whole numbers above 0 only', () => {
    expect(positiveIds(['3', '0', '-2', '1.5', 'abc', '', '12', '99999999999999999999'])).toEqual([3, 12]);
    const d = makePreset({ type: 'bots', rowsBy: 'bot' });
    group(d, 'bots')?.write(d, ['3', 'x', '0']);
    expect(d.bots).toEqual([3]);
  });

  it('a chip clicked off and on moves to the end; on and off leaves the list', () => {
    expect(toggleChip(toggleChip(['a', 'b', 'c'], 'a'), 'a')).toEqual(['b', 'c', 'a']);
    expect(toggleChip(toggleChip(['a', 'b'], 'z'), 'z')).toEqual(['a', 'b']);
  });
});
