import { describe, expect, it } from 'vitest';
import {
  DEFAULT_CATALOG,
  buildReportCatalog,
  formulaExample,
  formulaExampleOfRow,
  type ReportCatalog,
} from './catalog';
import { fieldsForRows, findField } from './definition';
import { REPORT_TYPE_ORDER, rowKeyColumns, type ReportType, type ResultRow } from './types';

const keysOf = (c: ReportCatalog, type: ReportType, rowsBy: string) =>
  fieldsForRows(c, type, rowsBy).map((f) => f.key);

/** Group headings as the editor starts them: one each time the group differs from the field before. */
function headings(type: ReportType, rowsBy: string): string[] {
  const out: string[] = [];
  let last = '';
  for (const f of fieldsForRows(DEFAULT_CATALOG, type, rowsBy)) {
    if (f.cat !== last) out.push(f.cat);
    last = f.cat;
  }
  return out;
}

describe('catalogue sizes', () => {
  it('holds every field of every type and the formulas', () => {
    const sizes = Object.fromEntries(REPORT_TYPE_ORDER.map((t) => [t, DEFAULT_CATALOG.fields[t].length]));
    expect(sizes).toEqual({
      queues: 29,
      agents: 28,
      calls: 9,
      pauses: 11,
      tandu: 40,
      chats: 55,
      bots: 48,
      surveys: 98,
      adherence: 25,
      wfm_blocked_calls: 8,
    });
    const formulas = Object.fromEntries(
      REPORT_TYPE_ORDER.map((t) => [t, Object.keys(DEFAULT_CATALOG.formulas[t]).length]),
    );
    expect(formulas).toEqual({
      queues: 7,
      agents: 10,
      calls: 0,
      pauses: 2,
      tandu: 3,
      chats: 3,
      bots: 5,
      surveys: 10,
      adherence: 2,
      wfm_blocked_calls: 0,
    });
  });

  it('names only known kinds, and each formula belongs to a field of its type with known deps', () => {
    const kinds = ['int', 'pct', 'dur', 'stamp', 'text', 'score', 'score10', 'nps'];
    for (const t of REPORT_TYPE_ORDER) {
      const keys = new Set(DEFAULT_CATALOG.fields[t].map((f) => f.key));
      for (const f of DEFAULT_CATALOG.fields[t]) {
        expect(kinds).toContain(f.kind);
        expect(f.short && f.label && f.desc && f.cat).toBeTruthy();
      }
      for (const [key, formula] of Object.entries(DEFAULT_CATALOG.formulas[t])) {
        expect(keys.has(key), `${t}.${key}`).toBe(true);
        for (const dep of formula.deps) expect(keys.has(dep), `${t}.${key} dep ${dep}`).toBe(true);
      }
    }
  });

  it.each([
    ['queues', 'queue', 29],
    ['queues', 'queue_agent', 13],
    ['queues', 'dayhour', 29],
    ['agents', 'agent', 28],
    ['agents', 'agent_queue', 12],
    ['pauses', 'pause', 6],
    ['pauses', 'reason', 5],
    ['adherence', 'agent_day', 25],
    ['adherence', 'agent', 16],
    ['adherence', 'day', 16],
    ['tandu', 'calls', 17],
    ['tandu', 'subject', 25],
    ['tandu', 'month', 25],
    ['chats', 'sessions', 15],
    ['chats', 'agent', 29],
    ['chats', 'queue_agent', 29],
    ['chats', 'queue', 32],
    ['chats', 'tag', 32],
    ['bots', 'sessions', 15],
    ['bots', 'bot', 33],
    ['surveys', 'queue', 65],
    ['surveys', 'survey', 65],
    ['surveys', 'dayhour', 65],
    ['surveys', 'question', 41],
    ['surveys', 'queue_question', 41],
    ['surveys', 'score', 4],
    ['surveys', 'answers', 22],
    ['surveys', 'runs', 21],
    ['calls', '', 9],
    ['wfm_blocked_calls', '', 8],
  ] as [ReportType, string, number][])('%s by %s offers %i fields', (type, rowsBy, count) => {
    expect(fieldsForRows(DEFAULT_CATALOG, type, rowsBy)).toHaveLength(count);
  });

  it('keeps the flags that tell the grouped from the per-agent chat fields apart', () => {
    const byQueue = keysOf(DEFAULT_CATALOG, 'chats', 'queue');
    const byAgent = keysOf(DEFAULT_CATALOG, 'chats', 'agent');
    for (const k of ['answered', 'transferred']) {
      expect(byQueue).toContain(k);
      expect(byAgent).toContain(k);
    }
    for (const k of ['received', 'answer_rate', 'via_bot']) expect(byAgent).not.toContain(k);
    for (const k of ['offers', 'picked']) {
      expect(byQueue).not.toContain(k);
      expect(byAgent).toContain(k);
    }
    expect(findField(DEFAULT_CATALOG, 'chats', 'picked')?.label).toBe('Pegou da lista "Na fila"');
    expect(keysOf(DEFAULT_CATALOG, 'tandu', 'queue').slice(0, 2)).toEqual(['checklist_failed', 'alerts']);
    expect(keysOf(DEFAULT_CATALOG, 'tandu', 'calls')).not.toContain('analyzed');
  });
});

describe('duplicate keys', () => {
  it('finds the variant valid for the rows-by, and the first without one', () => {
    const cases: [ReportType, string, string | undefined, string, string][] = [
      ['surveys', 'nps', 'queue', 'nps', 'NPS'],
      ['surveys', 'nps', 'question', 'nps', 'NPS'],
      ['surveys', 'nps', 'runs', 'int', 'Resposta'],
      ['surveys', 'nps', undefined, 'nps', 'NPS'],
      ['bots', 'ai_turns', 'sessions', 'int', 'Atendente virtual'],
      ['bots', 'ai_turns', 'bot', 'int', 'Atendente virtual'],
    ];
    for (const [type, key, rowsBy, kind, cat] of cases) {
      const f = findField(DEFAULT_CATALOG, type, key, rowsBy);
      expect(f?.kind, `${type} ${key} ${rowsBy}`).toBe(kind);
      expect(f?.cat).toBe(cat);
    }
    const detail = findField(DEFAULT_CATALOG, 'bots', 'ai_turns', 'sessions');
    const summary = findField(DEFAULT_CATALOG, 'bots', 'ai_turns', 'bot');
    expect(detail).not.toBe(summary);
    expect(detail?.detail).toBe(true);
    expect(summary?.detail).toBeUndefined();
    expect(summary?.short).toBe(detail?.short);
    expect(findField(DEFAULT_CATALOG, 'surveys', 'nps', 'runs')?.short).toBe('Nota NPS (0 a 10)');
  });

  it('offers the per-answer nps only by runs and the net score only by run and question kinds', () => {
    const nps = (rowsBy: string) =>
      fieldsForRows(DEFAULT_CATALOG, 'surveys', rowsBy)
        .filter((f) => f.key === 'nps')
        .map((f) => f.kind);
    expect(nps('queue')).toEqual(['nps']);
    expect(nps('agent_question')).toEqual(['nps']);
    expect(nps('runs')).toEqual(['int']);
    expect(nps('answers')).toEqual([]);
  });
});

describe('group headings', () => {
  it.each([
    [
      'queue',
      [
        'Pesquisas',
        'Taxas',
        'Resgate',
        'Pesquisas não feitas, por motivo',
        'NPS',
        'Respostas NPS por nota',
        'Satisfação (1 a 5)',
        'Sim ou Não',
        'Perguntas',
        'Aviso de nota baixa',
      ],
    ],
    [
      'question',
      [
        'NPS',
        'Respostas NPS por nota',
        'Satisfação (1 a 5)',
        'Sim ou Não',
        'Perguntas',
        'Aviso de nota baixa',
        'Pergunta',
      ],
    ],
    ['score', ['Pergunta', 'Resposta']],
    [
      'answers',
      [
        'Pergunta',
        'Resposta',
        'Atendimento',
        'Pergunta',
        'Resposta',
        'Pergunta',
        'Resposta',
        'Aviso de nota baixa',
      ],
    ],
    ['runs', ['Perguntas', 'Aviso de nota baixa', 'Atendimento', 'Pós-atendimento', 'Pesquisa', 'Resposta']],
  ])('surveys by %s', (rowsBy, expected) => {
    expect(headings('surveys', rowsBy)).toEqual(expected);
  });

  it('repeats "Escala" in adherence by agent and day', () => {
    expect(headings('adherence', 'agent_day').filter((h) => h === 'Escala')).toHaveLength(2);
    expect(headings('adherence', 'agent').filter((h) => h === 'Escala')).toHaveLength(1);
  });

  it('builds the generated survey fields in place', () => {
    const f = (k: string) => findField(DEFAULT_CATALOG, 'surveys', k);
    expect([f('not_offered_transferred')?.short, f('not_offered_transferred')?.label]).toEqual([
      'Transferida',
      'Não feitas: Transferida',
    ]);
    expect([f('nps_score_10')?.short, f('nps_score_10')?.label]).toEqual([
      'Nota 10',
      'Respostas NPS com nota 10',
    ]);
    const keys = DEFAULT_CATALOG.fields.surveys.map((x) => x.key);
    expect(keys[keys.indexOf('rescued_rate') + 1]).toBe('not_offered_caller_hung_up');
    expect(keys[keys.indexOf('detractors_pct') + 1]).toBe('nps_score_0');
  });
});

describe('bands and service level', () => {
  const texts = (c: ReportCatalog, prefix: string) =>
    c.fields.queues.filter((f) => f.key.startsWith(prefix)).map((f) => f.short);

  it.each([
    [
      [15, 30, 60, 120],
      ['até 15s', '15s a 30s', '30s a 1min', '1min a 2min', 'mais de 2min'],
    ],
    [
      [20, 40, 90, 180],
      ['até 20s', '20s a 40s', '40s a 1min30s', '1min30s a 3min', 'mais de 3min'],
    ],
    [
      [10, 20, 30],
      ['até 15s', '15s a 30s', '30s a 1min', '1min a 2min', 'mais de 2min'],
    ],
    [
      [1, 2, 3, 4, 5],
      ['até 15s', '15s a 30s', '30s a 1min', '1min a 2min', 'mais de 2min'],
    ],
  ])('limits %j', (bands, labels) => {
    const c = buildReportCatalog({ sla: null, bands });
    expect(texts(c, 'band_answered_')).toEqual(labels);
    expect(texts(c, 'band_abandoned_')).toEqual(labels);
  });

  it('writes the band labels and descriptions from the limits', () => {
    const c = buildReportCatalog({ sla: null, bands: [20, 40, 90, 180] });
    const third = findField(c, 'queues', 'band_abandoned_3');
    expect(third?.desc).toBe('Abandonadas depois de esperar mais de 40s até 1min30s na fila.');
    expect(third?.cat).toBe('Abandonadas por tempo de espera');
    expect(findField(c, 'queues', 'band_answered_1')).toMatchObject({
      label: 'Atendidas até 20s',
      byAgent: true,
      desc: 'Atendidas depois de esperar até 20s na fila.',
    });
    expect(findField(c, 'queues', 'band_abandoned_1')?.byAgent).toBeUndefined();
  });

  it.each([
    [
      null,
      'Atendidas dentro do prazo',
      'Chamadas atendidas depois de esperar no máximo o prazo de atendimento da empresa.',
      'O nível de serviço da empresa.',
      ['in_sla', 'answered'],
    ],
    [
      { formula: 'standard', answer_target_sec: 20, abandon_target_sec: 5 },
      'Atendidas em até 20s',
      'Chamadas atendidas depois de esperar no máximo 20 s.',
      'O nível de serviço da empresa: atendidas em até 20 s ÷ total de atendidas.',
      ['in_sla', 'answered'],
    ],
    [
      { formula: 'exclude_short_abandons', answer_target_sec: 20, abandon_target_sec: 5 },
      'Atendidas em até 20s',
      'Chamadas atendidas depois de esperar no máximo 20 s.',
      'O nível de serviço da empresa: atendidas em até 20 s ÷ (recebidas − abandonos em até 5 s).',
      ['in_sla', 'received'],
    ],
  ])('sla %j', (sla, inSla, inSlaDesc, slDesc, deps) => {
    const c = buildReportCatalog({ sla, bands: [15, 30, 60, 120] });
    expect(findField(c, 'queues', 'in_sla')).toMatchObject({ short: inSla, label: inSla, desc: inSlaDesc });
    expect(findField(c, 'queues', 'sl')?.desc).toBe(slDesc);
    expect(c.formulas.queues.sl.deps).toEqual(deps);
  });

  it('changes only the service-level and band texts between catalogues', () => {
    const other = buildReportCatalog({
      sla: { formula: 'exclude_short_abandons', answer_target_sec: 30, abandon_target_sec: 5 },
      bands: [20, 40, 90, 180],
    });
    for (const t of REPORT_TYPE_ORDER) {
      if (t === 'queues') continue;
      expect(other.fields[t]).toEqual(DEFAULT_CATALOG.fields[t]);
      expect(Object.keys(other.formulas[t])).toEqual(Object.keys(DEFAULT_CATALOG.formulas[t]));
    }
    const changed = other.fields.queues
      .filter((f, i) => JSON.stringify(f) !== JSON.stringify(DEFAULT_CATALOG.fields.queues[i]))
      .map((f) => f.key);
    expect(changed).toEqual([
      'in_sla',
      'sl',
      ...[1, 2, 3, 4, 5].map((i) => `band_answered_${i}`),
      ...[1, 2, 3, 4, 5].map((i) => `band_abandoned_${i}`),
    ]);
  });
});

describe('worked examples', () => {
  const exclude = buildReportCatalog({
    sla: { formula: 'exclude_short_abandons', answer_target_sec: 20, abandon_target_sec: 5 },
    bands: [],
  });
  const queueRow = { received: 132, answered: 120, abandoned: 8, timeout: 0, exit_key: 1, exit_empty: 0 };

  it.each([
    [
      'queues',
      'received',
      queueRow,
      '120 atendidas + 8 abandonadas + 0 por tempo esgotado + 1 por tecla + 0 sem agentes + 3 ainda esperando = 132',
    ],
    [
      'queues',
      'received',
      { ...queueRow, received: 129 },
      '120 atendidas + 8 abandonadas + 0 por tempo esgotado + 1 por tecla + 0 sem agentes = 129',
    ],
    ['queues', 'sl', { in_sla: 80, sl_base: 95, sl: 84.2 }, '80 ÷ 95 atendidas = 84%'],
    ['queues', 'answered_pct', { answered: 1234, received: 1357, answered_pct: 90.9 }, '1.234 ÷ 1.357 = 91%'],
    [
      'queues',
      'tma',
      { talk_total: 3600, talk_ended: 10, answered: 10, tma: 360 },
      '01:00:00 ÷ 10 atendidas = 00:06:00',
    ],
    [
      'queues',
      'tma',
      { talk_total: 3600, talk_ended: 10, answered: 12, tma: 360 },
      '01:00:00 ÷ 10 atendidas já encerradas = 00:06:00',
    ],
    [
      'queues',
      'tme',
      { wait_answered_sum: 600, answered: 20, tme: 30 },
      '00:10:00 de espera somada ÷ 20 atendidas = 00:00:30',
    ],
    [
      'agents',
      'idle',
      { logged: 28800, pause_sec: 3600, talk_total: 14400, direct_talk: 1800, ring_total: 600, idle: 8400 },
      '08:00:00 − 01:00:00 − 04:00:00 − 00:30:00 − 00:10:00 = 02:20:00',
    ],
    [
      'agents',
      'occupancy',
      { talk_total: 14400, logged: 28800, pause_sec: 3600, occupancy: 57.1 },
      '04:00:00 ÷ (08:00:00 − 01:00:00) = 57%',
    ],
    ['pauses', 'avg', { total: 3600, count: 4, avg: 900 }, '01:00:00 ÷ 4 = 00:15:00'],
    ['pauses', 'avg', { total: 3600, count: 4, avg: 901 }, '01:00:00 ÷ 4 = 00:15:01'],
    ['pauses', 'pct', { total: 3600, logged_sec: 28800, pct: 12.5 }, '01:00:00 ÷ 08:00:00 logado = 13%'],
    [
      'adherence',
      'net_worked',
      { logged: 28800, pause_actual: 3600, net_worked: 25200 },
      '08:00:00 − 01:00:00 = 07:00:00',
    ],
    [
      'adherence',
      'adherence_pct',
      { adherent: 27000, scheduled: 28800, adherence_pct: 93.75 },
      '07:30:00 ÷ 08:00:00 previstos = 94%',
    ],
    [
      'tandu',
      'satisfied_pct',
      { satisfied: 30, neutral: 10, dissatisfied: 10, satisfied_pct: 60 },
      '30 ÷ 50 com humor = 60%',
    ],
    [
      'tandu',
      'dissatisfied_pct',
      { satisfied: 30, neutral: 10, dissatisfied: 10, dissatisfied_pct: 20 },
      '10 ÷ 50 com humor = 20%',
    ],
    [
      'tandu',
      'checklist_ok_pct',
      { checklist_items: 200, checklist_failed: 14, checklist_ok_pct: 93 },
      '(200 − 14) ÷ 200 itens = 93%',
    ],
    ['chats', 'answer_rate', { answered: 30, unanswered: 10, answer_rate: 75 }, '30 ÷ 40 com desfecho = 75%'],
    [
      'chats',
      'answer_rate',
      { answered: 1234, unanswered: 66, answer_rate: 94.9 },
      '1.234 ÷ 1.300 com desfecho = 95%',
    ],
    ['chats', 'sl', { in_sla: 27, answered: 30, sl: 90 }, '27 ÷ 30 atendidos = 90%'],
    [
      'chats',
      'msgs_per_chat',
      { msgs_customer: 420, msgs_agent: 380, received: 100, msgs_per_chat: 8 },
      '(420 + 380) ÷ 100 recebidos = 8',
    ],
    [
      'bots',
      'resolved_rate',
      { resolved: 12, received: 20, in_bot: 4, resolved_rate: 75 },
      '12 ÷ 16 que saíram do bot = 75%',
    ],
    [
      'bots',
      'ai_turns_avg',
      { ai_turns: 90, ai_sessions: 30, ai_turns_avg: 3 },
      '90 ÷ 30 conversas com a IA = 3',
    ],
    [
      'surveys',
      'offer_rate',
      { offered: 80, attendances: 110, in_progress: 10, offer_rate: 80 },
      '80 ÷ 100 atendimentos com o pós-atendimento já terminado = 80%',
    ],
    [
      'surveys',
      'response_rate',
      { completed: 40, partial: 10, offered: 80, response_rate: 62.5 },
      '(40 + 10) ÷ 80 pesquisas feitas = 63%',
    ],
    [
      'surveys',
      'nps',
      { promoters: 50, detractors: 20, nps_answers: 100, nps: 30 },
      '(50 promotores − 20 detratores) ÷ 100 respostas NPS × 100 = +30',
    ],
    [
      'surveys',
      'nps',
      { promoters: 20, detractors: 32, nps_answers: 100, nps: -12.4 },
      '(20 promotores − 32 detratores) ÷ 100 respostas NPS × 100 = −12',
    ],
    [
      'surveys',
      'nps',
      { promoters: 20, detractors: 20, nps_answers: 100, nps: 0 },
      '(20 promotores − 20 detratores) ÷ 100 respostas NPS × 100 = 0',
    ],
    ['surveys', 'yes_pct', { yes: 3, yes_no_answers: 4, yes_pct: 75 }, '3 ÷ 4 respostas de Sim ou Não = 75%'],
  ] as [ReportType, string, ResultRow, string][])('%s %s of %j', (type, key, row, text) => {
    expect(formulaExampleOfRow(DEFAULT_CATALOG, type, key, row, [])).toBe(`Exemplo: ${text}`);
  });

  it('uses the short-abandon divisor under that formula', () => {
    expect(formulaExampleOfRow(exclude, 'queues', 'sl', { in_sla: 80, sl_base: 95, sl: 84.2 }, [])).toBe(
      'Exemplo: 80 ÷ 95 recebidas sem abandono rápido = 84%',
    );
  });

  it.each([
    ['queues', 'tma', { talk_total: 3600, answered: 10, tma: 360 }, 'no talk_ended'],
    ['queues', 'tme', { answered: 20, tme: 30 }, 'no wait_answered_sum'],
    ['queues', 'sl', { in_sla: 80, sl: 84 }, 'no sl_base'],
    ['queues', 'peak_waiting', { peak_waiting: 4 }, 'a field without a formula'],
    [
      'agents',
      'idle',
      { logged: 28800, pause_sec: 3600, talk_total: 14400, direct_talk: 1800, ring_total: 600, idle: 8401 },
      'a difference off by one second',
    ],
    ['pauses', 'avg', { total: 3600, count: 4, avg: 902 }, 'an average two seconds off'],
    ['pauses', 'avg', { total: 3600, count: 0, avg: 900 }, 'a count of 0'],
    ['pauses', 'pct', { total: 3600, pct: 12 }, 'no logged_sec'],
    ['adherence', 'adherence_pct', { adherent: 0, scheduled: 0, adherence_pct: 50 }, 'nothing scheduled'],
    ['adherence', 'net_worked', { logged: 28800, pause_actual: 3600 }, 'no net_worked'],
    [
      'adherence',
      'net_worked',
      { logged: 28800, pause_actual: 3600, net_worked: 25000 },
      'a false difference',
    ],
    ['tandu', 'satisfied_pct', { satisfied: 30, dissatisfied: 10, satisfied_pct: 60 }, 'no neutral'],
    ['chats', 'answer_rate', { answered: 30, answer_rate: 75 }, 'no unanswered'],
    [
      'chats',
      'msgs_per_chat',
      { msgs_customer: 4, msgs_agent: 4, received: 0, msgs_per_chat: 8 },
      'received 0',
    ],
    ['surveys', 'nps', { promoters: 0, detractors: 0, nps_answers: 0, nps: 0 }, 'no answers'],
    ['surveys', 'nps', { promoters: '50', detractors: 20, nps_answers: 100, nps: 30 }, 'a text member'],
    ['calls', 'wait', { wait: 30 }, 'a call list'],
  ] as [ReportType, string, ResultRow, string][])('%s %s gives none with %s', (type, key, row) => {
    expect(formulaExampleOfRow(DEFAULT_CATALOG, type, key, row, [])).toBe('');
  });

  it('takes the first usable row among the first 200, headed by its key texts', () => {
    const bad = { talk_total: 3600, answered: 10, tma: 360 };
    const good = { queue: 'Vendas', agent: 'Ana', talk_total: 600, talk_ended: 2, answered: 2, tma: 300 };
    const keys = rowKeyColumns('queues', 'queue_agent');
    expect(formulaExample(DEFAULT_CATALOG, 'queues', 'tma', [bad, good], keys)).toBe(
      'Exemplo (Vendas · Ana): 00:10:00 ÷ 2 atendidas = 00:05:00',
    );
    const rows = [...Array.from({ length: 200 }, () => bad), good];
    expect(formulaExample(DEFAULT_CATALOG, 'queues', 'tma', rows, keys)).toBe('');
    expect(formulaExample(DEFAULT_CATALOG, 'queues', 'tma', rows.slice(1), keys)).not.toBe('');
  });

  it('never throws on odd rows', () => {
    const odd: ResultRow[] = [{}, { received: null }, { received: 'x', answered: {} }, { nps: Infinity }];
    for (const t of REPORT_TYPE_ORDER) {
      for (const key of Object.keys(DEFAULT_CATALOG.formulas[t])) {
        expect(formulaExample(DEFAULT_CATALOG, t, key, odd, [])).toBe('');
      }
    }
  });
});
