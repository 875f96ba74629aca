/**
 * The supervisor's page of historical reports: the saved reports on the left, the selected report with its
 * result (or the editor on a draft, or a draft's preview) on the right. The page keeps no store: the list,
 * the draft, every result and every dialog live here while it is mounted; definitions and schedules live on
 * the server, and the only thing written locally is the preset-seeding flags. Runs of several reports may
 * be under way at once, each under its own key with its own flag, result and error.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  CalendarClock,
  Copy,
  FileChartColumnIncreasing,
  LoaderCircle,
  Pencil,
  Play,
  Plus,
  ServerCog,
  Table2,
  Trash2,
} from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { PageHeader } from '../../core/ui/PageHeader';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { appLog } from '../../core/log/appLog';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { ChartTooltip } from '../../supervisor/charts/ChartTooltip';
import { supervisorApi } from '../../supervisor/data/supervisorApi';
import type { SupervisorScopeView } from '../../supervisor/data/supervisorScopeStore';
import { ChatSessionTranscriptDrawer } from '../../supervisor/drawers/ChatSessionTranscriptDrawer';
import { SurveyRunDrawer } from '../../supervisor/drawers/SurveyRunDrawer';
import { pad2 } from '../../supervisor/data/formatters';
import { buildReportCatalog, type ReportCatalog } from '../model/catalog';
import {
  cloneReport,
  newReport,
  parseReport,
  serializeReport,
  sortableColumns,
  type ReportDefinition,
  type SortCriterion,
} from '../model/definition';
import { PERIOD_LABELS } from '../model/labels';
import { REPORT_TYPES, REPORT_TYPE_ORDER, describeRows, type ResultRow } from '../model/types';
import { buildReportFacts } from '../export/exportPieces';
import { REPORT_NAME_INPUT_ID, ReportEditor } from '../editor/ReportEditor';
import { checkDraft, editorExample } from '../editor/editRules';
import { pauseReasonNames, useEditorOptionLists } from '../editor/optionLists';
import {
  PREVIEW_KEY,
  RUN_FAILED_TEXT,
  buildRunQuery,
  resolvePeriod,
  runErrorText,
  saveErrorText,
  type ReportResult,
  type ReportRunData,
} from '../run/run';
import { ScheduleDialog } from '../schedule/ScheduleDialog';
import { recipientsText, scheduleSummaryText, type ReportSchedule } from '../schedule/scheduleModel';
import { PauseDrillPanel } from './PauseDrillPanel';
import { ReportChartCard } from './ReportChart';
import { ReportFacts, typeIcon } from './ReportFacts';
import { ReportTable } from './ReportTable';
import { buildChartModel, hasChartData } from './chartModel';
import { DuplicateReportDialog, ExportMenu, type DuplicateRecord } from './DuplicateReportDialog';
import {
  csvExportFile,
  htmlExportFile,
  pdfExportFile,
  type ExportFormat,
  type ExportInput,
} from './exportFiles';
import {
  INITIAL_CATALOG_INPUTS,
  createRunNumbers,
  isNameTaken,
  nameMap,
  nextCatalogInputs,
  orderByType,
  resultKey,
} from './pageModel';
import { saveExportFile } from './saveExportFile';
import {
  FEATURE_SETS,
  lookAtFeatureSet,
  seedBaseSet,
  seedFeatureSet,
  storageFlags,
  upgradeSurveyPresets,
  type FeatureSetKey,
  type SeedApi,
} from './seeding';
import type { PauseDrillTarget } from './tableRules';

type Mode = 'view' | 'edit' | 'preview';

const FLASH_MS = 2600;

const seedApi: SeedApi = {
  createReport: (name, definition) => supervisorApi.createReport(name, definition),
  updateReport: (id, name, definition) => supervisorApi.updateReport(id, name, definition),
};

const clockText = (d: Date) => `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;

interface ListItem {
  id?: unknown;
  name?: unknown;
  definition?: unknown;
  schedule?: ReportSchedule | null;
}

function readList(data: unknown): { reports: ReportDefinition[]; schedules: Record<number, ReportSchedule> } {
  const items = Array.isArray(data) ? (data as ListItem[]) : [];
  const schedules: Record<number, ReportSchedule> = {};
  const reports: ReportDefinition[] = [];
  for (const item of items) {
    if (typeof item?.id !== 'number') continue;
    if (item.schedule) schedules[item.id] = item.schedule;
    const parsed = parseReport(item.id, typeof item.name === 'string' ? item.name : '', item.definition);
    if (parsed) reports.push(parsed);
  }
  return { reports, schedules };
}

/** A failure that carries no answer, for an envelope that came back without data. */
const noAnswer = () => new Error('no data');

/** The report left the server's list meanwhile: told as the server tells a report it no longer has. */
const goneError = () =>
  new HttpError({
    message: 'report not in the list',
    status: 404,
    body: {
      success: false,
      error: {
        code: 'NOT_FOUND',
        message: 'Este relatório não existe mais (foi excluído em outro computador).',
      },
    },
    requestSent: true,
    method: 'GET',
    url: '/v1/portal/supervisor/reports',
  });

export function ReportsPage({ scope }: { scope: SupervisorScopeView }) {
  const tenantFeatures = useSessionStore((s) => s.tenantFeatures);
  const compact = useIsCompact();

  const tanduEnabled = scope.views.includes('tandu');
  const chatEnabled = scope.chatQueues.length > 0;
  const botsEnabled = scope.bots.length > 0;
  const surveysEnabled = scope.surveys;
  const wfmEnabled = tenantFeatures == null || tenantFeatures.includes('wfm');

  const queueNames = useMemo(
    () =>
      nameMap(
        scope.queues,
        (q) => q.queue_number,
        (q) => q.queue_name || q.queue_number,
      ),
    [scope.queues],
  );
  const agentNames = useMemo(
    () =>
      nameMap(
        scope.agents,
        (a) => a.agent_number,
        (a) => a.name || a.agent_number,
      ),
    [scope.agents],
  );
  const chatQueueNames = useMemo(
    () =>
      nameMap(
        scope.chatQueues,
        (q) => String(q.queue_id),
        (q) => q.queue_name || `Fila ${q.queue_id}`,
      ),
    [scope.chatQueues],
  );
  const botNames = useMemo(
    () =>
      nameMap(
        scope.bots,
        (b) => String(b.flow_id),
        (b) => b.flow_name || `Bot ${b.flow_id}`,
      ),
    [scope.bots],
  );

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
  const [results, setResults] = useState<Record<string, ReportResult>>({});
  const [running, setRunning] = useState<Record<string, boolean>>({});
  const [runErrors, setRunErrors] = useState<Record<string, string>>({});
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
  const [flashText, setFlashText] = useState('');
  const [exportMenuOpen, setExportMenuOpen] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [focusName, setFocusName] = useState(0);

  const catalog: ReportCatalog = useMemo(() => buildReportCatalog(catalogInputs), [catalogInputs]);
  const catalogRef = useRef(catalog);
  catalogRef.current = catalog;

  const mounted = useRef(true);
  const runNumbers = useRef(createRunNumbers());
  const flags = useMemo(() => storageFlags(), []);
  const savingRef = useRef(false);
  const detailRef = useRef<HTMLDivElement>(null);
  const flashTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const startedSets = useRef(new Set<FeatureSetKey>());
  const dupToken = useRef(0);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (flashTimer.current) clearTimeout(flashTimer.current);
    };
  }, []);

  const showPageFlash = useCallback((text: string) => {
    if (!mounted.current) return;
    if (flashTimer.current) clearTimeout(flashTimer.current);
    setFlashText(text);
    flashTimer.current = setTimeout(() => {
      flashTimer.current = null;
      setFlashText('');
    }, FLASH_MS);
  }, []);

  const scrollTop = () => detailRef.current?.scrollTo?.({ top: 0 });

  const executeReport = useCallback(async (key: string, definition: ReportDefinition) => {
    const n = runNumbers.current.start(key);
    setRunning((m) => ({ ...m, [key]: true }));
    setRunErrors((m) => ({ ...m, [key]: '' }));
    setLead(null);
    setPage(0);
    const range = resolvePeriod(definition.period);
    const ran = cloneReport(definition);
    const latest = () => mounted.current && runNumbers.current.isLatest(key, n);
    try {
      const answer = await supervisorApi.runReport(buildRunQuery(definition, range));
      if (!latest()) return;
      const data = answer?.success ? (answer.data as ReportRunData | undefined) : undefined;
      if (data) {
        setResults((m) => ({ ...m, [key]: { report: ran, data, range, ranAt: new Date() } }));
        setCatalogInputs((c) => nextCatalogInputs(c, data));
      } else {
        setRunErrors((m) => ({ ...m, [key]: RUN_FAILED_TEXT }));
      }
    } catch (error) {
      if (latest()) setRunErrors((m) => ({ ...m, [key]: runErrorText(error) }));
    } finally {
      if (latest()) setRunning((m) => ({ ...m, [key]: false }));
    }
  }, []);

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

  // The feature preset sets, each looked at again whenever its switch or the list changes.
  const switches: Record<FeatureSetKey, boolean> = {
    tandu: tanduEnabled,
    chats: chatEnabled,
    bots: botsEnabled,
    surveys: surveysEnabled,
    wfm: wfmEnabled,
  };
  useEffect(() => {
    const ready = !loading && loadedOk;
    for (const set of FEATURE_SETS) {
      const look = lookAtFeatureSet(
        set,
        switches[set.key],
        ready,
        startedSets.current.has(set.key),
        reports,
        flags,
      );
      if (look === 'exists') flags.set(set.suffix);
      if (look !== 'create') continue;
      startedSets.current.add(set.key);
      void seedFeatureSet(set, seedApi, flags).then((created) => {
        if (mounted.current && created.length > 0) setReports((list) => [...list, ...created]);
      });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tanduEnabled, chatEnabled, botsEnabled, surveysEnabled, wfmEnabled, loading, loadedOk, reports, flags]);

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

  const exportNames = {
    queueNames,
    agentNames,
    chatQueueNames,
    botNames,
    tanduOptions,
    surveyOptions,
  };

  const exportResult = async (format: ExportFormat, report: ReportDefinition, result: ReportResult) => {
    setExportMenuOpen(false);
    const input: ExportInput = { catalog, report, result, lead, names: exportNames };
    if (format === 'csv') {
      let file;
      try {
        file = csvExportFile(input);
      } catch (failure) {
        appLog.warn('report_export_failed', {
          format,
          message: failure instanceof Error ? failure.message : String(failure),
        });
        showPageFlash('Não foi possível gerar o arquivo');
        return;
      }
      const said = await saveExportFile(file);
      if (said) showPageFlash(said);
      return;
    }
    setExporting(true);
    try {
      const file = format === 'html' ? htmlExportFile(input) : await pdfExportFile(input);
      const said = await saveExportFile(file);
      if (said) showPageFlash(said);
    } catch (failure) {
      appLog.warn('report_export_failed', {
        format,
        message: failure instanceof Error ? failure.message : String(failure),
      });
      showPageFlash('Não foi possível gerar o arquivo');
    } finally {
      if (mounted.current) setExporting(false);
    }
  };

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

  const facts = useMemo(() => {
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

  if (loading) {
    return (
      <div
        className="flex h-full flex-col items-center justify-center gap-3 px-6 text-center"
        data-testid="reports-loading"
        role="status"
      >
        <LoaderCircle size={32} className="animate-spin text-primary-500" aria-label="Carregando" />
        <div className="text-[14px] font-medium text-fg">
          {seeding ? 'Criando os relatórios prontos…' : 'Carregando os relatórios…'}
        </div>
        {seeding && (
          <div className="max-w-[420px] text-[12.5px] text-fg-3">
            Na primeira visita, os relatórios de filas, agentes, chamadas e pausas são criados no servidor.
            Isso leva alguns segundos.
          </div>
        )}
      </div>
    );
  }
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
      <aside
        className={cn(
          'flex min-h-0 shrink-0 flex-col bg-surface',
          compact ? 'w-full' : 'w-[268px] border-r border-line',
          compact && showDetail && 'hidden',
        )}
      >
        <div className="flex h-14 shrink-0 items-center justify-between border-b border-line px-4">
          <h2 className="text-[14px] font-semibold text-fg">Meus relatórios</h2>
          <Button size="sm" variant="primary" icon={<Plus size={14} />} onClick={startNewReport}>
            Novo
          </Button>
        </div>
        <nav aria-label="Relatórios salvos" className="min-h-0 flex-1 overflow-y-auto px-2 py-2">
          {reports.length === 0 ? (
            <p className="px-2 py-3 text-[12.5px] text-fg-3">Nenhum relatório salvo. Crie um em “Novo”.</p>
          ) : (
            REPORT_TYPE_ORDER.filter((type) => reports.some((r) => r.type === type)).map((type) => {
              const Icon = typeIcon(type);
              return (
                <div key={type} className="mb-2" data-testid={`report-group-${type}`}>
                  <div className="flex items-center gap-1.5 px-2 pb-1 pt-2 text-[11px] font-semibold uppercase tracking-wide text-fg-3">
                    <Icon size={12} aria-hidden="true" />
                    {REPORT_TYPES[type].label}
                  </div>
                  {reports
                    .filter((r) => r.type === type)
                    .map((r) => {
                      const current = mode === 'view' && r.id === selectedId;
                      const held = results[resultKey(r)];
                      const sch = schedules[r.id];
                      const line = [
                        PERIOD_LABELS[r.period.kind],
                        describeRows(r.type, r.rowsBy),
                        r.chart.kind !== 'none' ? 'com gráfico' : '',
                        held ? `executado ${clockText(held.ranAt)}` : '',
                      ]
                        .filter((p) => p)
                        .join(' · ');
                      return (
                        <button
                          key={r.id}
                          type="button"
                          aria-current={current ? 'true' : undefined}
                          onClick={() => selectReport(r)}
                          className={cn(
                            'flex w-full flex-col rounded-lg px-2 py-1.5 text-left hover:bg-hover',
                            current && 'bg-selected',
                          )}
                        >
                          <span className="flex w-full items-center gap-1.5">
                            <span
                              className={cn(
                                'min-w-0 flex-1 truncate text-[13px] font-medium',
                                current ? 'text-primary-600 dark:text-primary-300' : 'text-fg',
                              )}
                            >
                              {r.name}
                            </span>
                            {sch && (
                              <span title={`Enviado ${scheduleSummaryText(sch)}`} className="shrink-0">
                                <CalendarClock
                                  size={13}
                                  aria-label={`Enviado ${scheduleSummaryText(sch)}`}
                                  className={
                                    sch.enabled && !sch.paused_by_admin ? 'text-primary-500' : 'text-fg-3'
                                  }
                                />
                              </span>
                            )}
                          </span>
                          <span className="w-full truncate text-[11.5px] text-fg-3" title={line}>
                            {line}
                          </span>
                        </button>
                      );
                    })}
                </div>
              );
            })
          )}
        </nav>
      </aside>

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
              <div className="flex flex-wrap items-center gap-2">
                <h1 className="mr-auto min-w-0 truncate text-[18px] font-semibold text-fg">
                  {shownReport.name || 'Relatório sem nome'}
                </h1>
                {mode === 'preview' ? (
                  <>
                    <Button icon={<Pencil size={15} />} onClick={() => setMode('edit')}>
                      Voltar a editar
                    </Button>
                    <Button
                      variant="primary"
                      icon={<Plus size={15} />}
                      loading={saving}
                      onClick={() => void saveDraft()}
                    >
                      Salvar relatório
                    </Button>
                  </>
                ) : (
                  <>
                    <Button
                      variant="primary"
                      icon={<Play size={15} />}
                      disabled={shownRunning}
                      onClick={() => shownKey && void executeReport(shownKey, shownReport)}
                    >
                      {shownResult ? 'Executar de novo' : 'Executar'}
                    </Button>
                    <Button
                      icon={<Pencil size={15} />}
                      onClick={() => startEditing(cloneReport(shownReport), false)}
                    >
                      Editar
                    </Button>
                    <Button
                      icon={<Copy size={15} />}
                      onClick={() =>
                        setDuplicate({
                          report: shownReport,
                          name: shownReport.name,
                          error: '',
                          saving: false,
                        })
                      }
                    >
                      Duplicar
                    </Button>
                    {scope.scheduleReports && (
                      <Button icon={<CalendarClock size={15} />} onClick={() => setScheduleFor(shownReport)}>
                        {schedule ? 'Envio por e-mail' : 'Enviar por e-mail'}
                      </Button>
                    )}
                    <ExportMenu
                      open={exportMenuOpen && !!shownResult}
                      disabled={rowsEmpty}
                      exporting={exporting}
                      onToggle={() => setExportMenuOpen((o) => !o)}
                      onClose={() => setExportMenuOpen(false)}
                      onPick={(format) => shownResult && void exportResult(format, shownReport, shownResult)}
                    />
                    <IconButton
                      size={36}
                      tone="danger"
                      aria-label="Excluir relatório"
                      title="Excluir relatório"
                      onClick={() => setConfirmDelete(true)}
                    >
                      <Trash2 size={16} />
                    </IconButton>
                  </>
                )}
              </div>
              <ReportFacts report={shownReport} facts={facts} />
              {mode === 'view' && schedule && (
                <button
                  type="button"
                  title={scope.scheduleReports ? 'Ver ou mudar o envio por e-mail' : undefined}
                  onClick={() => scope.scheduleReports && setScheduleFor(shownReport)}
                  className="flex w-fit items-center gap-1.5 text-[12.5px] text-primary-600 hover:underline dark:text-primary-300"
                  data-testid="schedule-line"
                >
                  <CalendarClock size={14} aria-hidden="true" />
                  Enviado {scheduleSummaryText(schedule)} para {recipientsText(schedule.recipients)}
                </button>
              )}
              {mode === 'view' && confirmDelete && (
                <div className="flex flex-wrap items-center gap-2 rounded-lg bg-danger-soft px-3 py-2 text-[13px] text-fg">
                  <span className="mr-auto">
                    Excluir “{shownReport.name}”? Esta ação não pode ser desfeita.
                  </span>
                  <Button size="sm" variant="ghost" onClick={() => setConfirmDelete(false)}>
                    Cancelar
                  </Button>
                  <Button
                    size="sm"
                    variant="danger"
                    icon={<Trash2 size={14} />}
                    loading={deleting}
                    onClick={() => void removeReport(shownReport)}
                  >
                    Excluir
                  </Button>
                </div>
              )}
              {shownError && (
                <div role="alert" className="rounded-lg bg-danger-soft px-3 py-2 text-[13px] text-danger">
                  {shownError}
                </div>
              )}
              {shownResult ? (
                <div
                  className={cn('flex flex-col gap-4', shownRunning && 'pointer-events-none opacity-60')}
                  data-testid="report-result"
                >
                  {shownRunning && (
                    <div className="flex items-center gap-2 text-[13px] text-fg-3">
                      <LoaderCircle size={15} className="animate-spin" aria-hidden="true" />
                      Executando…
                    </div>
                  )}
                  <ReportChartSection cat={catalog} result={shownResult} />
                  <ReportTable
                    cat={catalog}
                    result={shownResult}
                    lead={lead}
                    onSort={(c) => {
                      setLead(c);
                      setPage(0);
                    }}
                    page={page}
                    onPage={setPage}
                    onDrill={(target) => setDrill({ result: shownResult, target })}
                    onOpenSession={(row) => {
                      const type = shownResult.report.type;
                      if (type === 'chats' || type === 'bots') setSessionDrawer({ row, type });
                    }}
                    onOpenRun={setRunDrawer}
                  />
                </div>
              ) : (
                <div className="rounded-xl border border-line bg-surface">
                  {shownRunning ? (
                    <EmptyState
                      icon={({ size }) => (
                        <LoaderCircle size={size} className="animate-spin text-primary-500" />
                      )}
                      title="Executando…"
                    />
                  ) : (
                    <EmptyState
                      icon={Table2}
                      title="Relatório pronto para executar"
                      text={`Os dados de ${resolvePeriod(shownReport.period).label.toLowerCase()} aparecem aqui.`}
                      action={
                        <Button
                          variant="primary"
                          icon={<Play size={15} />}
                          onClick={() => shownKey && void executeReport(shownKey, shownReport)}
                        >
                          Executar
                        </Button>
                      }
                    />
                  )}
                </div>
              )}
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
      {flashText && (
        <div
          role="status"
          className="pointer-events-none fixed bottom-6 left-1/2 z-[60] -translate-x-1/2 rounded-lg bg-fg px-4 py-2 text-[13px] font-medium text-surface shadow-pop"
          data-testid="reports-flash"
        >
          {flashText}
        </div>
      )}
      <ChartTooltip />
    </div>
  );
}

export function ReportChartSection({ cat, result }: { cat: ReportCatalog; result: ReportResult }) {
  const model = useMemo(() => (result.data.rows.length ? buildChartModel(cat, result) : null), [cat, result]);
  if (!model || !hasChartData(model)) return null;
  return <ReportChartCard model={model} />;
}
