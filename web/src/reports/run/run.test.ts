import { afterAll, describe, expect, it } from 'vitest';
import { HttpError } from '../../session/apiClient';
import { makePreset, type ReportPeriod } from '../model/definition';
import { buildRunQuery, resolvePeriod, RUN_FAILED_TEXT, runErrorText, saveErrorText } from './run';

function periodCases(zone: string) {
  describe(`resolvePeriod in ${zone}`, () => {
    const saved = process.env.TZ;
    const at = (y: number, m: number, d: number, h = 10) => {
      process.env.TZ = zone;
      return new Date(y, m - 1, d, h, 0, 0);
    };
    const range = (period: ReportPeriod, now: Date) => {
      const r = resolvePeriod(period, now);
      return [r.start, r.end, r.label];
    };
    afterAll(() => {
      if (saved === undefined) delete process.env.TZ;
      else process.env.TZ = saved;
    });

    it.each([
      [
        { kind: 'last_week' },
        [2025, 5, 12],
        ['2025-05-05', '2025-05-11', 'Semana passada · 05/05/2025 a 11/05/2025'],
      ],
      [
        { kind: 'last_week' },
        [2025, 5, 11],
        ['2025-04-28', '2025-05-04', 'Semana passada · 28/04/2025 a 04/05/2025'],
      ],
      [
        { kind: 'last_month' },
        [2025, 1, 15],
        ['2024-12-01', '2024-12-31', 'Mês passado · 01/12/2024 a 31/12/2024'],
      ],
      [
        { kind: 'last_month' },
        [2024, 3, 10],
        ['2024-02-01', '2024-02-29', 'Mês passado · 01/02/2024 a 29/02/2024'],
      ],
      [{ kind: 'this_month' }, [2025, 6, 1], ['2025-06-01', '2025-06-01', 'Este mês · 01/06/2025']],
      [{ kind: 'today' }, [2025, 5, 7], ['2025-05-07', '2025-05-07', 'Hoje · 07/05/2025']],
      [{ kind: 'yesterday' }, [2025, 3, 1], ['2025-02-28', '2025-02-28', 'Ontem · 28/02/2025']],
      [
        { kind: 'last7' },
        [2025, 5, 7],
        ['2025-05-01', '2025-05-07', 'Últimos 7 dias · 01/05/2025 a 07/05/2025'],
      ],
      [
        { kind: 'last30' },
        [2025, 5, 7],
        ['2025-04-08', '2025-05-07', 'Últimos 30 dias · 08/04/2025 a 07/05/2025'],
      ],
      [
        { kind: 'custom', from: '2025-05-01', to: '2025-05-07' },
        [2025, 9, 9],
        ['2025-05-01', '2025-05-07', '01/05/2025 a 07/05/2025'],
      ],
      [
        { kind: 'custom', from: '2025-05-07', to: '2025-05-01' },
        [2025, 9, 9],
        ['2025-05-07', '2025-05-07', '07/05/2025'],
      ],
      [{ kind: 'custom' }, [2025, 5, 7], ['2025-05-01', '2025-05-07', '01/05/2025 a 07/05/2025']],
      // Stored dates that are no real dates count as missing rather than sending NaN.
      [
        { kind: 'custom', from: '2025-13-40', to: 'amanhã' },
        [2025, 5, 7],
        ['2025-05-01', '2025-05-07', '01/05/2025 a 07/05/2025'],
      ],
      [
        { kind: 'custom', from: '2025-02-30', to: '2025-05-03' },
        [2025, 5, 7],
        ['2025-05-01', '2025-05-03', '01/05/2025 a 03/05/2025'],
      ],
    ] as [ReportPeriod, [number, number, number], string[]][])('%j on %j', (period, [y, m, d], expected) => {
      expect(range(period, at(y, m, d))).toEqual(expected);
      expect(range(period, at(y, m, d, 0))).toEqual(expected);
      expect(range(period, at(y, m, d, 23))).toEqual(expected);
    });

    it('counts calendar days across a change of clock', () => {
      // 2018-11-04 (São Paulo) and 2025-03-30 (Berlin) lost an hour; 2025-10-26 (Berlin) gained one.
      for (const [y, m, d] of [
        [2018, 11, 6],
        [2025, 3, 31],
        [2025, 10, 27],
      ]) {
        const now = at(y, m, d, 0);
        const r = resolvePeriod({ kind: 'last7' }, now);
        const end = new Date(y, m - 1, d);
        const start = new Date(y, m - 1, d - 6);
        const iso = (x: Date) =>
          `${x.getFullYear()}-${String(x.getMonth() + 1).padStart(2, '0')}-${String(x.getDate()).padStart(2, '0')}`;
        expect([r.start, r.end]).toEqual([iso(start), iso(end)]);
        expect(resolvePeriod({ kind: 'yesterday' }, now).start).toBe(iso(new Date(y, m - 1, d - 1)));
      }
    });
  });
}

periodCases('America/Sao_Paulo');
periodCases('Europe/Berlin');

describe('buildRunQuery', () => {
  const range = { start: '2025-05-01', end: '2025-05-07', label: '' };
  const lists = {
    queues: ['900'],
    agents: ['3001'],
    results: ['answered'],
    reasons: ['Almoço'],
    ringGroups: ['600'],
    extensions: ['1101'],
    directions: ['inbound'],
    chatQueues: [1],
    channels: ['whatsapp'],
    bots: [11],
    questions: ['q_nps'],
    surveys: [21],
  };
  it.each([
    ['queues', 'queue', ['queues']],
    ['agents', 'agent', ['queues', 'agents']],
    ['calls', '', ['queues', 'agents', 'results']],
    ['pauses', 'reason', ['queues', 'agents', 'reasons']],
    ['tandu', 'subject', ['queues', 'agents', 'ring_groups', 'extensions', 'directions']],
    ['chats', 'queue', ['agents', 'chat_queues', 'channels']],
    ['bots', 'bot', ['channels', 'bots']],
    ['surveys', 'queue', ['queues', 'agents', 'chat_queues', 'channels', 'questions', 'surveys']],
    ['adherence', 'agent', ['queues', 'agents']],
  ] as const)('%s sends its lists', (type, rowsBy, keys) => {
    const r = makePreset({ type, rowsBy, ...lists });
    const q = buildRunQuery(r, range);
    expect(Object.keys(q)).toEqual(['type', 'rows_by', 'start', 'end', ...keys]);
    expect(q.rows_by).toBe(rowsBy);
  });

  it('sends hours and weekdays only when set, as copies', () => {
    const r = makePreset({ hours: { from: 8, to: 18 }, weekdays: [1, 2] });
    const q = buildRunQuery(r, range);
    expect(q).toMatchObject({ hours: { from: 8, to: 18 }, weekdays: [1, 2] });
    expect(q.weekdays).not.toBe(r.weekdays);
    expect(Object.keys(buildRunQuery(makePreset({}), range))).toEqual(['type', 'rows_by', 'start', 'end']);
  });
});

describe('error texts', () => {
  const http = (status: number, code?: string, message?: string) =>
    new HttpError({
      message: 'x',
      status,
      body: code || message ? { success: false, error: { code, message } } : null,
      requestSent: true,
      method: 'POST',
      url: '/x',
    });
  const view = (message: string) => http(403, 'SUPERVISOR_VIEW_DISABLED', message);
  const page = (status: number) =>
    new HttpError({
      message: 'x',
      status,
      body: '<!DOCTYPE html><html>Bad Request</html>',
      requestSent: true,
      method: 'POST',
      url: '/x',
    });

  it.each([
    [
      new HttpError({ message: 'x', status: 0, requestSent: true, method: 'GET', url: '/' }),
      'Sem conexão com o servidor. Tente de novo.',
    ],
    [new Error('boom'), 'Sem conexão com o servidor. Tente de novo.'],
    [http(404), 'Os Relatórios Históricos precisam da atualização do servidor (API 2.36).'],
    [
      view('Relatórios de Pesquisa e chat desligados'),
      'Pesquisa de satisfação não liberada para o seu usuário',
    ],
    [view('BOTS off'), 'Bots não liberados para o seu usuário'],
    [view('no chat queues'), 'Filas de chat não liberadas para o seu usuário'],
    [view('chats disabled'), 'Relatórios Históricos não liberados para o seu usuário'],
    [view('Tandu view disabled'), 'Tandu não liberado para o seu usuário'],
    [view('tandu view disabled'), 'Relatórios Históricos não liberados para o seu usuário'],
    [view('pesquisas'), 'Relatórios Históricos não liberados para o seu usuário'],
    [
      http(403, 'SUPERVISOR_OUT_OF_SCOPE', 'Fora do seu escopo: fila 909'),
      'Fora do seu escopo: fila 909. Edite o relatório e escolha filas e agentes que você pode ver.',
    ],
    [
      http(403, 'SUPERVISOR_OUT_OF_SCOPE'),
      '. Edite o relatório e escolha filas e agentes que você pode ver.',
    ],
    [http(403, 'FORBIDDEN', 'no'), 'Sem acesso a estes dados'],
    [http(400, 'VALIDATION_ERROR', 'Período inválido'), 'Período inválido'],
    // Not the server's words: the place's own text.
    [http(400, 'NOT_FOUND', 'Cannot POST /api/v1/supervisor/reports/run'), RUN_FAILED_TEXT],
    [page(400), RUN_FAILED_TEXT],
    [http(400), 'Não foi possível executar o relatório. Tente de novo.'],
    [http(500, 'X', 'down'), 'Não foi possível executar o relatório. Tente de novo.'],
  ])('run %#', (error, text) => {
    expect(runErrorText(error)).toBe(text);
  });

  it.each([
    [
      new HttpError({ message: 'x', status: 0, requestSent: false, method: 'GET', url: '/' }),
      'Sem conexão com o servidor. Tente de novo.',
    ],
    [http(409, 'CONFLICT', 'dup'), 'Já existe um relatório com esse nome.'],
    [http(404), 'Este relatório não existe mais (foi excluído em outro computador).'],
    [http(400, 'VALIDATION_ERROR', 'Informe o nome do relatório'), 'Informe o nome do relatório'],
    [page(400), 'Não foi possível salvar o relatório. Tente de novo.'],
    [http(500), 'Não foi possível salvar o relatório. Tente de novo.'],
  ])('save %#', (error, text) => {
    expect(saveErrorText(error)).toBe(text);
  });
});
