import { describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import {
  availableReportTypes,
  describeRows,
  isDetailRows,
  rowKeyColumns,
  rowKeyShortText,
  rowKeyText,
  surveyRowKind,
  type ReportType,
  type ResultRow,
} from './types';

inTimeZone('America/Sao_Paulo');

describe('row key texts', () => {
  it.each([
    ['queue', { queue: 'Vendas', queue_number: '900' }, 'Vendas'],
    ['queue', { queue: '', queue_number: '900' }, '900'],
    ['agent', { agent: 'Ana', agent_number: '1001' }, 'Ana'],
    ['agent', { agent_number: '1001' }, 'Agente 1001'],
    ['agent', { agent: 'Ana', agent_transferred: true }, 'Transferidas (fora dos agentes)'],
    ['agent', { agent: 'Ana', agent_transferred: 'true' }, 'Ana'],
    ['agent', { run_id: 5 }, 'Sem agente identificado'],
    ['agent', { nps_answers: null }, 'Sem agente identificado'],
    ['agent', { queue: 'Vendas' }, ''],
    ['agent', { agent: 42 }, ''],
    ['subject', { subject_number: '2001', subject_type: 'agent' }, 'Agente 2001'],
    ['subject', { subject_number: '2001', subject_type: 'extension' }, 'Ramal 2001'],
    ['subject', { subject_number: '2001' }, 'Ramal 2001'],
    ['subject', { subject: 'Bruno', subject_number: '2001' }, 'Bruno'],
    ['survey', { flow_id: 7 }, 'Pesquisa 7'],
    ['survey', { flow_id: '7' }, ''],
    ['question', { question_key: 'q_nps' }, 'q_nps'],
    ['score', { value_label: '9' }, '9'],
    ['ring_group', { ring_group_number: '600' }, '600'],
    ['channel', { channel: 'voice' }, 'Ligação'],
    ['channel', { channel: 'telegram' }, 'telegram'],
    ['channel', { channel: 'toString' }, 'toString'],
    ['outcome', { outcome: 'gave_up' }, 'Bot não entendeu'],
    ['hour', { hour: 8 }, '08h às 09h'],
    ['hour', { hour: 23 }, '23h às 24h'],
    ['hour', { hour: '7' }, '07h às 08h'],
    ['hour', { hour: null }, ''],
    ['day', { day: '2026-03-05' }, '05/03 qui'],
    ['week', { week: '2026-03-02' }, 'Semana de 02/03'],
    ['month', { month: '2026-03-01' }, 'mar/2026'],
    ['dayhour', { dayhour: '2026-03-05T14:00:00' }, '05/03 qui · 14h'],
  ] as [string, ResultRow, string][])('%s of %j', (key, row, text) => {
    expect(rowKeyText(key, row)).toBe(text);
  });

  const q22 = 'Como foi o atendimento';
  const q23 = 'Como foi o atendimento?';
  it.each([
    ['hour', { hour: 8 }, '08h'],
    ['dayhour', { dayhour: '2026-03-05T14:00:00' }, '05/03 14h'],
    ['week', { week: '2026-03-02' }, 'sem. 02/03'],
    ['question', { question: q22 }, q22],
    ['question', { question: q23 }, 'Como foi o atendiment…'],
    ['queue', { queue: 'Vendas' }, 'Vendas'],
  ] as [string, ResultRow, string][])('short %s of %j', (key, row, text) => {
    expect(rowKeyShortText(key, row)).toBe(text);
    expect(rowKeyText(key, row)).not.toBe('');
  });
});

describe('types and rows', () => {
  it.each([
    [[], ['queues', 'agents', 'calls', 'pauses']],
    [[true], ['queues', 'agents', 'calls', 'pauses', 'tandu']],
    [
      [false, true],
      ['queues', 'agents', 'calls', 'pauses', 'chats'],
    ],
    [
      [false, false, true],
      ['queues', 'agents', 'calls', 'pauses', 'adherence', 'wfm_blocked_calls'],
    ],
    [
      [false, false, false, true],
      ['queues', 'agents', 'calls', 'pauses', 'bots'],
    ],
    [
      [false, false, false, false, true],
      ['queues', 'agents', 'calls', 'pauses', 'surveys'],
    ],
    [
      [true, true, true, true, true],
      [
        'queues',
        'agents',
        'calls',
        'pauses',
        'tandu',
        'chats',
        'bots',
        'surveys',
        'adherence',
        'wfm_blocked_calls',
      ],
    ],
  ] as [boolean[], ReportType[]][])('switches %j', (switches, types) => {
    expect(availableReportTypes(...switches)).toEqual(types);
  });

  it.each([
    ['calls', '', [], true, 'uma linha por chamada'],
    ['wfm_blocked_calls', '', [], true, 'uma linha por ligação barrada ou desviada'],
    ['pauses', 'pause', [], true, 'uma linha por pausa'],
    ['queues', 'queue_day', ['queue', 'day'], false, 'por fila e dia'],
    ['queues', 'queue_agent', ['queue', 'agent'], false, 'por fila e agente'],
    ['surveys', 'score', ['question', 'score'], false, 'por resposta de cada pergunta'],
    ['surveys', 'runs', [], true, 'uma linha por pesquisa'],
    ['tandu', 'calls', [], true, 'uma linha por chamada analisada'],
    ['chats', 'sessions', [], true, 'uma linha por atendimento'],
    ['queues', 'sessions', [], false, ''],
  ] as [ReportType, string, string[], boolean, string][])(
    '%s by %s',
    (type, rowsBy, keys, detail, phrase) => {
      expect(rowKeyColumns(type, rowsBy).map(([k]) => k)).toEqual(keys);
      expect(isDetailRows(type, rowsBy)).toBe(detail);
      expect(describeRows(type, rowsBy)).toBe(phrase);
    },
  );

  it('sorts survey rows-by into their kinds', () => {
    const kinds = [
      'survey',
      'channel',
      'dayhour',
      'queue_question',
      'agent_question',
      'score',
      'answers',
      'runs',
    ].map(surveyRowKind);
    expect(kinds).toEqual(['run', 'run', 'run', 'question', 'question', 'score', 'answers', 'runs']);
  });
});
