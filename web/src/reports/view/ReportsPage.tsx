/**
 * The supervisor's page of historical reports: the saved reports on the left, the selected report with its
 * result (or the editor on a draft, or a draft's preview) on the right. The page keeps no store: the list,
 * the draft, every result and every dialog live here while it is mounted; definitions and schedules live on
 * the server, and the only thing written locally is the preset-seeding flags. The runs, the export and the
 * ready-made sets have hooks of their own beside it; the list, the toolbar and the result are its parts.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { FileChartColumnIncreasing, ServerCog } from 'lucide-react';
import { EmptyState } from '../../core/ui/EmptyState';
import { PageHeader } from '../../core/ui/PageHeader';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { ChartTooltip } from '../../supervisor/charts/ChartTooltip';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import type { SupervisorScopeView } from '../../supervisor/data/supervisorScopeStore';
import { ChatSessionTranscriptDrawer } from '../../supervisor/drawers/ChatSessionTranscriptDrawer';
import { SurveyRunDrawer } from '../../supervisor/drawers/SurveyRunDrawer';
import { buildReportCatalog, type ReportCatalog } from '../model/catalog';
import {
  cloneReport,
  newReport,
  serializeReport,
  type ReportDefinition,
  type SortCriterion,
} from '../model/definition';
import type { ResultRow } from '../model/types';
import { REPORT_NAME_INPUT_ID, ReportEditor } from '../editor/ReportEditor';
import { checkDraft, editorExample } from '../editor/editRules';
import { pauseReasonNames, useEditorOptionLists } from '../editor/optionLists';
import { PREVIEW_KEY, runErrorText, saveErrorText, type ReportResult, type ReportRunData } from '../run/run';
import { ScheduleDialog } from '../schedule/ScheduleDialog';
import type { ReportSchedule } from '../schedule/scheduleModel';
import { PauseDrillPanel } from './PauseDrillPanel';
import { ReportFacts } from './ReportFacts';
import { DuplicateReportDialog, type DuplicateRecord } from './DuplicateReportDialog';
import { INITIAL_CATALOG_INPUTS, isNameTaken, nextCatalogInputs, orderByType, resultKey } from './pageModel';
import { seedBaseSet, storageFlags, upgradeSurveyPresets } from './seeding';
import type { PauseDrillTarget } from './tableRules';
import { goneError, noAnswer, readList } from './reportList';
import { ReportResultPanel } from './ReportResultPanel';
import { DeleteConfirm, ReportToolbar, ScheduleLine } from './ReportToolbar';
import { useReportExport } from './useReportExport';
import { useReportRuns } from './useReportRuns';
import { seedApi, useFeatureSetSeeding } from './useFeatureSetSeeding';
import { ReportsLoading } from './ReportsLoading';
import { SavedReportList } from './SavedReportList';
import { PageFlash, usePageFlash } from './usePageFlash';
import { useScopeNames } from './useScopeNames';
import { useReportFacts } from './useReportFacts';

type Mode = 'view' | 'edit' | 'preview';

export function ReportsPage({ scope }: { scope: SupervisorScopeView }) {
  const tenantFeatures = useSessionStore((s) => s.tenantFeatures);
  const compact = useIsCompact();

  const tanduEnabled = scope.views.includes('tandu');
  const chatEnabled = scope.chatQueues.length > 0;
  const botsEnabled = scope.bots.length > 0;
  const surveysEnabled = scope.surveys;
  const wfmEnabled = tenantFeatures == null || tenantFeatures.includes('wfm');

  const { queueNames, agentNames, chatQueueNames, botNames } = useScopeNames(scope);

  const [reports, setReports] = useState<ReportDefinition[]>([]);
  const [loading, setLoading] = useState(true);
  // The first visit creates the ready-made reports on the server, which takes seconds: the page says so.
  const [seeding, setSeeding] = useState(false);
  const [loadError, setLoadError] = useState('');
  const [loadedOk, setLoadedOk] = useState(false);
  const [selectedId, setSelectedId] = useState(0);
  const [mode, setMode] = useState<Mode>('view');
  const [showDetail, setShowDetail] = useState(false);
  const [draft, setDraft] = useState<ReportDefinition | null>(null);
  const [draftIsNew, setDraftIsNew] = useState(false);
  const [editorError, setEditorError] = useState('');
  const [saving, setSaving] = useState(false);
  const [lead, setLead] = useState<SortCriterion | null>(null);
  const [page, setPage] = useState(0);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [duplicate, setDuplicate] = useState<DuplicateRecord | null>(null);
  const [schedules, setSchedules] = useState<Record<number, ReportSchedule>>({});
  const [scheduleFor, setScheduleFor] = useState<ReportDefinition | null>(null);
  const [drill, setDrill] = useState<{ result: ReportResult; target: PauseDrillTarget } | null>(null);
  const [sessionDrawer, setSessionDrawer] = useState<{ row: ResultRow; type: 'chats' | 'bots' } | null>(null);
  const [runDrawer, setRunDrawer] = useState<ResultRow | null>(null);
  const [catalogInputs, setCatalogInputs] = useState(INITIAL_CATALOG_INPUTS);
  const [focusName, setFocusName] = useState(0);

  const catalog: ReportCatalog = useMemo(() => buildReportCatalog(catalogInputs), [catalogInputs]);
  const catalogRef = useRef(catalog);
  catalogRef.current = catalog;

  const mounted = useRef(true);
  const flags = useMemo(() => storageFlags(), []);
  const savingRef = useRef(false);
  const detailRef = useRef<HTMLDivElement>(null);
  const dupToken = useRef(0);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const [flashText, showPageFlash] = usePageFlash();

  const scrollTop = () => detailRef.current?.scrollTo?.({ top: 0 });

  const runStarted = useCallback(() => {
    setLead(null);
    setPage(0);
  }, []);
  const ranWith = useCallback(
    (data: ReportRunData) => setCatalogInputs((c) => nextCatalogInputs(c, data)),
    [],
  );
  const { results, setResults, running, runErrors, executeReport } = useReportRuns(
    mounted,
    runStarted,
    ranWith,
  );

  // The first load, once: the list, the survey upgrade, the base presets for an empty list.
  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const answer = await supervisorApi.listReports();
        const read = readList(answer?.data);
        let list = await upgradeSurveyPresets(read.reports, seedApi, flags);
        if (list.length === 0) {
          if (live) setSeeding(true);
          list = await seedBaseSet(list, seedApi, flags);
        }
        if (!live) return;
        list = orderByType(list);
        setSchedules(read.schedules);
        setReports(list);
        setLoadedOk(true);
        if (list.length > 0) {
          setSelectedId(list[0].id);
          void executeReport(resultKey(list[0]), list[0]);
        }
      } catch (error) {
        if (live) setLoadError(runErrorText(error));
      } finally {
        if (live) setLoading(false);
      }
    })();
    return () => {
      live = false;
    };
  }, [executeReport, flags]);

  useFeatureSetSeeding(
    { tandu: tanduEnabled, chats: chatEnabled, bots: botsEnabled, surveys: surveysEnabled, wfm: wfmEnabled },
    !loading && loadedOk,
    reports,
    flags,
    (created) => {
      if (mounted.current) setReports((list) => [...list, ...created]);
    },
  );

  // Back in the editor after a failed save check: the name field takes the focus.
  useEffect(() => {
    if (focusName && mode === 'edit') document.getElementById(REPORT_NAME_INPUT_ID)?.focus();
  }, [focusName, mode]);

  const selected = reports.find((r) => r.id === selectedId) ?? null;
  const shownReport = mode === 'view' ? selected : draft;
  const shownKey = mode === 'preview' ? PREVIEW_KEY : selected ? resultKey(selected) : null;
  const shownResult = shownKey ? results[shownKey] : undefined;
  const shownRunning = shownKey ? !!running[shownKey] : false;
  const shownError = shownKey ? (runErrors[shownKey] ?? '') : '';
  const editing = mode === 'edit' && draft !== null;

  const needsSurveyOptions = surveysEnabled && (draft?.type === 'surveys' || selected?.type === 'surveys');
  const { tanduOptions, surveyOptions } = useEditorOptionLists({
    tandu: tanduEnabled,
    surveys: needsSurveyOptions,
  });
  const reasons = useMemo(
    () => pauseReasonNames(scope.pauseReasons, Object.values(results)),
    [scope.pauseReasons, results],
  );
  const example = useMemo(
    () => (draft ? editorExample(results, String(draft.id), draft) : null),
    [draft, results],
  );

  const selectReport = (report: ReportDefinition) => {
    setSelectedId(report.id);
    setShowDetail(true);
    setMode('view');
    setDraft(null);
    setConfirmDelete(false);
    setLead(null);
    setPage(0);
    scrollTop();
  };

  const startEditing = (next: ReportDefinition, isNew: boolean) => {
    setDraft(next);
    setDraftIsNew(isNew);
    setEditorError('');
    setMode('edit');
    setConfirmDelete(false);
    scrollTop();
  };

  const startNewReport = () => {
    setShowDetail(true);
    startEditing(newReport(), true);
  };

  const changeDraft = (step: (d: ReportDefinition) => void) => {
    setDraft((current) => {
      if (!current) return current;
      const copy = cloneReport(current);
      step(copy);
      return copy;
    });
    setEditorError('');
  };

  const leaveEditor = () => {
    setMode('view');
    setDraft(null);
  };

  const previewDraft = () => {
    if (!draft) return;
    const error = checkDraft({ draft, forSave: false, isNew: draftIsNew, saved: reports });
    if (error) {
      setEditorError(error);
      return;
    }
    setMode('preview');
    setResults((m) => {
      const next = { ...m };
      delete next[PREVIEW_KEY];
      return next;
    });
    scrollTop();
    void executeReport(PREVIEW_KEY, draft);
  };

  const openDrillDraft = (definition: ReportDefinition) => {
    setDrill(null);
    startEditing(definition, true);
  };

  const saveDraft = async () => {
    if (!draft || savingRef.current) return;
    const error = checkDraft({ draft, forSave: true, isNew: draftIsNew, saved: reports });
    if (error) {
      setEditorError(error);
      setMode('edit');
      setFocusName((n) => n + 1);
      return;
    }
    const name = draft.name.trim();
    const creating = draftIsNew || draft.id === 0;
    const fromPreview = mode === 'preview';
    savingRef.current = true;
    setSaving(true);
    try {
      const stored = serializeReport(draft, catalogRef.current);
      const answer = creating
        ? await supervisorApi.createReport(name, stored)
        : await supervisorApi.updateReport(draft.id, name, stored);
      const data = answer?.data as { id?: number; name?: string } | undefined;
      if (!data || typeof data.id !== 'number') throw noAnswer();
      if (!mounted.current) return;
      const saved: ReportDefinition = { ...cloneReport(draft), id: data.id, name: data.name ?? name };
      const key = resultKey(saved);
      setReports((list) =>
        orderByType(creating ? [...list, saved] : list.map((r) => (r.id === saved.id ? saved : r))),
      );
      const carried = fromPreview ? results[PREVIEW_KEY] : undefined;
      setResults((m) => {
        const next = { ...m };
        delete next[PREVIEW_KEY];
        if (carried) next[key] = { ...carried, report: cloneReport(saved) };
        else delete next[key];
        return next;
      });
      setSelectedId(saved.id);
      setMode('view');
      setDraft(null);
      showPageFlash('Relatório salvo');
      if (!carried) void executeReport(key, saved);
    } catch (failure) {
      if (!mounted.current) return;
      setEditorError(saveErrorText(failure));
      setMode('edit');
    } finally {
      savingRef.current = false;
      if (mounted.current) setSaving(false);
    }
  };

  const confirmDuplicate = async () => {
    const dup = duplicate;
    if (!dup || dup.saving) return;
    const name = dup.name.trim();
    if (!name) {
      setDuplicate({ ...dup, error: 'Dê um nome ao novo relatório.' });
      return;
    }
    if (isNameTaken(name, reports, null)) {
      setDuplicate({ ...dup, error: 'Já existe um relatório com esse nome.' });
      return;
    }
    const token = ++dupToken.current;
    setDuplicate({ ...dup, saving: true, error: '' });
    try {
      const answer = await supervisorApi.createReport(name, serializeReport(dup.report, catalogRef.current));
      const data = answer?.data as { id?: number; name?: string } | undefined;
      if (!data || typeof data.id !== 'number') throw noAnswer();
      if (!mounted.current) return;
      const copy: ReportDefinition = { ...cloneReport(dup.report), id: data.id, name: data.name ?? name };
      setReports((list) => orderByType([...list, copy]));
      setResults((m) => {
        const held = m[resultKey(dup.report)];
        return held ? { ...m, [resultKey(copy)]: { ...held, report: cloneReport(copy) } } : m;
      });
      setDuplicate(null);
      selectReport(copy);
      showPageFlash('Relatório duplicado');
    } catch (failure) {
      if (!mounted.current || dupToken.current !== token) return;
      setDuplicate((open) => (open ? { ...open, saving: false, error: saveErrorText(failure) } : open));
    }
  };

  const closeDuplicate = () => {
    dupToken.current += 1;
    setDuplicate(null);
  };

  const removeReport = async (report: ReportDefinition) => {
    setDeleting(true);
    try {
      await supervisorApi.deleteReport(report.id);
    } catch (failure) {
      if (!(failure instanceof HttpError && failure.status === 404)) {
        if (mounted.current) {
          setDeleting(false);
          showPageFlash('Não foi possível excluir o relatório');
        }
        return;
      }
    }
    if (!mounted.current) return;
    const left = reports.filter((r) => r.id !== report.id);
    setReports((list) => list.filter((r) => r.id !== report.id));
    setResults((m) => {
      const next = { ...m };
      delete next[resultKey(report)];
      return next;
    });
    setConfirmDelete(false);
    setDeleting(false);
    setSelectedId(left[0]?.id ?? 0);
    setLead(null);
    setPage(0);
    showPageFlash('Relatório excluído');
  };

  const { exportMenuOpen, setExportMenuOpen, exporting, exportResult } = useReportExport({
    catalog,
    lead,
    names: { queueNames, agentNames, chatQueueNames, botNames, tanduOptions, surveyOptions },
    flash: showPageFlash,
  });

  /**
   * Before a schedule is saved or a report sent: the server's own definition (another computer may have
   * changed it since this page read the list) is stored again with this page's column layout.
   */
  const prepareSchedule = (report: ReportDefinition) => async () => {
    const answer = await supervisorApi.listReports();
    const current = readList(answer?.data).reports.find((r) => r.id === report.id);
    if (!current) throw goneError();
    const saved = await supervisorApi.updateReport(
      current.id,
      current.name,
      serializeReport(current, catalogRef.current),
    );
    if (!saved?.data) throw noAnswer();
    if (mounted.current) setReports((list) => list.map((r) => (r.id === current.id ? current : r)));
  };

  const onScheduleSaved =
    (report: ReportDefinition) => (schedule: ReportSchedule | null, message: string) => {
      if (!mounted.current) return;
      setSchedules((m) => {
        const next = { ...m };
        if (schedule) next[report.id] = schedule;
        else delete next[report.id];
        return next;
      });
      setScheduleFor(null);
      showPageFlash(message);
    };

  const facts = useReportFacts(shownReport, shownResult, catalog, {
    queueNames,
    agentNames,
    chatQueueNames,
    botNames,
    tanduOptions,
    surveyOptions,
  });

  if (loading) return <ReportsLoading seeding={seeding} />;
  if (loadError) {
    return (
      <div className="flex h-full items-center justify-center">
        <EmptyState icon={ServerCog} title={loadError} />
      </div>
    );
  }

  const headerTitle = editing
    ? draftIsNew
      ? 'Novo relatório'
      : 'Editar relatório'
    : shownReport?.name || 'Relatório';
  const schedule = selected ? schedules[selected.id] : undefined;
  const rowsEmpty = !shownResult || shownResult.data.rows.length === 0;

  return (
    <div className="flex h-full min-h-0 bg-app" data-testid="reports-page">
      <SavedReportList
        reports={reports}
        results={results}
        schedules={schedules}
        currentId={mode === 'view' ? selectedId : null}
        className={cn(
          compact ? 'w-full' : 'w-[268px] border-r border-line',
          compact && showDetail && 'hidden',
        )}
        onSelect={selectReport}
        onNew={startNewReport}
      />

      <section className={cn('flex min-h-0 min-w-0 flex-1 flex-col', compact && !showDetail && 'hidden')}>
        <PageHeader
          title={headerTitle}
          onBack={() => {
            if (editing) leaveEditor();
            setShowDetail(false);
          }}
        />
        <div ref={detailRef} className="min-h-0 flex-1 overflow-y-auto">
          {editing && draft ? (
            <ReportEditor
              draft={draft}
              change={changeDraft}
              isNew={draftIsNew}
              error={editorError}
              cat={catalog}
              queues={scope.queues}
              agents={scope.agents}
              reasons={reasons}
              tanduEnabled={tanduEnabled}
              tanduOptions={tanduOptions}
              chatEnabled={chatEnabled}
              chatQueues={scope.chatQueues}
              botsEnabled={botsEnabled}
              bots={scope.bots}
              wfmEnabled={wfmEnabled}
              surveysEnabled={surveysEnabled}
              surveyOptions={surveyOptions}
              example={example}
              saving={saving}
              onCancel={leaveEditor}
              onPreview={previewDraft}
              onSave={() => void saveDraft()}
            />
          ) : shownReport ? (
            <div className="flex flex-col gap-4 p-5" data-testid="report-view">
              {mode === 'preview' && (
                <div
                  role="status"
                  className="rounded-lg bg-selected px-3 py-2 text-[12.5px] text-primary-700 dark:text-primary-300"
                >
                  Prévia de um relatório ainda não salvo.
                </div>
              )}
              <ReportToolbar
                report={shownReport}
                preview={mode === 'preview'}
                saving={saving}
                running={shownRunning}
                ran={!!shownResult}
                scheduled={!!schedule}
                canSchedule={scope.scheduleReports}
                exportMenu={{
                  open: exportMenuOpen && !!shownResult,
                  disabled: rowsEmpty,
                  exporting,
                  onToggle: () => setExportMenuOpen((o) => !o),
                  onClose: () => setExportMenuOpen(false),
                  onPick: (format) => shownResult && void exportResult(format, shownReport, shownResult),
                }}
                onEditAgain={() => setMode('edit')}
                onSave={() => void saveDraft()}
                onRun={() => shownKey && void executeReport(shownKey, shownReport)}
                onEdit={() => startEditing(cloneReport(shownReport), false)}
                onDuplicate={() =>
                  setDuplicate({ report: shownReport, name: shownReport.name, error: '', saving: false })
                }
                onSchedule={() => setScheduleFor(shownReport)}
                onDelete={() => setConfirmDelete(true)}
              />
              <ReportFacts report={shownReport} facts={facts} />
              {mode === 'view' && schedule && (
                <ScheduleLine
                  schedule={schedule}
                  onOpen={scope.scheduleReports ? () => setScheduleFor(shownReport) : undefined}
                />
              )}
              {mode === 'view' && confirmDelete && (
                <DeleteConfirm
                  name={shownReport.name}
                  deleting={deleting}
                  onCancel={() => setConfirmDelete(false)}
                  onConfirm={() => void removeReport(shownReport)}
                />
              )}
              {shownError && (
                <div role="alert" className="rounded-lg bg-danger-soft px-3 py-2 text-[13px] text-danger">
                  {shownError}
                </div>
              )}
              <ReportResultPanel
                cat={catalog}
                report={shownReport}
                result={shownResult}
                running={shownRunning}
                lead={lead}
                page={page}
                onSort={(c) => {
                  setLead(c);
                  setPage(0);
                }}
                onPage={setPage}
                onDrill={(result, target) => setDrill({ result, target })}
                onOpenSession={(row, type) => setSessionDrawer({ row, type })}
                onOpenRun={setRunDrawer}
                onRun={() => shownKey && void executeReport(shownKey, shownReport)}
              />
            </div>
          ) : (
            <div className="flex h-full items-center justify-center">
              <EmptyState
                icon={FileChartColumnIncreasing}
                title="Nenhum relatório"
                text="Crie um relatório em “Novo”."
              />
            </div>
          )}
        </div>
      </section>

      {drill && (
        <PauseDrillPanel
          result={drill.result}
          target={drill.target}
          onClose={() => setDrill(null)}
          onSaveAsReport={openDrillDraft}
        />
      )}
      {sessionDrawer && typeof sessionDrawer.row.session_id === 'number' && (
        <ChatSessionTranscriptDrawer
          sessionId={sessionDrawer.row.session_id}
          row={sessionDrawer.row}
          type={sessionDrawer.type}
          onClose={() => setSessionDrawer(null)}
        />
      )}
      {runDrawer && typeof runDrawer.run_id === 'number' && (
        <SurveyRunDrawer runId={runDrawer.run_id} row={runDrawer} onClose={() => setRunDrawer(null)} />
      )}
      {scheduleFor && (
        <ScheduleDialog
          report={scheduleFor}
          prepare={prepareSchedule(scheduleFor)}
          onClose={() => setScheduleFor(null)}
          onSaved={onScheduleSaved(scheduleFor)}
        />
      )}
      {duplicate && (
        <DuplicateReportDialog
          dup={duplicate}
          onName={(name) => setDuplicate((d) => (d ? { ...d, name, error: '' } : d))}
          onCancel={closeDuplicate}
          onConfirm={() => void confirmDuplicate()}
        />
      )}
      <PageFlash text={flashText} />
      <ChartTooltip />
    </div>
  );
}
