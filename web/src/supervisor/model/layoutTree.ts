/**
 * The dashboard's split tree as it is edited: new ids, cards and splits, finding a node, splitting a card
 * and removing one (its share going to its neighbour, so the sizes still add up), and the layout presets
 * that rebuild the tree while keeping its cards' widgets in order.
 */
import type { LayoutNode, LeafNode, SplitNode, Widget } from './dashboardModel';

let idCounter = 0;

export function newNodeId(): string {
  const random = Math.random().toString(36).slice(2, 5);
  const id = `n${Date.now().toString(36)}${idCounter.toString(36)}${random}`;
  idCounter += 1;
  return id;
}

export function newLeaf(widget: Widget | null = null): LeafNode {
  return { kind: 'leaf', id: newNodeId(), widget };
}

export function newSplit(dir: 'row' | 'col', sizes: number[], children: LayoutNode[]): SplitNode {
  return { kind: 'split', id: newNodeId(), dir, sizes, children };
}

export function collectLeaves(root: LayoutNode): LeafNode[] {
  const out: LeafNode[] = [];
  const walk = (node: LayoutNode) => {
    if (node.kind === 'leaf') out.push(node);
    else for (const child of node.children) walk(child);
  };
  walk(root);
  return out;
}

export interface FoundNode {
  node: LayoutNode;
  parent: SplitNode | null;
  index: number;
}

export function findNode(root: LayoutNode, id: string): FoundNode | null {
  const walk = (node: LayoutNode, parent: SplitNode | null, index: number): FoundNode | null => {
    if (node.id === id) return { node, parent, index };
    if (node.kind === 'split') {
      for (let i = 0; i < node.children.length; i += 1) {
        const hit = walk(node.children[i], node, i);
        if (hit) return hit;
      }
    }
    return null;
  };
  return walk(root, null, -1);
}

/** Splits a card in place; the new empty card comes right after it. */
export function splitLeaf(
  root: LayoutNode,
  id: string,
  dir: 'row' | 'col',
): { root: LayoutNode; fresh: LeafNode } {
  const fresh = newLeaf();
  const found = findNode(root, id);
  if (!found) return { root, fresh };
  const { node, parent, index } = found;
  if (parent && parent.dir === dir) {
    const share = parent.sizes[index];
    parent.sizes.splice(index, 1, share / 2, share / 2);
    parent.children.splice(index + 1, 0, fresh);
    return { root, fresh };
  }
  const split = newSplit(dir, [50, 50], [node, fresh]);
  if (!parent) return { root: split, fresh };
  parent.children[index] = split;
  return { root, fresh };
}

/** Removes a card in place; its share goes to the neighbour that takes its position, so totals hold. */
export function removeLeaf(root: LayoutNode, id: string): LayoutNode {
  const found = findNode(root, id);
  if (!found) return root;
  const { parent, index } = found;
  if (!parent) return newLeaf();
  const [share] = parent.sizes.splice(index, 1);
  parent.children.splice(index, 1);
  const heir = index < parent.children.length ? index : parent.children.length - 1;
  if (heir >= 0) parent.sizes[heir] = parent.sizes[heir] + share;
  if (parent.children.length === 1) {
    const only = parent.children[0];
    const up = findNode(root, parent.id);
    if (!up || !up.parent) return only;
    up.parent.children[up.index] = only;
  }
  return root;
}

export interface LayoutPreset {
  key: string;
  label: string;
  build(): LayoutNode;
}

const leaves = (n: number) => Array.from({ length: n }, () => newLeaf());
export const THIRDS = [33.34, 33.33, 33.33];

export const LAYOUT_PRESETS: readonly LayoutPreset[] = [
  { key: 'one', label: '1 card', build: () => newLeaf() },
  { key: 'cols2', label: '2 lado a lado', build: () => newSplit('row', [50, 50], leaves(2)) },
  { key: 'rows2', label: '2 empilhados', build: () => newSplit('col', [50, 50], leaves(2)) },
  { key: 'cols3', label: '3 colunas', build: () => newSplit('row', [...THIRDS], leaves(3)) },
  {
    key: 'grid4',
    label: 'Grade 2×2',
    build: () =>
      newSplit('col', [50, 50], [newSplit('row', [50, 50], leaves(2)), newSplit('row', [50, 50], leaves(2))]),
  },
  {
    key: 'bigLeft',
    label: '1 grande + 2',
    build: () => newSplit('row', [62, 38], [newLeaf(), newSplit('col', [50, 50], leaves(2))]),
  },
  {
    key: 'stripTop',
    label: 'Faixa + 2',
    build: () => newSplit('col', [32, 68], [newLeaf(), newSplit('row', [55, 45], leaves(2))]),
  },
  {
    key: 'stripTop3',
    label: 'Faixa + 3',
    build: () => newSplit('col', [36, 64], [newLeaf(), newSplit('row', [...THIRDS], leaves(3))]),
  },
];

/** Rebuilds the tree as a preset, carrying the cards' widgets over in depth-first order. */
export function applyLayoutPreset(root: LayoutNode, key: string): { root: LayoutNode; dropped: number } {
  const widgets = collectLeaves(root)
    .map((leaf) => leaf.widget)
    .filter((w): w is Widget => w != null);
  const preset = LAYOUT_PRESETS.find((p) => p.key === key) ?? LAYOUT_PRESETS[0];
  const next = preset.build();
  const slots = collectLeaves(next);
  slots.forEach((leaf, i) => {
    if (i < widgets.length) leaf.widget = widgets[i];
  });
  return { root: next, dropped: Math.max(0, widgets.length - slots.length) };
}
