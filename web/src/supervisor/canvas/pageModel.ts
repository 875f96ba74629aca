/** The dashboards page's pure steps over the document. */
import { type DashboardsModel, type LayoutNode, type Widget } from '../model/dashboardModel';
import { newNodeId } from '../model/layoutTree';

export const PRESENTATION_BAR_HIDE_MS = 2_500;
export const UNDO_TOAST_MS = 6_000;
export const TAB_NAME_MAX = 40;

export const deepCopy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

/** The name kept when free (ignoring case), else the first "name 2", "name 3"… that no dashboard has. */
export function uniqueDashboardName(name: string, model: Pick<DashboardsModel, 'dashboards'>): string {
  const taken = new Set(model.dashboards.map((d) => d.name.toLowerCase()));
  if (!taken.has(name.toLowerCase())) return name;
  for (let n = 2; ; n += 1) {
    const candidate = `${name} ${n}`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}

/** A typed tab name as it is kept: trimmed, at most 40 characters; empty means keep the old name. */
export function tabNameOf(text: string): string {
  return text.trim().slice(0, TAB_NAME_MAX);
}

export function cloneTreeWithNewIds(node: LayoutNode): LayoutNode {
  if (node.kind === 'leaf') {
    return { kind: 'leaf', id: newNodeId(), widget: node.widget ? (deepCopy(node.widget) as Widget) : null };
  }
  return {
    kind: 'split',
    id: newNodeId(),
    dir: node.dir,
    sizes: [...node.sizes],
    children: node.children.map(cloneTreeWithNewIds),
  };
}

const two = (n: number) => String(n).padStart(2, '0');

export function formatAlertClock(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

export function droppedCardsText(n: number): string {
  return n === 1 ? '1 card não coube no modelo' : `${n} cards não couberam no modelo`;
}
