import { memo } from 'react';
import type { LayoutNode } from '../model/dashboardModel';
import type { CanvasContext } from './canvasTypes';
import { CardFrame } from './CardFrame';
// The layout is a tree drawn by itself: a node may be a split, and a split draws its nodes. Both components
// are only called at render time, long after either module has loaded, so the circle reads no binding early.
// eslint-disable-next-line import-x/no-cycle -- the layout tree's recursion (NodeView and SplitView)
import { SplitView } from './SplitView';

export const NodeView = memo(function NodeView({ node, ctx }: { node: LayoutNode; ctx: CanvasContext }) {
  return node.kind === 'leaf' ? (
    <CardFrame key={node.id} leaf={node} ctx={ctx} />
  ) : (
    <SplitView key={node.id} node={node} ctx={ctx} />
  );
});
