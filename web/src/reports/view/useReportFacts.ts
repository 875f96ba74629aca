/**
 * The facts shown under the shown report's title, in words: its type and rows, its period (as its last run
 * resolved it, or as it resolves now before a first run), its hours and weekdays, and what it is filtered
 * to, named as the scope names them.
 */
import { useMemo } from 'react';
import type { ReportCatalog } from '../model/catalog';
import { sortableColumns, type ReportDefinition } from '../model/definition';
import { buildReportFacts } from '../export/exportPieces';
import { resolvePeriod, type ReportResult } from '../run/run';
import type { ExportInput } from './exportFiles';

export function useReportFacts(
  shownReport: ReportDefinition | null,
  shownResult: ReportResult | undefined,
  catalog: ReportCatalog,
  { queueNames, agentNames, chatQueueNames, botNames, tanduOptions, surveyOptions }: ExportInput['names'],
) {
  return useMemo(() => {
    if (!shownReport) return [];
    const label = shownResult?.range.label ?? resolvePeriod(shownReport.period).label;
    return buildReportFacts(
      shownReport,
      label,
      queueNames,
      agentNames,
      Object.fromEntries(sortableColumns(catalog, shownReport)),
      tanduOptions,
      chatQueueNames,
      botNames,
      surveyOptions,
    );
  }, [
    shownReport,
    shownResult,
    queueNames,
    agentNames,
    catalog,
    tanduOptions,
    chatQueueNames,
    botNames,
    surveyOptions,
  ]);
}
