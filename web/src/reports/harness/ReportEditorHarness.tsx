/**
 * The report editor on its own, for development and the browser runs only: it holds one draft the way the
 * reports page does (each edit applied to a deep copy, the error cleared), feeds the editor from the
 * stand-in's scope and option lists, and shows the draft's stored form and the warnings the app logged.
 */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { setHostTransport } from '../../core/host/index';
import { BrowserTransport } from '../../core/host/browserTransport';
import { useSessionStore } from '../../session/sessionStore';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import {
  SUPERVISOR_SCOPE_DEFAULTS,
  scopeFromPayload,
  type SupervisorScopeFields,
} from '../../supervisor/data/supervisorScopeStore';
import { DEFAULT_CATALOG } from '../model/catalog';
import { cloneReport, makePreset, serializeReport, type ReportDefinition } from '../model/definition';
import {
  buildRunQuery,
  resolvePeriod,
  runErrorText,
  type ReportResult,
  type ReportRunData,
} from '../run/run';
import { checkDraft, type EditStep } from '../editor/editRules';
import { pauseReasonNames, useEditorOptionLists } from '../editor/optionLists';
import { REPORT_NAME_INPUT_ID, ReportEditor } from '../editor/ReportEditor';

function draftFromQuery(): ReportDefinition {
  const raw = new URLSearchParams(window.location.search).get('report');
  try {
    return makePreset(raw ? (JSON.parse(raw) as Partial<ReportDefinition>) : {});
  } catch {
    return makePreset({});
  }
}

function installLogRecorder(onLine: (line: string) => void) {
  const transport = new BrowserTransport();
  transport.handle('plugin:log|log', (args) => {
    onLine(String(args.message ?? ''));
    return null;
  });
  setHostTransport(transport);
}

export function ReportEditorHarness() {
  const [draft, setDraft] = useState<ReportDefinition>(draftFromQuery);
  const [error, setError] = useState('');
  const [scope, setScope] = useState<SupervisorScopeFields>({ ...SUPERVISOR_SCOPE_DEFAULTS });
  const [ready, setReady] = useState(false);
  const [example, setExample] = useState<ReportResult | null>(null);
  const [outcome, setOutcome] = useState('');
  const [logs, setLogs] = useState<string[]>([]);
  const [focusName, setFocusName] = useState(0);
  const recorderInstalled = useRef(false);

  if (!recorderInstalled.current) {
    recorderInstalled.current = true;
    installLogRecorder((line) => setLogs((l) => [...l, line]));
  }

  useEffect(() => {
    const given = window.__QLM_HARNESS__;
    if (!given) {
      setOutcome('Sem servidor');
      return;
    }
    useSessionStore.setState({ apiBaseUrl: given.server, accessToken: given.token });
    supervisorApi.scope().then(
      (answer) => {
        const data = answer?.success ? answer.data : undefined;
        if (data) setScope((s) => ({ ...s, ...scopeFromPayload(data) }));
        setReady(true);
      },
      () => setOutcome('Escopo indisponível'),
    );
  }, []);

  useLayoutEffect(() => {
    if (focusName > 0) document.getElementById(REPORT_NAME_INPUT_ID)?.focus();
  }, [focusName]);

  const change = useCallback((step: EditStep) => {
    setDraft((current) => {
      const copy = cloneReport(current);
      step(copy);
      return copy;
    });
    setError('');
  }, []);

  const lists = useEditorOptionLists({
    tandu: ready && scope.views.includes('tandu'),
    surveys: ready && scope.surveys && draft.type === 'surveys',
  });
  const reasons = useMemo(
    () => pauseReasonNames(scope.pauseReasons, example ? [example] : []),
    [scope.pauseReasons, example],
  );
  const sameShape = example && example.report.type === draft.type && example.report.rowsBy === draft.rowsBy;

  const onPreview = () => {
    const text = checkDraft({ draft, forSave: false, isNew: true, saved: [] });
    if (text) {
      setError(text);
      return;
    }
    const report = cloneReport(draft);
    const range = resolvePeriod(report.period);
    setOutcome('Executando…');
    supervisorApi.runReport(buildRunQuery(report, range)).then(
      (answer) => {
        if (answer?.success && answer.data) {
          setExample({ report, data: answer.data as ReportRunData, range, ranAt: new Date() });
          setOutcome(`Prévia: ${(answer.data as ReportRunData).rows.length} linhas`);
        }
      },
      (e: unknown) => setOutcome(runErrorText(e)),
    );
  };

  const onSave = () => {
    const text = checkDraft({ draft, forSave: true, isNew: true, saved: [] });
    if (text) {
      setError(text);
      setFocusName((n) => n + 1);
      return;
    }
    setOutcome(`Salvo: ${draft.name.trim()}`);
  };

  if (!ready) return <div data-testid="harness-loading">{outcome || 'Carregando…'}</div>;

  return (
    <div className="flex min-h-screen flex-col bg-app text-fg">
      <div className="px-4 pt-3 text-[12px] text-fg-3" data-testid="harness-outcome">
        {outcome}
      </div>
      <ReportEditor
        draft={draft}
        change={change}
        isNew
        error={error}
        cat={DEFAULT_CATALOG}
        queues={scope.queues}
        agents={scope.agents}
        reasons={reasons}
        tanduEnabled={scope.views.includes('tandu')}
        tanduOptions={lists.tanduOptions}
        chatEnabled={scope.chatQueues.length > 0}
        chatQueues={scope.chatQueues}
        botsEnabled={scope.bots.length > 0}
        bots={scope.bots}
        wfmEnabled
        surveysEnabled={scope.surveys}
        surveyOptions={lists.surveyOptions}
        example={sameShape ? example : null}
        saving={false}
        onCancel={() => setOutcome('Cancelado')}
        onPreview={onPreview}
        onSave={onSave}
      />
      <pre className="whitespace-pre-wrap px-4 py-2 text-[11px]" data-testid="harness-draft">
        {JSON.stringify({ name: draft.name, ...serializeReport(draft) })}
      </pre>
      <pre className="whitespace-pre-wrap px-4 py-2 text-[11px]" data-testid="harness-logs">
        {logs.filter((l) => l.includes('_failed')).join('\n')}
      </pre>
    </div>
  );
}
