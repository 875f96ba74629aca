import { describe, expect, it } from 'vitest';
import { DEFAULT_CATALOG } from '../model/catalog';
import { findField, makePreset, type ReportDefinition, type SortCriterion } from '../model/definition';
import type { ReportField, ResultRow } from '../model/types';
import { cellText, groupBands, numericText, sortedRows, totalsCellText } from './cells';
import type { ReportResult } from './run';

function result(
  report: Partial<ReportDefinition>,
  rows: ResultRow[],
  days = ['2025-05-01', '2025-05-02'],
): ReportResult {
  return {
    report: makePreset(report),
    data: { rows, days, totals: null },
    range: { start: days[0], end: days[days.length - 1], label: '' },
    ranAt: new Date(2025, 4, 2, 12),
  };
}
const field = (type: ReportDefinition['type'], key: string, rowsBy?: string) =>
  findField(DEFAULT_CATALOG, type, key, rowsBy) as ReportField;
const order = (res: ReportResult, lead: SortCriterion | null, key = 'id') =>
  sortedRows(res, lead).map((r) => r[key]);

describe('sortedRows', () => {
  const pauses = [
    { id: 1, start: '2025-05-01T09:00:00', end: '2025-05-01T09:10:00' },
    { id: 2, start: '2025-05-01T10:00:00', end: null },
    { id: 3, start: '2025-05-01T08:00:00', end: '2025-05-01T11:00:00' },
  ];
  const pauseResult = result({ type: 'pauses', rowsBy: 'pause' }, pauses);

  it('puts a running pause last ascending and first descending', () => {
    expect(order(pauseResult, { key: 'end', dir: 1 })).toEqual([1, 3, 2]);
    expect(order(pauseResult, { key: 'end', dir: -1 })).toEqual([2, 3, 1]);
  });

  it('puts an agent still logged in after every logout time', () => {
    const res = result({ type: 'agents', rowsBy: 'agent' }, [
      { id: 1, last_logout: '2025-05-01T18:00:00' },
      { id: 2, last_logout: null, still_logged: true },
      { id: 3, last_logout: '2025-05-01T17:00:00' },
      { id: 4, last_logout: null },
    ]);
    expect(order(res, { key: 'last_logout', dir: 1 })).toEqual([3, 1, 2, 4]);
    expect(order(res, { key: 'last_logout', dir: -1 })).toEqual([2, 1, 3, 4]);
  });

  it('keeps nulls last both ways and ties in the server order', () => {
    const res = result({ type: 'surveys', rowsBy: 'answers' }, [
      { id: 1, class: 'neutro' },
      { id: 2, class: 'unknown' },
      { id: 3, class: 'promotor' },
      { id: 4, class: 'detrator' },
      { id: 5, class: 'promotor' },
    ]);
    expect(order(res, { key: 'class', dir: 1 })).toEqual([4, 1, 3, 5, 2]);
    expect(order(res, { key: 'class', dir: -1 })).toEqual([3, 5, 1, 4, 2]);
  });

  it('puts the lead first and drops its key from the report criteria', () => {
    const rows = [
      { id: 1, queue: 'Vendas', received: 5, answered: 1 },
      { id: 2, queue: 'Ágil', received: 5, answered: 3 },
      { id: 3, queue: 'Cobrança', received: 9, answered: 3 },
    ];
    const res = result(
      {
        fields: ['received', 'answered'],
        sort: [
          { key: 'received', dir: -1 },
          { key: 'answered', dir: -1 },
        ],
      },
      rows,
    );
    expect(order(res, null)).toEqual([3, 2, 1]);
    expect(order(res, { key: 'received', dir: 1 })).toEqual([2, 1, 3]);
    expect(order(res, { key: 'queue', dir: 1 })).toEqual([2, 3, 1]);
    expect(res.data.rows.map((r) => r.id)).toEqual([1, 2, 3]);
  });

  it('sorts coded values by their labels and Tandu codes by the code', () => {
    const calls = result({ type: 'calls', rowsBy: '' }, [
      { id: 1, result: 'answered' },
      { id: 2, result: 'abandoned' },
      { id: 3, result: 'key' },
    ]);
    // Abandonada, Atendida, Saiu por tecla
    expect(order(calls, { key: 'result', dir: 1 })).toEqual([2, 1, 3]);
    const tandu = result({ type: 'tandu', rowsBy: 'calls' }, [
      { id: 1, mood: 'satisfied' },
      { id: 2, mood: 'dissatisfied' },
      { id: 3, mood: 'neutral' },
    ]);
    expect(order(tandu, { key: 'mood', dir: 1 })).toEqual([2, 3, 1]);
    const hidden = result({ type: 'calls', rowsBy: '' }, [
      { id: 1, agent: 'Zeca' },
      { id: 2, agent: null, agent_hidden: true },
      { id: 3, agent: 'Ana' },
    ]);
    expect(order(hidden, { key: 'agent', dir: 1 })).toEqual([3, 2, 1]);
  });
});

describe('cell texts', () => {
  const calls = result({ type: 'calls', rowsBy: '' }, []);
  const oneDay = result({ type: 'agents', rowsBy: 'agent' }, [], ['2025-05-01']);
  const manyDays = result({ type: 'agents', rowsBy: 'agent' }, []);
  const pauses = result({ type: 'pauses', rowsBy: 'pause' }, []);
  const surveys = result({ type: 'surveys', rowsBy: 'answers' }, []);
  const tandu = result({ type: 'tandu', rowsBy: 'calls' }, []);
  const chats = result({ type: 'chats', rowsBy: 'sessions' }, []);
  const bots = result({ type: 'bots', rowsBy: 'sessions' }, []);

  it.each([
    [field('agents', 'first_login'), { first_login: '2025-05-01T08:03:09' }, oneDay, '08:03:09'],
    [field('agents', 'first_login'), { first_login: '2025-05-01T08:03:09' }, manyDays, '01/05 08:03'],
    [
      field('agents', 'first_login'),
      { first_login: '2025-05-01T08:03:09', day: '2025-05-01' },
      manyDays,
      '08:03:09',
    ],
    [field('agents', 'last_logout'), { last_logout: null, still_logged: true }, manyDays, 'logado'],
    [field('agents', 'last_logout'), { last_logout: null }, manyDays, ''],
    [field('calls', 'entered_at'), { entered_at: '2025-05-01T08:03:09' }, calls, '01/05/2025 08:03:09'],
    [field('calls', 'result'), { result: 'waiting' }, calls, 'Esperando'],
    [field('calls', 'agent'), { agent: null, agent_hidden: true }, calls, 'Outro agente'],
    [field('calls', 'wait'), { wait: 3725.4 }, calls, '01:02:05'],
    [field('calls', 'wait'), { wait: null }, calls, ''],
    [field('pauses', 'day', 'pause'), { day: '2025-05-01' }, pauses, '01/05/2025'],
    [field('pauses', 'end', 'pause'), { end: null }, pauses, 'em andamento'],
    [field('pauses', 'start', 'pause'), { start: '2025-05-01T09:10:11' }, pauses, '09:10:11'],
    [field('surveys', 'via', 'answers'), { via: 'voice' }, surveys, 'Não'],
    [field('surveys', 'via', 'answers'), { via: 'whatsapp' }, surveys, 'Sim'],
    [field('surveys', 'audio_seconds', 'answers'), { audio_seconds: 12, answered: false }, surveys, ''],
    [
      field('surveys', 'audio_seconds', 'answers'),
      { audio_seconds: 12, answered: true },
      surveys,
      '00:00:12',
    ],
    [field('surveys', 'alert', 'answers'), { alert: true }, surveys, 'Sim'],
    [field('surveys', 'agent', 'answers'), { run_id: 1, agent: null }, surveys, 'Sem agente identificado'],
    [field('surveys', 'class', 'answers'), { class: 'detrator' }, surveys, 'Detrator'],
    [field('surveys', 'kind', 'answers'), { kind: 'voice' }, surveys, 'Comentário por voz'],
    [field('tandu', 'mood', 'calls'), { mood: 'dissatisfied' }, tandu, 'Insatisfeito'],
    [field('tandu', 'direction', 'calls'), { direction: 'outbound' }, tandu, 'Feita'],
    [field('tandu', 'subject', 'calls'), { subject_number: '1101' }, tandu, 'Ramal 1101'],
    [field('tandu', 'score', 'calls'), { score: 4.25 }, tandu, '4,3'],
    [field('chats', 'close_reason', 'sessions'), { close_reason: 'max_wait' }, chats, 'Tempo máximo na fila'],
    [field('chats', 'outcome', 'sessions'), { outcome: 'inbox' }, chats, 'Entregue ao HubSpot'],
    [field('bots', 'ai_exit', 'sessions'), { ai_exit: 'exit:vendas' }, bots, 'Saída vendas'],
    [
      field('bots', 'end_reason', 'sessions'),
      { end_reason: 'handoff_queue' },
      bots,
      'Transferido para a fila',
    ],
  ] as [ReportField, ResultRow, ReportResult, string][])('%#: %s', (f, row, res, text) => {
    expect(cellText(f, row, res)).toBe(text);
  });

  it.each([
    ['nps', -12, '−12'],
    ['nps', 0, '0'],
    ['nps', 30, '+30'],
    ['pct', 87.6, '88%'],
    ['int', 1234, '1.234'],
    ['score10', 8.04, '8,0'],
    ['dur', 59.5, '00:01:00'],
    ['int', null, '—'],
    ['pct', NaN, '—'],
  ] as [ReportField['kind'], unknown, string][])('numericText %s %s', (kind, value, text) => {
    expect(numericText({ kind }, value)).toBe(text);
  });
});

describe('totals and bands', () => {
  it('writes item-row totals under their columns', () => {
    const pauses = result({ type: 'pauses', rowsBy: 'pause' }, []);
    const fields = pauses.report.fields.map((k) => field('pauses', k, 'pause'));
    expect(fields.map((f, i) => totalsCellText(f, i, { duration: 5400 }, pauses))).toEqual([
      'Total',
      '',
      '',
      '',
      '',
      '01:30:00',
    ]);
    const tandu = result(
      { type: 'tandu', rowsBy: 'calls', fields: ['talk', 'score', 'survey_nps_score'] },
      [],
    );
    const tf = tandu.report.fields.map((k) => field('tandu', k, 'calls'));
    expect(
      tf.map((f, i) =>
        totalsCellText(f, i, { talk_total: 3600, avg_score: 3.44, survey_nps_avg: 7.6 }, tandu),
      ),
    ).toEqual(['01:00:00', '3,4', '8']);
    const answers = result({ type: 'surveys', rowsBy: 'answers', fields: ['question', 'answered'] }, []);
    const af = answers.report.fields.map((k) => field('surveys', k, 'answers'));
    expect(af.map((f, i) => totalsCellText(f, i, { questions_answered: 1234 }, answers))).toEqual([
      'Total',
      '1.234',
    ]);
    expect(totalsCellText(field('pauses', 'duration', 'pause'), 0, null, pauses)).toBe('—');
  });

  it('merges only neighbouring groups', () => {
    expect(groupBands([{ cat: 'A' }, { cat: 'A' }, { cat: 'B' }, { cat: 'A' }])).toEqual([
      { cat: 'A', n: 2, first: 0 },
      { cat: 'B', n: 1, first: 2 },
      { cat: 'A', n: 1, first: 3 },
    ]);
  });
});
