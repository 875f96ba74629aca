import { describe, expect, it } from 'vitest';
import { inTimeZone } from '../../test/timeZone';
import { DEFAULT_CATALOG } from '../model/catalog';
import { makePreset, type ReportDefinition } from '../model/definition';
import type { ResultRow } from '../model/types';
import type { ReportResult } from '../run/run';
import { buildChartModel } from '../view/chartModel';
import { renderChartSvg } from './chartImage';
import {
  buildCsvLines,
  buildExportDocument,
  buildExportTable,
  buildReportFacts,
  csvFileText,
  exportFileName,
  factText,
  slugifyReportName,
  weekdaysText,
} from './exportPieces';
import { buildHtmlReport, escapeHtml } from './htmlReport';

inTimeZone('America/Sao_Paulo');

function result(
  report: Partial<ReportDefinition>,
  rows: ResultRow[],
  totals: ResultRow | null = null,
): ReportResult {
  return {
    report: makePreset(report),
    data: { rows, days: ['2025-03-04', '2025-03-05'], totals },
    range: { start: '2025-03-04', end: '2025-03-05', label: 'Ontem · 04/03/2025' },
    ranAt: new Date(2025, 2, 5, 14, 7, 9),
  };
}

describe('file names', () => {
  it.each([
    ['Relatório de Filas — Março/2025', 'relatorio-de-filas-marco-2025'],
    ['', 'relatorio'],
    ['***', 'relatorio'],
    ['  Ação  ', 'acao'],
  ])('%s', (name, stem) => {
    expect(slugifyReportName(name)).toBe(stem);
  });
  it('adds the local date of the run', () => {
    expect(exportFileName('Relatório de Filas — Março/2025', new Date(2025, 2, 5, 23, 59), 'csv')).toBe(
      'relatorio-de-filas-marco-2025_2025-03-05.csv',
    );
  });
});

describe('CSV', () => {
  const surveys = result(
    { type: 'surveys', rowsBy: 'queue', fields: ['nps', 'nps_answers'] },
    [
      { queue: 'Vendas "Sul"', nps: -12, nps_answers: 1234 },
      { queue: '=SOMA(A1)', nps: 30, nps_answers: null },
    ],
    { nps: -5, nps_answers: 1234 },
  );

  it('quotes every cell, doubles quotes, writes NPS with a hyphen and keeps empty cells empty', () => {
    expect(buildCsvLines(DEFAULT_CATALOG, surveys, null)).toEqual([
      '"Fila";"NPS (% promotores − % detratores)";"Respostas às perguntas NPS"',
      '"Vendas ""Sul""";"-12";"1.234"',
      '"\'=SOMA(A1)";"+30";""',
      '"Total";"-5";"1.234"',
    ]);
    const text = csvFileText(['"a"', '"b"']);
    expect([...new TextEncoder().encode(text).slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(text.endsWith('"b"')).toBe(true);
    expect(text).toContain('\r\n');
  });

  it('neutralises formula starts in text cells only', () => {
    const calls = result({ type: 'calls', rowsBy: '', fields: ['caller', 'agent', 'wait'] }, [
      { caller: '+55 11 91234-5678', agent: '@admin', wait: 30 },
      { caller: '-1', agent: '\tx', wait: 0 },
      { caller: 'Cliente', agent: 'Ana', wait: 5 },
    ]);
    expect(buildCsvLines(DEFAULT_CATALOG, calls, null).slice(1)).toEqual([
      '"\'+55 11 91234-5678";"\'@admin";"00:00:30"',
      '"\'-1";"\'\tx";"00:00:00"',
      '"Cliente";"Ana";"00:00:05"',
    ]);
  });
});

describe('facts', () => {
  const facts = (report: Partial<ReportDefinition>) =>
    buildReportFacts(
      makePreset(report),
      'Ontem · 04/03/2025',
      { '300': 'Suporte' },
      { '2001': 'Ana Souza' },
      { queue: 'Fila', received: 'Recebidas' },
      null,
      { '7': 'WhatsApp Suporte' },
      {},
      null,
    ).map(factText);

  it.each([
    [{ type: 'surveys', rowsBy: 'queue' }, 'filters', 'Todas as filas · Todos os agentes'],
    [{ type: 'tandu', rowsBy: 'subject' }, 'filters', 'Todas as chamadas analisadas'],
    [
      { type: 'queues', queues: ['300', '999'], hours: { from: 8, to: 18 }, weekdays: [5, 1, 2, 3, 4] },
      'when',
      'Das 08:00 às 18:00 · seg a sex',
    ],
    [{ type: 'calls', rowsBy: '' }, 'type', 'Chamadas'],
  ] as [Partial<ReportDefinition>, string, string][])('%j', (report, _key, text) => {
    expect(facts(report)).toContain(text);
  });

  it('writes the other facts', () => {
    expect(facts({ type: 'queues', queues: ['300', '999'], sort: [{ key: 'received', dir: -1 }] })).toEqual([
      'Filas · por fila',
      'Ontem · 04/03/2025',
      'Dia todo',
      'Suporte, 999',
      'Ordenado por Recebidas',
    ]);
    expect([weekdaysText([0, 6]), weekdaysText([1, 2, 3, 4, 5, 6]), weekdaysText([])]).toEqual([
      'sáb, dom',
      'seg a sáb',
      '',
    ]);
  });
});

describe('export table and HTML', () => {
  const queues = result(
    { fields: ['received', 'answered', 'tme'], chart: { kind: 'columns', metrics: ['received'] } },
    [
      { queue: 'Vendas <A&B>', received: 10, answered: 8, tme: 30 },
      { queue: '', received: 0, answered: 0, tme: null },
    ],
    { received: 10, answered: 8, tme: 30 },
  );

  it('bands grouped columns under short labels and fills gaps with dashes', () => {
    const t = buildExportTable(DEFAULT_CATALOG, queues, null);
    expect(t.bands).toEqual([
      { label: '', span: 1 },
      { label: 'Chamadas', span: 2 },
      { label: 'Tempo de espera na fila', span: 1 },
    ]);
    expect(t.columns.map((c) => [c.label, c.right, c.groupStart])).toEqual([
      ['Fila', false, false],
      ['Recebidas', true, true],
      ['Atendidas', true, false],
      ['Média até atender (TME)', true, true],
    ]);
    expect(t.rows[1]).toEqual(['—', '0', '0', '—']);
    expect(t.total).toEqual(['Total', '10', '8', '00:00:30']);
  });

  it('writes the 22 lines with escaping, the chart and the note', () => {
    const chart = renderChartSvg(buildChartModel(DEFAULT_CATALOG, queues));
    expect(chart?.svg.startsWith('<svg xmlns="http://www.w3.org/2000/svg" ')).toBe(true);
    expect(chart?.svg).toMatch(/^<svg [^>]*><style>svg\{font-family/);
    // A queue named "Vendas <A&B>" stands in the chart: the picture must still be well-formed XML.
    const parsed = new DOMParser().parseFromString(chart?.svg ?? '', 'image/svg+xml');
    expect(parsed.getElementsByTagName('parsererror')).toHaveLength(0);
    expect(parsed.documentElement.textContent).toContain('Vendas <A&B>');
    const doc = buildExportDocument(
      'Filas "A" & B',
      [{ key: 'type', strong: 'Filas', text: '· por fila' }],
      DEFAULT_CATALOG,
      { ...queues, ranAt: new Date(2025, 2, 5, 14, 7, 9), data: { ...queues.data, truncated: true } },
      null,
    );
    const html = buildHtmlReport(doc, chart);
    const lines = html.split('\n');
    // 22 lines; the style's 22 rules stand on lines of their own, the two body rows on two lines, and the
    // file ends with a line end.
    expect(lines.length).toBe(22 + 23 + 1 + 1);
    expect(html).toContain('<title>Filas &quot;A&quot; &amp; B</title>');
    expect(html).toContain('<td>Vendas &lt;A&amp;B&gt;</td>');
    expect(html).toContain(
      '<p class="gen">Gerado pelo Quilmo em 05/03/2025 às 14:07:09 · mostrando só as primeiras 2 linhas</p>',
    );
    expect(html).toContain('<th class="band" colspan="1"></th><th class="band gs" colspan="2">Chamadas</th>');
    expect(html).toContain('<td class="r gs">10</td>');
    expect(html.endsWith('</html>\n')).toBe(true);
    expect(escapeHtml(`it's`)).toBe(`it's`);
    expect(buildHtmlReport(doc, null).split('\n')[12 + 23]).toBe('');
  });
});
