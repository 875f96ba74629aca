import { LayoutTemplate, Maximize, MoreHorizontal, Plus, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { IconButton } from '../../core/ui/IconButton';
import { MenuDivider } from '../../core/ui/MenuDivider';
import { MenuItem } from '../../core/ui/MenuItem';
import { MenuSectionLabel } from '../../core/ui/MenuSectionLabel';
import { Popover } from '../../core/ui/Popover';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { ChartTooltip } from '../charts/ChartTooltip';
import type { SupervisorScope } from '../data/supervisorScopeStore';
import { useDashboardData } from '../data/useDashboardData';
import { noteRenderStart, useBenchCommit } from '../../core/bench/feedTiming';
import { AgentActionsDialog } from '../dialogs/AgentActionsDialog';
import { LiveTranscriptPanel } from '../dialogs/LiveTranscriptPanel';
import {
  LAYOUT_PRESETS,
  READY_DASHBOARDS,
  activeDashboard,
  applyLayoutPreset,
  defaultDashboardsModel,
  findNode,
  isValidDashboardsModel,
  newLeaf,
  newNodeId,
  removeLeaf,
  splitLeaf,
  treeNeedsSurveys,
  type DashboardsModel,
  type LayoutNode,
  type Widget,
} from '../model/dashboardModel';
import { useDashboardsStore, useDashboardsUserKey } from '../model/dashboardsStore';
import { useDashboardsSync } from '../model/useDashboardsSync';
import type { CanvasContext } from './canvasTypes';
import { DashboardCanvas } from './DashboardCanvas';
import { setWindowFullscreen } from './fullscreen';
import { LayoutThumb } from './LayoutThumb';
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
import { TabNameInput } from './TabNameInput';
import { WidgetEditor } from './WidgetEditor';

interface UndoToast {
  id: number;
  text: string;
  undo?: () => void;
  /** The document the toast's action left; any other document makes its undo stale. */
  doc: DashboardsModel;
}

type Menu = 'tab' | 'new' | 'layouts' | null;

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
  const ready = READY_DASHBOARDS.filter(
    (r) =>
      !(r.requires === 'chat' && !data.chatEnabled) &&
      !(r.requires === 'bots' && !data.botsEnabled) &&
      !(r.requires === 'surveys' && !data.surveysEnabled),
  );

  const toggleMenu = (m: Exclude<Menu, null>) => setMenu((open) => (open === m ? null : m));
  const transcriptName =
    data.agents.find((a) => String(a.agent_number) === transcriptAgent)?.name || transcriptAgent || '';

  return (
    <div
      className={cn('flex h-full min-h-0 flex-col bg-app text-fg', presentation ? 'gap-2 p-2' : 'gap-3 p-3')}
      style={presentation && !barVisible ? { cursor: 'none' } : undefined}
    >
      {!presentation && (
        <header className="flex h-10 shrink-0 items-center gap-2">
          {!compact && (
            <>
              <h1 className="text-[16px] font-semibold">Dashboard</h1>
              <span className="mx-1 h-5 w-px bg-line" aria-hidden="true" />
            </>
          )}
          <div
            role="tablist"
            aria-label="Dashboards"
            className="flex min-w-0 items-center gap-1 overflow-x-auto"
          >
            {model.dashboards.map((d) =>
              renaming === d.id ? (
                <TabNameInput
                  key={d.id}
                  value={d.name}
                  onDone={(text) => rename(d.id, text)}
                  onCancel={() => setRenaming(null)}
                />
              ) : (
                <button
                  key={d.id}
                  type="button"
                  role="tab"
                  aria-selected={d.id === active.id}
                  title="Duplo clique para renomear"
                  onClick={() => activate(d.id)}
                  onDoubleClick={() => setRenaming(d.id)}
                  className={cn(
                    'h-8 shrink-0 whitespace-nowrap rounded-lg px-3 text-[13px] transition-colors',
                    d.id === active.id
                      ? 'bg-selected font-medium text-primary-700 dark:text-primary-300'
                      : 'text-fg-2 hover:bg-hover',
                  )}
                >
                  {d.name}
                </button>
              ),
            )}
          </div>
          <div className="relative">
            <IconButton size={32} title="Opções" aria-label="Opções" onClick={() => toggleMenu('tab')}>
              <MoreHorizontal size={16} />
            </IconButton>
            <Popover open={menu === 'tab'} onClose={() => setMenu(null)} className="w-[240px] p-1">
              <div role="menu">
                <MenuItem
                  onClick={() => {
                    setMenu(null);
                    setRenaming(active.id);
                  }}
                >
                  Renomear
                </MenuItem>
                <MenuItem onClick={() => addDashboard(active.name, cloneTreeWithNewIds(active.root))}>
                  Duplicar
                </MenuItem>
                <MenuDivider />
                <MenuItem danger disabled={model.dashboards.length < 2} onClick={deleteActive}>
                  Excluir
                </MenuItem>
                <MenuDivider />
                <MenuItem onClick={restoreDefaults}>Restaurar Padrões</MenuItem>
              </div>
            </Popover>
          </div>
          {!compact && (
            <div className="relative">
              <IconButton
                size={32}
                title="Novo dashboard"
                aria-label="Novo dashboard"
                onClick={() => toggleMenu('new')}
              >
                <Plus size={16} />
              </IconButton>
              <Popover open={menu === 'new'} onClose={() => setMenu(null)} className="w-[220px] p-1">
                <div role="menu">
                  <MenuSectionLabel>Novo dashboard</MenuSectionLabel>
                  <MenuItem
                    onClick={() => {
                      startEditing();
                      addDashboard('Novo dashboard', newLeaf());
                    }}
                  >
                    Em branco
                  </MenuItem>
                  <MenuDivider />
                  <MenuSectionLabel>Prontos</MenuSectionLabel>
                  {ready.map((r) => (
                    <MenuItem key={r.name} onClick={() => addDashboard(r.name, r.build())}>
                      {r.name}
                    </MenuItem>
                  ))}
                </div>
              </Popover>
            </div>
          )}
          {!compact && (
            <div className="ml-auto flex shrink-0 items-center gap-2">
              <div className="relative">
                <Button size="sm" onClick={() => toggleMenu('layouts')}>
                  <LayoutTemplate size={14} aria-hidden="true" />
                  Modelos
                </Button>
                <Popover
                  open={menu === 'layouts'}
                  onClose={() => setMenu(null)}
                  align="right"
                  className="w-[320px] p-3"
                >
                  <h3 className="mb-2 text-[12.5px] font-semibold text-fg-2">Dividir a tela</h3>
                  <div className="grid grid-cols-4 gap-2">
                    {presets.map((p) => (
                      <button
                        key={p.key}
                        type="button"
                        onClick={() => applyPreset(p.key)}
                        className="flex flex-col items-center gap-1 rounded-lg p-1.5 text-[11px] text-fg-2 hover:bg-hover"
                      >
                        <span
                          className="block rounded border border-line p-[3px]"
                          style={{ width: 60, height: 40 }}
                        >
                          <LayoutThumb node={p.tree} />
                        </span>
                        {p.label}
                      </button>
                    ))}
                  </div>
                </Popover>
              </div>
              {editing ? (
                <>
                  <Button
                    size="sm"
                    title="Desfaz tudo o que mudou desde Editar layout"
                    onClick={cancelEditing}
                  >
                    Cancelar
                  </Button>
                  <Button
                    size="sm"
                    variant="primary"
                    title="Mantém as mudanças"
                    onClick={() => {
                      snapshot.current = null;
                      setEditing(false);
                    }}
                  >
                    Concluir
                  </Button>
                </>
              ) : (
                <Button size="sm" onClick={startEditing}>
                  Editar layout
                </Button>
              )}
              <IconButton size={32} title="Tela cheia" aria-label="Tela cheia" onClick={startPresentation}>
                <Maximize size={16} />
              </IconButton>
            </div>
          )}
        </header>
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
