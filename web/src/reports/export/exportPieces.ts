// What the CSV, HTML and PDF files are made of: file names, CSV lines, the facts line, the table as texts.
// Every file takes the screen's row order and cell texts.
import {
  WEEKDAY_ABBR,
  WEEK_ORDER,
  formatCount,
  formatDateBr,
  isoDateOf,
  pad2,
} from '../../supervisor/data/formatters';
import { CHANNEL_LABELS, labelOf } from '../../supervisor/data/labels';
import type { ReportCatalog } from '../model/catalog';
import type { ReportDefinition, SortCriterion } from '../model/definition';
import { CALL_DIRECTION_OPTIONS, CALL_RESULT_BADGES } from '../model/labels';
import { REPORT_TYPES, describeRows, isDetailRows, rowKeyText } from '../model/types';
import { cellText, groupBands, sortedRows, totalsCellText } from '../run/cells';
import { resultFields, resultKeyColumns, type ReportResult } from '../run/run';

export function slugifyReportName(name: string | null | undefined): string {
  const slug = (name || 'relatorio')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
  return slug || 'relatorio';
}

export function exportFileName(name: string, ranAt: Date, ext: 'csv' | 'html' | 'pdf'): string {
  return `${slugifyReportName(name)}_${isoDateOf(ranAt)}.${ext}`;
}

const FORMULA_START = /^[=+\-@\t\r]/;

/**
 * Text cells and row keys come from outside (customer names, comments, tags, numbers): one that a
 * spreadsheet would run as a formula gets a leading apostrophe. Numeric cells stay as the table shows them.
 */
function guardText(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

const quote = (text: string) => `"${text.replace(/"/g, '""')}"`;

export function buildCsvLines(
  catalog: ReportCatalog,
  result: ReportResult,
  lead: SortCriterion | null,
): string[] {
  const keys = resultKeyColumns(result);
  const fields = resultFields(catalog, result);
  const textOf = (kind: string, text: string) =>
    kind === 'nps' ? text.replace(/\u2212/g, '-') : kind === 'text' ? guardText(text) : text;
  const lines: string[][] = [[...keys.map(([, label]) => label), ...fields.map((f) => f.label)]];
  for (const row of sortedRows(result, lead)) {
    lines.push([
      ...keys.map(([k]) => guardText(rowKeyText(k, row))),
      ...fields.map((f) => textOf(f.kind, cellText(f, row, result))),
    ]);
  }
  const totals = result.data.totals;
  if (totals) {
    if (isDetailRows(result.report.type, result.report.rowsBy)) {
      lines.push(fields.map((f, i) => textOf(f.kind, totalsCellText(f, i, totals, result))));
    } else {
      lines.push([
        ...keys.map((_, i) => (i === 0 ? 'Total' : '')),
        ...fields.map((f) => (f.kind === 'text' ? '' : textOf(f.kind, cellText(f, totals, result)))),
      ]);
    }
  }
  return lines.map((cells) => cells.map(quote).join(';'));
}

export function csvFileText(lines: string[]): string {
  return `\ufeff${lines.join('\r\n')}`;
}

export interface ReportFact {
  key: 'type' | 'period' | 'when' | 'filters' | 'order';
  strong?: string;
  text: string;
}

export function factText(fact: ReportFact): string {
  return [fact.strong, fact.text].filter((p) => p).join(' ');
}

export function weekdaysText(days: number[]): string {
  if (!days.length) return '';
  const ordered = WEEK_ORDER.filter((d) => days.includes(d));
  const key = ordered.join(',');
  if (key === '1,2,3,4,5') return 'seg a sex';
  if (key === '1,2,3,4,5,6') return 'seg a sáb';
  return ordered.map((d) => WEEKDAY_ABBR[d]).join(', ');
}

export interface NamedOption {
  number: string;
  name: string;
}
export interface TanduOptions {
  queues?: NamedOption[];
  ring_groups?: NamedOption[];
  extensions?: NamedOption[];
  agents?: NamedOption[];
}
export interface SurveyOptions {
  surveys?: { flow_id: number; name: string }[];
  questions?: { question_key: string; question: string }[];
}

type Names = Record<string, string>;
const named = (map: Names, key: string | number) =>
  Object.prototype.hasOwnProperty.call(map, String(key)) ? map[String(key)] : undefined;

export function buildReportFacts(
  report: ReportDefinition,
  periodLabel: string,
  queueNames: Names,
  agentNames: Names,
  columnLabels: Names,
  tandu: TanduOptions | null,
  chatQueueNames: Names,
  botNames: Names,
  surveyOptions: SurveyOptions | null,
): ReportFact[] {
  const facts: ReportFact[] = [
    {
      key: 'type',
      strong: REPORT_TYPES[report.type].label,
      text: report.type === 'calls' ? '' : `· ${describeRows(report.type, report.rowsBy)}`,
    },
    { key: 'period', text: periodLabel },
  ];
  let when = report.hours ? `Das ${pad2(report.hours.from)}:00 às ${pad2(report.hours.to)}:00` : 'Dia todo';
  if (report.weekdays.length) when += ` · ${weekdaysText(report.weekdays)}`;
  facts.push({ key: 'when', text: when });

  const list = (items: string[], all: string) => (items.length ? items.join(', ') : all);
  const queues = report.queues.map((q) => named(queueNames, q) ?? q);
  const agents = report.agents.map((a) => named(agentNames, a) ?? a);
  const chatQueues = report.chatQueues.map((id) => named(chatQueueNames, id) ?? `Fila ${id}`);
  const channels = report.channels.map((c) => labelOf(CHANNEL_LABELS, c) ?? c);
  const parts: string[] = [];
  switch (report.type) {
    case 'surveys':
      parts.push(list([...queues, ...chatQueues], 'Todas as filas'), list(agents, 'Todos os agentes'));
      if (channels.length) parts.push(channels.join(', '));
      if (report.surveys.length) {
        parts.push(
          report.surveys
            .map((id) => surveyOptions?.surveys?.find((s) => s.flow_id === id)?.name ?? `Pesquisa ${id}`)
            .join(', '),
        );
      }
      if (report.questions.length) {
        parts.push(
          report.questions
            .map((k) => surveyOptions?.questions?.find((q) => q.question_key === k)?.question ?? k)
            .join(', '),
        );
      }
      break;
    case 'bots':
      parts.push(
        list(
          report.bots.map((id) => named(botNames, id) ?? `Bot ${id}`),
          'Todos os bots',
        ),
        list(channels, 'Todos os canais'),
      );
      break;
    case 'chats':
      parts.push(
        list(chatQueues, 'Todas as filas de chat'),
        list(agents, 'Todos os agentes'),
        list(channels, 'Todos os canais'),
      );
      break;
    case 'tandu': {
      const nameIn = (items: NamedOption[] | undefined, n: string) =>
        items?.find((o) => o.number === n)?.name ?? n;
      const all = [
        ...report.queues.map((n) => `Fila ${nameIn(tandu?.queues, n)}`),
        ...report.ringGroups.map((n) => `Grupo ${nameIn(tandu?.ring_groups, n)}`),
        ...report.extensions.map((n) => `Ramal ${nameIn(tandu?.extensions, n)}`),
        ...report.agents.map((n) => `Agente ${nameIn(tandu?.agents, n)}`),
      ];
      parts.push(list(all, 'Todas as chamadas analisadas'));
      if (report.directions.length) {
        parts.push(
          report.directions.map((d) => CALL_DIRECTION_OPTIONS.find(([c]) => c === d)?.[1] ?? d).join(', '),
        );
      }
      break;
    }
    default:
      parts.push(list(queues, 'Todas as filas'));
      if (report.type !== 'queues') parts.push(list(agents, 'Todos os agentes'));
      if (report.type === 'calls') {
        parts.push(
          list(
            report.results.map((r) => CALL_RESULT_BADGES[r]?.label ?? r),
            'Todos os resultados',
          ),
        );
      }
      if (report.type === 'pauses') parts.push(list(report.reasons, 'Todos os motivos'));
  }
  facts.push({ key: 'filters', text: parts.join(' · ') });
  const order = report.sort.map((c) => named(columnLabels, c.key)).filter((l): l is string => !!l);
  if (order.length) facts.push({ key: 'order', text: `Ordenado por ${order.join(', ')}` });
  return facts;
}

export interface ExportColumn {
  label: string;
  right: boolean;
  groupStart: boolean;
}

export interface ExportTable {
  bands: { label: string; span: number }[] | null;
  columns: ExportColumn[];
  rows: string[][];
  total: string[] | null;
}

export function buildExportTable(
  catalog: ReportCatalog,
  result: ReportResult,
  lead: SortCriterion | null,
): ExportTable {
  const keys = resultKeyColumns(result);
  const fields = resultFields(catalog, result);
  const detail = isDetailRows(result.report.type, result.report.rowsBy);
  const groups = groupBands(fields);
  const grouped = !detail && groups.length > 1;
  const starts = new Set(groups.map((g) => g.first));
  const columns: ExportColumn[] = [
    ...keys.map(([, label]) => ({ label, right: false, groupStart: false })),
    ...fields.map((f, i) => ({
      label: grouped ? f.short : f.label,
      right: f.kind !== 'text' && f.kind !== 'stamp',
      groupStart: grouped && starts.has(i),
    })),
  ];
  const bands = grouped
    ? [
        ...(keys.length ? [{ label: '', span: keys.length }] : []),
        ...groups.map((g) => ({ label: g.cat, span: g.n })),
      ]
    : null;
  const dash = (t: string) => t || '—';
  const rows = sortedRows(result, lead).map((row) => [
    ...keys.map(([k]) => dash(rowKeyText(k, row))),
    ...fields.map((f) => dash(cellText(f, row, result))),
  ]);
  const totals = result.data.totals;
  let total: string[] | null = null;
  if (totals) {
    total = detail
      ? fields.map((f, i) => totalsCellText(f, i, totals, result))
      : [
          ...keys.map((_, i) => (i === 0 ? 'Total' : '')),
          ...fields.map((f) => (f.kind === 'text' ? '' : dash(cellText(f, totals, result)))),
        ];
  }
  return { bands, columns, rows, total };
}

export interface ExportDocument {
  title: string;
  facts: ReportFact[];
  generated: string;
  note?: string;
  table: ExportTable;
}

export function generatedText(ranAt: Date): string {
  return `${formatDateBr(isoDateOf(ranAt))} às ${pad2(ranAt.getHours())}:${pad2(ranAt.getMinutes())}:${pad2(ranAt.getSeconds())}`;
}

export function buildExportDocument(
  title: string,
  facts: ReportFact[],
  catalog: ReportCatalog,
  result: ReportResult,
  lead: SortCriterion | null,
): ExportDocument {
  const doc: ExportDocument = {
    title: title || 'Relatório',
    facts,
    generated: generatedText(result.ranAt),
    table: buildExportTable(catalog, result, lead),
  };
  if (result.data.truncated === true)
    doc.note = `mostrando só as primeiras ${formatCount(result.data.rows.length)} linhas`;
  return doc;
}
