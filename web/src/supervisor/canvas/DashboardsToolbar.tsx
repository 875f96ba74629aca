import { LayoutTemplate, Maximize, MoreHorizontal, Plus } from 'lucide-react';
import { memo } from 'react';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { IconButton } from '../../core/ui/IconButton';
import { MenuDivider } from '../../core/ui/MenuDivider';
import { MenuItem } from '../../core/ui/MenuItem';
import { MenuSectionLabel } from '../../core/ui/MenuSectionLabel';
import { Popover } from '../../core/ui/Popover';
import { type DashboardsModel, type LayoutNode } from '../model/dashboardModel';
import { READY_DASHBOARDS, type ReadyDashboard } from '../model/readyDashboards';
import { LayoutThumb } from './LayoutThumb';
import { TabNameInput } from './TabNameInput';

export type ToolbarMenu = 'tab' | 'new' | 'layouts' | null;

/** What the toolbar's controls do; the page hands one object for its life that calls its latest actions. */
export interface ToolbarActions {
  toggleMenu(menu: Exclude<ToolbarMenu, null>): void;
  closeMenu(): void;
  activate(id: string): void;
  startRenaming(id: string): void;
  rename(id: string, text: string): void;
  cancelRenaming(): void;
  renameActive(): void;
  duplicate(): void;
  deleteActive(): void;
  restoreDefaults(): void;
  addBlank(): void;
  addReady(ready: ReadyDashboard): void;
  applyPreset(key: string): void;
  startEditing(): void;
  cancelEditing(): void;
  finishEditing(): void;
  startPresentation(): void;
}

export interface LayoutPresetThumb {
  key: string;
  label: string;
  tree: LayoutNode;
}

interface DashboardsToolbarProps {
  model: DashboardsModel;
  activeId: string;
  compact: boolean;
  menu: ToolbarMenu;
  renaming: string | null;
  editing: boolean;
  chatEnabled: boolean;
  botsEnabled: boolean;
  surveysEnabled: boolean;
  presets: readonly LayoutPresetThumb[];
  actions: ToolbarActions;
}

// Every feed frame draws the page again; its tabs, menus and buttons change only with the document, the
// open menu or the editing mode.
function DashboardsToolbarView({
  model,
  activeId,
  compact,
  menu,
  renaming,
  editing,
  chatEnabled,
  botsEnabled,
  surveysEnabled,
  presets,
  actions,
}: DashboardsToolbarProps) {
  const ready = READY_DASHBOARDS.filter(
    (r) =>
      !(r.requires === 'chat' && !chatEnabled) &&
      !(r.requires === 'bots' && !botsEnabled) &&
      !(r.requires === 'surveys' && !surveysEnabled),
  );
  return (
    <header className="flex h-10 shrink-0 items-center gap-2">
      {!compact && (
        <>
          <h1 className="text-[16px] font-semibold">Dashboard</h1>
          <span className="mx-1 h-5 w-px bg-line" aria-hidden="true" />
        </>
      )}
      <div role="tablist" aria-label="Dashboards" className="flex min-w-0 items-center gap-1 overflow-x-auto">
        {model.dashboards.map((d) =>
          renaming === d.id ? (
            <TabNameInput
              key={d.id}
              value={d.name}
              onDone={(text) => actions.rename(d.id, text)}
              onCancel={actions.cancelRenaming}
            />
          ) : (
            <button
              key={d.id}
              type="button"
              role="tab"
              aria-selected={d.id === activeId}
              title="Duplo clique para renomear"
              onClick={() => actions.activate(d.id)}
              onDoubleClick={() => actions.startRenaming(d.id)}
              className={cn(
                'h-8 shrink-0 whitespace-nowrap rounded-lg px-3 text-[13px] transition-colors',
                d.id === activeId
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
        <IconButton size={32} title="Opções" aria-label="Opções" onClick={() => actions.toggleMenu('tab')}>
          <MoreHorizontal size={16} />
        </IconButton>
        <Popover open={menu === 'tab'} onClose={actions.closeMenu} className="w-[240px] p-1">
          <div role="menu">
            <MenuItem onClick={actions.renameActive}>Renomear</MenuItem>
            <MenuItem onClick={actions.duplicate}>Duplicar</MenuItem>
            <MenuDivider />
            <MenuItem danger disabled={model.dashboards.length < 2} onClick={actions.deleteActive}>
              Excluir
            </MenuItem>
            <MenuDivider />
            <MenuItem onClick={actions.restoreDefaults}>Restaurar Padrões</MenuItem>
          </div>
        </Popover>
      </div>
      {!compact && (
        <div className="relative">
          <IconButton
            size={32}
            title="Novo dashboard"
            aria-label="Novo dashboard"
            onClick={() => actions.toggleMenu('new')}
          >
            <Plus size={16} />
          </IconButton>
          <Popover open={menu === 'new'} onClose={actions.closeMenu} className="w-[220px] p-1">
            <div role="menu">
              <MenuSectionLabel>Novo dashboard</MenuSectionLabel>
              <MenuItem onClick={actions.addBlank}>Em branco</MenuItem>
              <MenuDivider />
              <MenuSectionLabel>Prontos</MenuSectionLabel>
              {ready.map((r) => (
                <MenuItem key={r.name} onClick={() => actions.addReady(r)}>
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
            <Button size="sm" onClick={() => actions.toggleMenu('layouts')}>
              <LayoutTemplate size={14} aria-hidden="true" />
              Modelos
            </Button>
            <Popover
              open={menu === 'layouts'}
              onClose={actions.closeMenu}
              align="right"
              className="w-[320px] p-3"
            >
              <h3 className="mb-2 text-[12.5px] font-semibold text-fg-2">Dividir a tela</h3>
              <div className="grid grid-cols-4 gap-2">
                {presets.map((p) => (
                  <button
                    key={p.key}
                    type="button"
                    onClick={() => actions.applyPreset(p.key)}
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
                onClick={actions.cancelEditing}
              >
                Cancelar
              </Button>
              <Button size="sm" variant="primary" title="Mantém as mudanças" onClick={actions.finishEditing}>
                Concluir
              </Button>
            </>
          ) : (
            <Button size="sm" onClick={actions.startEditing}>
              Editar layout
            </Button>
          )}
          <IconButton
            size={32}
            title="Tela cheia"
            aria-label="Tela cheia"
            onClick={actions.startPresentation}
          >
            <Maximize size={16} />
          </IconButton>
        </div>
      )}
    </header>
  );
}

export const DashboardsToolbar = memo(DashboardsToolbarView);
