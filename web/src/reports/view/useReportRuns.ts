/**
 * The page's runs of reports: several may be under way at once, each under its own key (a saved report's,
 * or the draft's preview) with its own flag, result and error. Only the latest run of a key may set them:
 * an answer that comes after a newer run started, or after the page has gone, is dropped.
 */
import { useCallback, useRef, useState, type RefObject } from 'react';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import { cloneReport, type ReportDefinition } from '../model/definition';
import {
  RUN_FAILED_TEXT,
  buildRunQuery,
  resolvePeriod,
  runErrorText,
  type ReportResult,
  type ReportRunData,
} from '../run/run';
import { createRunNumbers } from './pageModel';

/** `onStart`: a run begins (the table goes back to its first page); `onData`: a run answered with data. */
export function useReportRuns(
  mounted: RefObject<boolean>,
  onStart: () => void,
  onData: (data: ReportRunData) => void,
) {
  const [results, setResults] = useState<Record<string, ReportResult>>({});
  const [running, setRunning] = useState<Record<string, boolean>>({});
  const [runErrors, setRunErrors] = useState<Record<string, string>>({});
  const runNumbers = useRef(createRunNumbers());

  const executeReport = useCallback(
    async (key: string, definition: ReportDefinition) => {
      const n = runNumbers.current.start(key);
      setRunning((m) => ({ ...m, [key]: true }));
      setRunErrors((m) => ({ ...m, [key]: '' }));
      onStart();
      const range = resolvePeriod(definition.period);
      const ran = cloneReport(definition);
      const latest = () => mounted.current && runNumbers.current.isLatest(key, n);
      try {
        const answer = await supervisorApi.runReport(buildRunQuery(definition, range));
        if (!latest()) return;
        const data = answer?.success ? (answer.data as ReportRunData | undefined) : undefined;
        if (data) {
          setResults((m) => ({ ...m, [key]: { report: ran, data, range, ranAt: new Date() } }));
          onData(data);
        } else {
          setRunErrors((m) => ({ ...m, [key]: RUN_FAILED_TEXT }));
        }
      } catch (error) {
        if (latest()) setRunErrors((m) => ({ ...m, [key]: runErrorText(error) }));
      } finally {
        if (latest()) setRunning((m) => ({ ...m, [key]: false }));
      }
    },
    [mounted, onStart, onData],
  );

  return { results, setResults, running, runErrors, executeReport };
}
