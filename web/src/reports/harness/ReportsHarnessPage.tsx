/**
 * A page for development and the browser runs only (left out of the build the host embeds): it runs one
 * report against the server it is handed and mounts the chart card, the table, the pause drill panel and
 * the drawers as the reports page does, with the page's single chart tooltip.
 */
import { useEffect, useMemo, useState } from 'react';
import { useSessionStore } from '../../session/sessionStore';
import { ChartTooltip } from '../../supervisor/charts/ChartTooltip';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import { ChatSessionTranscriptDrawer } from '../../supervisor/drawers/ChatSessionTranscriptDrawer';
import { SurveyRunDrawer } from '../../supervisor/drawers/SurveyRunDrawer';
import { DEFAULT_WAIT_BANDS, buildReportCatalog } from '../model/catalog';
import { makePreset, serializeReport, type ReportDefinition, type SortCriterion } from '../model/definition';
import type { ResultRow } from '../model/types';
import {
  buildRunQuery,
  resolvePeriod,
  runErrorText,
  type ReportResult,
  type ReportRunData,
} from '../run/run';
import { rasterizeChart, renderChartSvg } from '../export/chartImage';
import { layoutPdfReport } from '../export/pdfWriter';
import {
  buildCsvLines,
  buildExportDocument,
  buildReportFacts,
  csvFileText,
  exportFileName,
} from '../export/exportPieces';
import { buildHtmlReport } from '../export/htmlReport';
import { sortableColumns } from '../model/definition';
import { PauseDrillPanel } from '../view/PauseDrillPanel';
import { ReportEditorHarness } from './ReportEditorHarness';
import { ReportChartCard } from '../view/ReportChart';
import { ReportTable } from '../view/ReportTable';
import { buildChartModel, hasChartData } from '../view/chartModel';
import type { PauseDrillTarget } from '../view/tableRules';

interface HarnessSession {
  server: string;
  token: string;
}

declare global {
  interface Window {
    __QLM_HARNESS__?: HarnessSession;
  }
}

function reportFromQuery(): ReportDefinition {
  const raw = new URLSearchParams(window.location.search).get('report');
  try {
    return makePreset(raw ? (JSON.parse(raw) as Partial<ReportDefinition>) : {});
  } catch {
    return makePreset({});
  }
}

/** "?editor" opens the report editor on its own; otherwise one report's results. */
export function ReportsHarnessPage() {
  const editor = useMemo(() => new URLSearchParams(window.location.search).has('editor'), []);
  return editor ? <ReportEditorHarness /> : <ResultsHarness />;
}

function ResultsHarness() {
  const report = useMemo(reportFromQuery, []);
  const [result, setResult] = useState<ReportResult | null>(null);
  const [error, setError] = useState('');
  const [lead, setLead] = useState<SortCriterion | null>(null);
  const [page, setPage] = useState(0);
  const [drill, setDrill] = useState<PauseDrillTarget | null>(null);
  const [session, setSession] = useState<ResultRow | null>(null);
  const [run, setRun] = useState<ResultRow | null>(null);
  const [saved, setSaved] = useState<ReportDefinition | null>(null);
  const [escapes, setEscapes] = useState(0);

  useEffect(() => {
    const given = window.__QLM_HARNESS__;
    if (!given) {
      setError('Sem servidor');
      return;
    }
    useSessionStore.setState({ apiBaseUrl: given.server, accessToken: given.token });
    const range = resolvePeriod(report.period);
    supervisorApi.runReport(buildRunQuery(report, range)).then(
      (answer) => {
        if (answer?.success && answer.data) {
          setResult({ report, data: answer.data as ReportRunData, range, ranAt: new Date() });
        }
      },
      (e: unknown) => setError(runErrorText(e)),
    );
  }, [report]);

  // Stands for the page's other key handlers: an Escape taken by a panel never gets here.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setEscapes((n) => n + 1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const data = result?.data;
  const catalog = useMemo(
    () => buildReportCatalog({ sla: data?.sla ?? null, bands: data?.wait_bands ?? DEFAULT_WAIT_BANDS }),
    [data],
  );
  const model = result ? buildChartModel(catalog, result) : null;

  const download = async (format: 'csv' | 'html' | 'pdf') => {
    if (!result) return;
    const name = report.name || 'Relatório';
    let body: string | Uint8Array;
    if (format === 'csv') {
      body = csvFileText(buildCsvLines(catalog, result, lead));
    } else {
      const facts = buildReportFacts(
        result.report,
        result.range.label,
        {},
        {},
        Object.fromEntries(sortableColumns(catalog, result.report)),
        null,
        {},
        {},
        null,
      );
      const doc = buildExportDocument(name, facts, catalog, result, lead);
      const svg = renderChartSvg(model);
      if (format === 'html') body = buildHtmlReport(doc, svg);
      else body = layoutPdfReport(doc, svg, svg ? await rasterizeChart(svg) : null);
    }
    const type = {
      csv: 'text/csv;charset=utf-8',
      html: 'text/html;charset=utf-8',
      pdf: 'application/pdf',
    }[format];
    const url = URL.createObjectURL(new Blob([body as BlobPart], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = exportFileName(name, result.ranAt, format);
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  };

  return (
    <div className="min-h-screen bg-app p-6 text-fg">
      {result && (
        <div className="mb-3 flex gap-2">
          <button
            type="button"
            className="rounded border border-line px-2 py-1 text-[12px]"
            onClick={() => void download('csv')}
          >
            Baixar CSV
          </button>
          <button
            type="button"
            className="rounded border border-line px-2 py-1 text-[12px]"
            onClick={() => void download('html')}
          >
            Baixar HTML
          </button>
          <button
            type="button"
            className="rounded border border-line px-2 py-1 text-[12px]"
            onClick={() => void download('pdf')}
          >
            Baixar PDF
          </button>
        </div>
      )}
      <div className="mb-3 text-[12px] text-fg-3" data-testid="harness-escapes">
        Escapes: {escapes}
      </div>
      {error && <div className="text-danger">{error}</div>}
      {!result && !error && <div data-testid="harness-loading">Carregando…</div>}
      {result && (
        <div className="flex flex-col gap-4" data-testid="harness-ready">
          {model && result.data.rows.length > 0 && hasChartData(model) && <ReportChartCard model={model} />}
          <ReportTable
            cat={catalog}
            result={result}
            lead={lead}
            onSort={(c) => {
              setLead(c);
              setPage(0);
            }}
            page={page}
            onPage={setPage}
            onDrill={setDrill}
            onOpenSession={setSession}
            onOpenRun={setRun}
          />
        </div>
      )}
      {saved && (
        <pre className="mt-4 text-[11px]" data-testid="harness-saved">
          {JSON.stringify({ name: saved.name, ...serializeReport(saved) })}
        </pre>
      )}
      {result && drill && (
        <PauseDrillPanel
          result={result}
          target={drill}
          onClose={() => setDrill(null)}
          onSaveAsReport={(definition) => {
            setDrill(null);
            setSaved(definition);
          }}
        />
      )}
      {result && session && (
        <ChatSessionTranscriptDrawer
          sessionId={Number(session.session_id)}
          row={session}
          type={result.report.type === 'bots' ? 'bots' : 'chats'}
          onClose={() => setSession(null)}
        />
      )}
      {run && <SurveyRunDrawer runId={Number(run.run_id)} row={run} onClose={() => setRun(null)} />}
      <ChartTooltip />
    </div>
  );
}
