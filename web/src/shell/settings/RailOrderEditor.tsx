import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { GripVertical } from 'lucide-react';
import { hasKnowledgeBases, useKnowledgeStore } from '../../agent/knowledge/knowledgeStore';
import { Button } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { useSupervisorScopeStore } from '../../supervisor/data/supervisorScopeStore';
import { oneLineLabel, visibleNavItems, type NavKey } from '../nav/navItems';

export interface RailOrderEditorProps {
  hasFeature: (name: string) => boolean;
  tabOrder: readonly string[];
  setTabOrder: (order: string[]) => void;
}

/** `keys` with `dragged` taken out and put in where `target` stood. */
export function movedOrder(keys: readonly string[], dragged: string, target: string): string[] {
  const from = keys.indexOf(dragged);
  const to = keys.indexOf(target);
  if (from < 0 || to < 0 || from === to) return [...keys];
  const next = [...keys];
  next.splice(from, 1);
  next.splice(to, 0, dragged);
  return next;
}

export function RailOrderEditor({ hasFeature, tabOrder, setTabOrder }: RailOrderEditorProps) {
  const views = useSupervisorScopeStore((s) => s.views);
  const knowledge = useKnowledgeStore(hasKnowledgeBases);
  const items = useMemo(
    () =>
      visibleNavItems(hasFeature, tabOrder, Array.isArray(views) ? views : [], knowledge).filter(
        (item) => !item.pinned,
      ),
    [hasFeature, tabOrder, views, knowledge],
  );
  const [dragged, setDragged] = useState<NavKey | null>(null);
  const [target, setTarget] = useState<NavKey | null>(null);

  // The release is read from the document, so the values it needs live in a ref.
  const drag = useRef({ dragged, target, items, setTabOrder });
  drag.current = { dragged, target, items, setTabOrder };

  useEffect(() => {
    if (!dragged) return;
    const finish = () => {
      const { dragged: from, target: to, items: rows, setTabOrder: store } = drag.current;
      setDragged(null);
      setTarget(null);
      if (!from || !to || from === to) return;
      store(
        movedOrder(
          rows.map((r) => r.key),
          from,
          to,
        ),
      );
    };
    document.addEventListener('pointerup', finish);
    document.addEventListener('pointercancel', finish);
    return () => {
      document.removeEventListener('pointerup', finish);
      document.removeEventListener('pointercancel', finish);
    };
  }, [dragged]);

  const start = (key: NavKey, event: ReactPointerEvent<HTMLLIElement>) => {
    if (event.button !== 0) return;
    // No native drag image and no text selection while a row is carried.
    event.preventDefault();
    // A touch pointer is captured by the row it started on; let the rows under the finger see it.
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
    setDragged(key);
    setTarget(null);
  };

  return (
    <div>
      <ul className="flex flex-col gap-1" data-testid="rail-order">
        {items.map((item) => {
          const Icon = item.icon;
          return (
            <li
              key={item.key}
              data-rail-key={item.key}
              onPointerDown={(e) => start(item.key, e)}
              onPointerMove={() => {
                if (dragged && target !== item.key) setTarget(item.key);
              }}
              onDragStart={(e) => e.preventDefault()}
              className={cn(
                'flex cursor-grab touch-none select-none items-center gap-2 rounded-lg border px-2 py-2',
                'text-[13px] text-fg',
                dragged === item.key && 'opacity-40',
                dragged && target === item.key && dragged !== item.key
                  ? 'border-primary-400 bg-selected'
                  : 'border-line bg-surface',
              )}
            >
              <GripVertical size={14} className="text-fg-3" aria-hidden="true" />
              <Icon size={16} aria-hidden="true" />
              <span>{oneLineLabel(item)}</span>
            </li>
          );
        })}
      </ul>
      <p className="pt-3 text-[12px] text-fg-3">Arraste para reordenar os itens da barra lateral.</p>
      {tabOrder.length > 0 ? (
        <div className="pt-2">
          <Button size="sm" onClick={() => setTabOrder([])}>
            Restaurar padrão
          </Button>
        </div>
      ) : null}
    </div>
  );
}
