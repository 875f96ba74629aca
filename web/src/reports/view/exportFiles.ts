// The three files "Baixar" makes of the report on screen: every one lists the rows in the table's current
// order with the table's own texts.
import type { ReportCatalog } from '../model/catalog';
import { sortableColumns, type ReportDefinition, type SortCriterion } from '../model/definition';
import { rasterizeChart, renderChartSvg } from '../export/chartImage';
import { layoutPdfReport } from '../export/pdfWriter';
import {
  buildCsvLines,
  buildExportDocument,
  buildReportFacts,
  csvFileText,
  exportFileName,
  type SurveyOptions,
  type TanduOptions,
} from '../export/exportPieces';
import { buildHtmlReport } from '../export/htmlReport';
import type { ReportResult } from '../run/run';
import { buildChartModel } from './chartModel';
import type { ExportFile, ExportFileInfo } from './saveExportFile';

export type ExportFormat = 'csv' | 'pdf' | 'html';

export interface ExportNames {
  queueNames: Record<string, string>;
  agentNames: Record<string, string>;
  chatQueueNames: Record<string, string>;
  botNames: Record<string, string>;
  tanduOptions: TanduOptions | null;
  surveyOptions: SurveyOptions | null;
}

export interface ExportInput {
  catalog: ReportCatalog;
  report: ReportDefinition;
  result: ReportResult;
  lead: SortCriterion | null;
  names: ExportNames;
}

const utf8 = (text: string) => new TextEncoder().encode(text);

export function csvExportFile({ catalog, report, result, lead }: ExportInput): ExportFile {
  return {
    fileName: exportFileName(report.name, result.ranAt, 'csv'),
    filterName: 'CSV',
    extension: 'csv',
    fileType: 'text/csv;charset=utf-8',
    bytes: utf8(csvFileText(buildCsvLines(catalog, result, lead))),
  };
}

export function exportDocumentOf({ catalog, report, result, lead, names }: ExportInput) {
  const facts = buildReportFacts(
    result.report,
    result.range.label,
    names.queueNames,
    names.agentNames,
    Object.fromEntries(sortableColumns(catalog, result.report)),
    names.tanduOptions,
    names.chatQueueNames,
    names.botNames,
    names.surveyOptions,
  );
  const doc = buildExportDocument(report.name || 'Relatório', facts, catalog, result, lead);
  const chart = renderChartSvg(buildChartModel(catalog, result));
  return { doc, chart };
}

export function htmlExportFile(input: ExportInput): ExportFile {
  const { doc, chart } = exportDocumentOf(input);
  return {
    fileName: exportFileName(input.report.name, input.result.ranAt, 'html'),
    filterName: 'HTML',
    extension: 'html',
    fileType: 'text/html;charset=utf-8',
    bytes: utf8(buildHtmlReport(doc, chart)),
  };
}

export function pdfExportInfo(input: ExportInput): ExportFileInfo {
  return {
    fileName: exportFileName(input.report.name, input.result.ranAt, 'pdf'),
    filterName: 'PDF',
    extension: 'pdf',
    fileType: 'application/pdf',
  };
}

/** The PDF's bytes: the table's texts for every row, the chart's image and the pages' layout. */
export async function pdfExportBytes(input: ExportInput): Promise<Uint8Array> {
  const { doc, chart } = exportDocumentOf(input);
  const image = chart ? await rasterizeChart(chart) : null;
  return layoutPdfReport(doc, image ? chart : null, image);
}
