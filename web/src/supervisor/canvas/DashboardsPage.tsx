import { X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { ChartTooltip } from '../charts/ChartTooltip';
import type { SupervisorScope } from '../data/supervisorScopeStore';
import { useDashboardData } from '../data/useDashboardData';
import { noteRenderStart, useBenchCommit } from '../../core/bench/feedTiming';
import { AgentActionsDialog } from '../dialogs/AgentActionsDialog';
import { LiveTranscriptPanel } from '../dialogs/LiveTranscriptPanel';
import {
  activeDashboard,
  isValidDashboardsModel,
  treeNeedsSurveys,
  type DashboardsModel,
  type LayoutNode,
  type Widget,
} from '../model/dashboardModel';
import {
  LAYOUT_PRESETS,
  applyLayoutPreset,
  findNode,
  newLeaf,
  newNodeId,
  removeLeaf,
  splitLeaf,
} from '../model/layoutTree';
import { defaultDashboardsModel } from '../model/readyDashboards';
import { useDashboardsStore, useDashboardsUserKey } from '../model/dashboardsStore';
import { useDashboardsSync } from '../model/useDashboardsSync';
import type { CanvasContext } from './canvasTypes';
import { DashboardCanvas } from './DashboardCanvas';
import { DashboardsToolbar, type ToolbarActions, type ToolbarMenu } from './DashboardsToolbar';
import { setWindowFullscreen } from './fullscreen';
import {
  PRESENTATION_BAR_HIDE_MS,
  UNDO_TOAST_MS,
  cloneTreeWithNewIds,
  deepCopy,
  droppedCardsText,
  tabNameOf,
  uniqueDashboardName,
} from './pageModel';
import { roundShares } from './splitMath';
import { SurveyAlertStrip } from './SurveyAlertStrip';
import { WidgetEditor } from './WidgetEditor';

interface UndoToast {
  id: number;
  text: string;
  undo?: () => void;
  /** The document the toast's action left; any other document makes its undo stale. */
  doc: DashboardsModel;
}

type Menu = ToolbarMenu;

interface Configured {
  leafId: string;
  widget: Widget | null;
}

/** The supervisor's wall-board screen and the only writer of the dashboards document. */
export function DashboardsPage({ scope }: { scope: SupervisorScope }) {
  noteRenderStart();
  const userKey = useDashboardsUserKey();
  const stored = useDashboardsStore((s) => s.byUser[userKey]);
  const presentation = useDashboardsStore((s) => s.presentation);
  const save = useDashboardsStore((s) => s.save);
  const setPresentation = useDashboardsStore((s) => s.setPresentation);
  const compact = useIsCompact();

  const fallback = useMemo(() => defaultDashboardsModel(), []);
  const valid = isValidDashboardsModel(stored);
  // Stored before the sync takes its mount snapshot, so a first-time default counts as untouched.
  const seeded = useRef('');
  if (!valid && seeded.current !== userKey) {
    seeded.current = userKey;
    useDashboardsStore.getState().save(userKey, fallback);
  }
  useEffect(() => {
    if (!valid) useDashboardsStore.getState().save(userKey, fallback);
  }, [valid, userKey, fallback]);
  useDashboardsSync(userKey);

  const model: DashboardsModel = valid ? stored : fallback;
  const active = activeDashboard(model);
  const needsSurveys = useMemo(() => treeNeedsSurveys(active.root), [active.root]);
  const data = useDashboardData(scope, needsSurveys);
  useBenchCommit();

  const [editing, setEditing] = useState(false);
  const snapshot = useRef<DashboardsModel | null>(null);
  const [configured, setConfigured] = useState<Configured | null>(null);
  const [menu, setMenu] = useState<Menu>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [toast, setToast] = useState<UndoToast | null>(null);
  const [barVisible, setBarVisible] = useState(true);
  const [agentDialog, setAgentDialog] = useState<string | null>(null);
  const [transcriptAgent, setTranscriptAgent] = useState<string | null>(null);

  const modelRef = useRef(model);
  modelRef.current = model;

  /** One change = one deep copy of the document as it is now, changed, saved once. */
  const change = useCallback(
    (apply: (copy: DashboardsModel) => void): DashboardsModel => {
      const copy = deepCopy(modelRef.current);
      apply(copy);
      save(userKey, copy);
      modelRef.current = copy;
      return copy;
    },
    [save, userKey],
  );

  const showToast = useCallback((text: string, doc: DashboardsModel, undo?: () => void) => {
    setToast({ id: Date.now(), text, undo, doc });
  }, []);

  const changeWithUndo = useCallback(
    (text: string, apply: (copy: DashboardsModel) => void) => {
      const before = deepCopy(modelRef.current);
      const after = change(apply);
      showToast(text, after, () => {
        save(userKey, before);
        modelRef.current = before;
      });
    },
    [change, save, showToast, userKey],
  );

  const changeLayout = useCallback(
    (fn: (root: LayoutNode) => LayoutNode) =>
      change((copy) => {
        const dash = activeDashboard(copy);
        dash.root = fn(dash.root);
      }),
    [change],
  );

  // An undo puts back a whole earlier document: once the document has moved on (another change, the
  // server's copy), that would throw the newer work away, so the offer ends.
  useEffect(() => {
    if (toast && stored !== toast.doc) setToast(null);
  }, [stored, toast]);

  useEffect(() => {
    if (!toast) return undefined;
    const timer = setTimeout(() => setToast((t) => (t && t.id === toast.id ? null : t)), UNDO_TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const closeTransient = () => {
    setMenu(null);
    setConfigured(null);
  };

  const startEditing = () => {
    if (editing) return;
    snapshot.current = deepCopy(modelRef.current);
    setEditing(true);
  };

  const addDashboard = (name: string, root: LayoutNode) => {
    change((copy) => {
      const id = newNodeId();
      copy.dashboards.push({ id, name: uniqueDashboardName(name, copy), root });
      copy.active = id;
    });
    closeTransient();
  };

  const activate = (id: string) => {
    if (id !== active.id) change((copy) => void (copy.active = id));
    setConfigured(null);
  };

  const rename = (id: string, text: string) => {
    const name = tabNameOf(text);
    if (name) {
      change((copy) => {
        const dash = copy.dashboards.find((d) => d.id === id);
        if (dash) dash.name = name;
      });
    }
    setRenaming(null);
  };

  const deleteActive = () => {
    if (model.dashboards.length < 2) return;
    const victim = active;
    changeWithUndo(`Dashboard "${victim.name}" excluído`, (copy) => {
      const index = copy.dashboards.findIndex((d) => d.id === victim.id);
      copy.dashboards.splice(index, 1);
      copy.active = copy.dashboards[Math.max(0, index - 1)].id;
    });
    closeTransient();
  };

  const restoreDefaults = () => {
    const fresh = defaultDashboardsModel();
    changeWithUndo('Dashboards restaurados para o padrão', (copy) => {
      copy.version = fresh.version;
      copy.dashboards = fresh.dashboards;
      copy.active = fresh.active;
    });
    closeTransient();
    snapshot.current = null;
    setEditing(false);
  };

  const applyPreset = (key: string) => {
    const { dropped } = applyLayoutPreset(deepCopy(active.root), key);
    const apply = (copy: DashboardsModel) => {
      const dash = activeDashboard(copy);
      dash.root = applyLayoutPreset(dash.root, key).root;
    };
    if (dropped > 0) changeWithUndo(droppedCardsText(dropped), apply);
    else change(apply);
    closeTransient();
  };

  const cancelEditing = () => {
    const before = snapshot.current;
    const discarded = deepCopy(modelRef.current);
    snapshot.current = null;
    setEditing(false);
    closeTransient();
    setRenaming(null);
    if (before && JSON.stringify(before) !== JSON.stringify(discarded)) {
      const restored = deepCopy(before);
      save(userKey, restored);
      modelRef.current = restored;
      showToast('Alterações descartadas', restored, () => {
        save(userKey, discarded);
        modelRef.current = discarded;
        snapshot.current = before;
        setEditing(true);
      });
    }
  };

  const startPresentation = () => {
    snapshot.current = null;
    setEditing(false);
    closeTransient();
    setBarVisible(true);
    setPresentation(true);
    void setWindowFullscreen(true);
  };
  const endPresentation = useCallback(() => {
    setPresentation(false);
    void setWindowFullscreen(false);
  }, [setPresentation]);

  useEffect(() => {
    if (!presentation) return undefined;
    let timer = setTimeout(() => setBarVisible(false), PRESENTATION_BAR_HIDE_MS);
    const onMove = () => {
      setBarVisible(true);
      clearTimeout(timer);
      timer = setTimeout(() => setBarVisible(false), PRESENTATION_BAR_HIDE_MS);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') endPresentation();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('mousemove', onMove);
    window.addEventListener('keydown', onKey);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('keydown', onKey);
    };
  }, [presentation, endPresentation]);

  useEffect(
    () => () => {
      if (useDashboardsStore.getState().presentation) {
        useDashboardsStore.getState().setPresentation(false);
        void setWindowFullscreen(false);
      }
    },
    [],
  );

  const agentsAllowed = data.agentActions || data.liveTranscription || data.callMonitoring;
  // One function for the page's life, so the agents' rows that did not change are not drawn again.
  const openAgentDialog = useCallback((n: string) => setAgentDialog(n), []);

  const actions: Omit<CanvasContext, 'editing' | 'presentation' | 'openAgent'> = {
    changeWidget: (leafId, edit) =>
      changeLayout((root) => {
        const found = findNode(root, leafId);
        if (found && found.node.kind === 'leaf' && found.node.widget) edit(found.node.widget);
        return root;
      }),
    setWidget: (leafId, widget) =>
      changeLayout((root) => {
        const found = findNode(root, leafId);
        if (found && found.node.kind === 'leaf') found.node.widget = widget ? deepCopy(widget) : null;
        return root;
      }),
    setSizes: (splitId, shares) =>
      changeLayout((root) => {
        const found = findNode(root, splitId);
        if (found && found.node.kind === 'split' && found.node.children.length === shares.length) {
          found.node.sizes = roundShares(shares);
        }
        return root;
      }),
    splitCard: (leafId, dir) => changeLayout((root) => splitLeaf(root, leafId, dir).root),
    removeCard: (leafId) => {
      const found = findNode(active.root, leafId);
      const apply = (copy: DashboardsModel) => {
        const dash = activeDashboard(copy);
        dash.root = removeLeaf(dash.root, leafId);
      };
      if (found && found.node.kind === 'leaf' && found.node.widget) changeWithUndo('Card removido', apply);
      else change(apply);
      if (configured?.leafId === leafId) setConfigured(null);
    },
    configure: (leafId) => {
      const found = findNode(active.root, leafId);
      const widget =
        found && found.node.kind === 'leaf' && found.node.widget ? deepCopy(found.node.widget) : null;
      setConfigured({ leafId, widget });
    },
  };
  // The canvas gets functions that call this draw's actions, so its splits and frames see the same context
  // from one feed frame to the next.
  const latestActions = useRef(actions);
  latestActions.current = actions;
  const openAgent = agentsAllowed ? openAgentDialog : undefined;
  const ctx = useMemo<CanvasContext>(
    () => ({
      editing,
      presentation,
      openAgent,
      changeWidget: (leafId, edit) => latestActions.current.changeWidget(leafId, edit),
      setWidget: (leafId, widget) => latestActions.current.setWidget(leafId, widget),
      setSizes: (splitId, shares) => latestActions.current.setSizes(splitId, shares),
      splitCard: (leafId, dir) => latestActions.current.splitCard(leafId, dir),
      removeCard: (leafId) => latestActions.current.removeCard(leafId),
      configure: (leafId) => latestActions.current.configure(leafId),
    }),
    [editing, presentation, openAgent],
  );

  const configuredLeaf = configured ? findNode(active.root, configured.leafId) : null;
  const editorWidget =
    configuredLeaf && configuredLeaf.node.kind === 'leaf' ? configuredLeaf.node.widget : null;

  const cancelEditor = () => {
    const remembered = configured?.widget ?? null;
    const leafId = configured?.leafId ?? '';
    setConfigured(null);
    if (!remembered || !editorWidget || JSON.stringify(remembered) === JSON.stringify(editorWidget)) return;
    const current = deepCopy(editorWidget);
    ctx.setWidget(leafId, remembered);
    showToast('Alterações do card descartadas', modelRef.current, () => ctx.setWidget(leafId, current));
  };

  const presets = useMemo(
    () => LAYOUT_PRESETS.map((p) => ({ key: p.key, label: p.label, tree: p.build() })),
    [],
  );
  const toolbar: ToolbarActions = {
    toggleMenu: (m) => setMenu((open) => (open === m ? null : m)),
    closeMenu: () => setMenu(null),
    activate,
    startRenaming: (id) => setRenaming(id),
    rename,
    cancelRenaming: () => setRenaming(null),
    renameActive: () => {
      setMenu(null);
      setRenaming(active.id);
    },
    duplicate: () => addDashboard(active.name, cloneTreeWithNewIds(active.root)),
    deleteActive,
    restoreDefaults,
    addBlank: () => {
      startEditing();
      addDashboard('Novo dashboard', newLeaf());
    },
    addReady: (r) => addDashboard(r.name, r.build()),
    applyPreset,
    startEditing,
    cancelEditing,
    finishEditing: () => {
      snapshot.current = null;
      setEditing(false);
    },
    startPresentation,
  };
  // The toolbar gets functions that call this draw's actions, so a feed frame does not draw it again.
  const latestToolbar = useRef(toolbar);
  latestToolbar.current = toolbar;
  const toolbarActions = useMemo<ToolbarActions>(
    () => ({
      toggleMenu: (m) => latestToolbar.current.toggleMenu(m),
      closeMenu: () => latestToolbar.current.closeMenu(),
      activate: (id) => latestToolbar.current.activate(id),
      startRenaming: (id) => latestToolbar.current.startRenaming(id),
      rename: (id, text) => latestToolbar.current.rename(id, text),
      cancelRenaming: () => latestToolbar.current.cancelRenaming(),
      renameActive: () => latestToolbar.current.renameActive(),
      duplicate: () => latestToolbar.current.duplicate(),
      deleteActive: () => latestToolbar.current.deleteActive(),
      restoreDefaults: () => latestToolbar.current.restoreDefaults(),
      addBlank: () => latestToolbar.current.addBlank(),
      addReady: (r) => latestToolbar.current.addReady(r),
      applyPreset: (key) => latestToolbar.current.applyPreset(key),
      startEditing: () => latestToolbar.current.startEditing(),
      cancelEditing: () => latestToolbar.current.cancelEditing(),
      finishEditing: () => latestToolbar.current.finishEditing(),
      startPresentation: () => latestToolbar.current.startPresentation(),
    }),
    [],
  );
  const transcriptName =
    data.agents.find((a) => String(a.agent_number) === transcriptAgent)?.name || transcriptAgent || '';

  return (
    <div
      // In presentation mode the top keeps the floating bar's height free, so the bar never lies over the
      // first cards' headers, and the canvas does not jump as the bar comes and goes.
      className={cn(
        'flex h-full min-h-0 flex-col bg-app text-fg',
        presentation ? 'gap-2 p-2 pt-[62px]' : 'gap-3 p-3',
      )}
      style={presentation && !barVisible ? { cursor: 'none' } : undefined}
    >
      {!presentation && (
        <DashboardsToolbar
          model={model}
          activeId={active.id}
          compact={compact}
          menu={menu}
          renaming={renaming}
          editing={editing}
          chatEnabled={data.chatEnabled}
          botsEnabled={data.botsEnabled}
          surveysEnabled={data.surveysEnabled}
          presets={presets}
          actions={toolbarActions}
        />
      )}
      <SurveyAlertStrip data={data} />
      <main className="relative min-h-0 flex-1">
        <DashboardCanvas key={active.id} root={active.root} ctx={ctx} data={data} />
      </main>

      {presentation && (
        <div
          data-testid="presentation-bar"
          data-visible={barVisible ? 'true' : 'false'}
          className={cn(
            'fixed left-1/2 top-3 z-50 flex -translate-x-1/2 items-center gap-1 rounded-xl border border-line bg-surface/95 p-1 shadow-xl transition-opacity duration-300',
            barVisible ? 'opacity-100' : 'pointer-events-none opacity-0',
          )}
        >
          {model.dashboards.map((d) => (
            <button
              key={d.id}
              type="button"
              aria-pressed={d.id === active.id}
              onClick={() => activate(d.id)}
              className={cn(
                'h-8 whitespace-nowrap rounded-lg px-3 text-[13px]',
                d.id === active.id
                  ? 'bg-selected font-medium text-primary-700 dark:text-primary-300'
                  : 'text-fg-2 hover:bg-hover',
              )}
            >
              {d.name}
            </button>
          ))}
          <span className="mx-1 h-5 w-px bg-line" aria-hidden="true" />
          <Button size="sm" variant="ghost" onClick={endPresentation}>
            Sair da tela cheia
          </Button>
        </div>
      )}

      {configured && editorWidget && (
        <WidgetEditor
          widget={editorWidget}
          data={data}
          onChange={(edit) => ctx.changeWidget(configured.leafId, edit)}
          onReplace={(w) => ctx.setWidget(configured.leafId, w)}
          onSave={() => setConfigured(null)}
          onCancel={cancelEditor}
        />
      )}

      {toast && (
        <div
          role="status"
          className="fixed bottom-6 left-1/2 z-[70] flex -translate-x-1/2 items-center gap-3 rounded-xl bg-fg px-4 py-2.5 text-[13px] text-app shadow-xl"
        >
          <span>{toast.text}</span>
          {toast.undo && (
            <button
              type="button"
              className="font-semibold text-primary-300 hover:underline"
              onClick={() => {
                const undo = toast.undo;
                setToast(null);
                undo?.();
              }}
            >
              Desfazer
            </button>
          )}
          <button
            type="button"
            title="Fechar"
            aria-label="Fechar"
            onClick={() => setToast(null)}
            className="text-app/70 hover:text-app"
          >
            <X size={14} />
          </button>
        </div>
      )}

      {agentDialog && agentsAllowed && (
        <AgentActionsDialog
          agentNumber={agentDialog}
          data={data}
          onClose={() => setAgentDialog(null)}
          onTranscript={data.liveTranscription ? (n) => setTranscriptAgent(n) : undefined}
        />
      )}
      {transcriptAgent && (
        <LiveTranscriptPanel
          agentNumber={transcriptAgent}
          agentName={transcriptName}
          onClose={() => setTranscriptAgent(null)}
        />
      )}
      <ChartTooltip />
    </div>
  );
}
