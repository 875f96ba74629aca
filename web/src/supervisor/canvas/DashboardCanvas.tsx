import { LayoutDashboard } from 'lucide-react';
import { EmptyState } from '../../core/ui/EmptyState';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { type LayoutNode } from '../model/dashboardModel';
import { collectLeaves } from '../model/layoutTree';
import type { DashboardData } from '../data/dashboardTypes';
import { CanvasData } from './CanvasData';
import type { CanvasContext } from './canvasTypes';
import { CardFrame } from './CardFrame';
import { NodeView } from './NodeView';

export function StackedCards({ root, ctx }: { root: LayoutNode; ctx: CanvasContext }) {
  const cards = collectLeaves(root).filter((leaf) => leaf.widget != null);
  if (cards.length === 0) {
    return (
      <EmptyState
        icon={LayoutDashboard}
        title="Dashboard vazio"
        text="Monte o dashboard no Quilmo do computador"
        className="h-full"
      />
    );
  }
  return (
    <div data-testid="stacked-cards" className="flex h-full flex-col gap-3 overflow-y-auto p-1">
      {cards.map((leaf) => (
        <div key={leaf.id} className="shrink-0" style={{ height: leaf.widget?.type === 'hero' ? 200 : 380 }}>
          <CardFrame leaf={leaf} ctx={ctx} />
        </div>
      ))}
    </div>
  );
}

export function DashboardCanvas({
  root,
  ctx,
  data,
}: {
  root: LayoutNode;
  ctx: CanvasContext;
  data: DashboardData;
}) {
  const compact = useIsCompact();
  return (
    <CanvasData data={data}>
      {compact ? (
        <StackedCards root={root} ctx={ctx} />
      ) : (
        <div className="h-full w-full min-h-0 min-w-0">
          <NodeView node={root} ctx={ctx} />
        </div>
      )}
    </CanvasData>
  );
}
