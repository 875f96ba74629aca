import { memo } from 'react';
import type { LayoutNode } from '../model/dashboardModel';
import type { CanvasContext } from './canvasTypes';
import { CardFrame } from './CardFrame';
import { SplitView } from './SplitView';

export const NodeView = memo(function NodeView({ node, ctx }: { node: LayoutNode; ctx: CanvasContext }) {
  return node.kind === 'leaf' ? (
    <CardFrame key={node.id} leaf={node} ctx={ctx} />
  ) : (
    <SplitView key={node.id} node={node} ctx={ctx} />
  );
});
