/**
 * The dashboards document: tabs, each a split tree of cards holding one widget. It is written to the server
 * and read back by other versions of the client, so unknown widget types and fields pass through untouched.
 */
import {
  CALL_SURVEY_METRIC_KEYS,
  DEFAULT_AGENT_COLUMNS,
  DEFAULT_AGENT_STAT_COLUMNS,
  DEFAULT_BOT_CARD_METRICS,
  DEFAULT_BOT_COLUMNS,
  DEFAULT_CHAT_CARD_METRICS,
  DEFAULT_CHAT_COLUMNS,
  DEFAULT_KPI_METRICS,
  DEFAULT_QUEUE_COLUMNS,
  DEFAULT_SURVEY_CARD_METRICS,
  DEFAULT_SURVEY_COLUMNS,
  DEFAULT_TANDU_METRICS,
  HERO_METRIC_BY_KEY,
} from '../catalogues/metrics';
import { isRecord } from '../../core/guard/shape';

export type WidgetFormat = 'table' | 'chart' | 'both' | 'cards';

export interface WidgetSort {
  key: string;
  dir: 1 | -1;
}

/** An alert rule as the document stores it; its meaning belongs to the alert rules. */
export interface StoredAlertRule {
  id?: string;
  metric?: string;
  [field: string]: unknown;
}

export interface Widget {
  type: string;
  format: string;
  queues: string[];
  title: string;
  sort?: WidgetSort | null;
  alerts?: StoredAlertRule[];
  metrics?: string[];
  rotate?: boolean;
  columns?: string[];
  chart?: string;
  chatQueues?: number[];
  metric?: string;
  tanduMetrics?: string[];
  tanduBy?: string;
  tanduChart?: string;
  chatMetrics?: string[];
  chatChart?: string;
  bots?: number[];
  botMetrics?: string[];
  botChart?: string;
  surveyMetrics?: string[];
  surveyBy?: string;
  surveyChart?: string;
  [field: string]: unknown;
}

export interface LeafNode {
  kind: 'leaf';
  id: string;
  widget: Widget | null;
}

export interface SplitNode {
  kind: 'split';
  id: string;
  dir: 'row' | 'col';
  sizes: number[];
  children: LayoutNode[];
}

export type LayoutNode = LeafNode | SplitNode;

export interface Dashboard {
  id: string;
  name: string;
  root: LayoutNode;
}

export interface DashboardsModel {
  version: number;
  dashboards: Dashboard[];
  active: string;
}

export const WIDGET_FORMAT_LABELS: Record<WidgetFormat, string> = {
  table: 'Tabela',
  chart: 'Gráfico',
  both: 'Gráfico + tabela',
  cards: 'Cartões',
};

export interface WidgetTypeDef {
  label: string;
  description: string;
  formats: WidgetFormat[];
}

export const WIDGET_TYPE_ORDER = [
  'kpis',
  'queues',
  'callers',
  'agents',
  'hourly',
  'agentStats',
  'service',
  'waitBands',
  'hero',
  'tandu',
  'chats',
  'chatSessions',
  'bots',
  'surveys',
] as const;

export type WidgetType = (typeof WIDGET_TYPE_ORDER)[number];

export const WIDGET_TYPES: Record<WidgetType, WidgetTypeDef> = {
  kpis: {
    label: 'Indicadores',
    description: 'Números grandes das filas, como um wallboard',
    formats: ['cards'],
  },
  queues: {
    label: 'Filas',
    description: 'Volume, espera, TME, TMA e agentes de cada fila',
    formats: ['table', 'chart', 'both', 'cards'],
  },
  callers: {
    label: 'Chamadas na fila',
    description: 'Quem está esperando: número, posição e tempo na fila',
    formats: ['table'],
  },
  agents: {
    label: 'Agentes',
    description: 'Estado de cada agente em tempo real',
    formats: ['table', 'cards', 'chart', 'both'],
  },
  hourly: {
    label: 'Chamadas por hora',
    description: 'Atendidas e não atendidas ao longo do dia',
    formats: ['chart', 'table', 'both'],
  },
  agentStats: {
    label: 'Desempenho dos agentes',
    description: 'Chamadas, conversa, jornada e pausas de hoje',
    formats: ['table', 'chart', 'both'],
  },
  service: {
    label: 'Nível de serviço',
    description: 'Atendidas dentro do prazo, fila a fila',
    formats: ['chart', 'table'],
  },
  waitBands: {
    label: 'Tempo de espera por faixa',
    description: 'Atendidas e abandonadas de hoje por tempo de espera',
    formats: ['chart', 'table', 'both'],
  },
  hero: {
    label: 'Número em destaque',
    description: 'Um indicador bem grande, com a tendência',
    formats: ['cards'],
  },
  tandu: {
    label: 'Tandu',
    description: 'Nota, humor, checklist e alertas das chamadas analisadas hoje',
    formats: ['cards', 'table', 'chart', 'both'],
  },
  chats: {
    label: 'Filas de chat',
    description: 'Esperando, em atendimento, agentes online e os números de hoje de cada fila de chat',
    formats: ['cards', 'table', 'chart', 'both'],
  },
  chatSessions: {
    label: 'Atendimentos de chat',
    description:
      'Cada chat aberto agora: cliente, fila, agente, espera e há quanto tempo o cliente espera a resposta; encerrar ou transferir',
    formats: ['table'],
  },
  bots: {
    label: 'Bots',
    description:
      'Quem está conversando com cada bot agora e as conversas de hoje: concluídas, sem resposta, transferidas e o atendente virtual',
    formats: ['cards', 'table', 'chart', 'both'],
  },
  surveys: {
    label: 'Pesquisa de satisfação',
    description:
      'NPS, notas e comentários dos clientes depois do atendimento, hoje: por fila, por agente, por pergunta e as últimas respostas',
    formats: ['cards', 'table', 'chart', 'both'],
  },
};

export function isKnownWidgetType(type: unknown): type is WidgetType {
  return typeof type === 'string' && Object.prototype.hasOwnProperty.call(WIDGET_TYPES, type);
}

function typeFields(type: WidgetType): Partial<Widget> {
  switch (type) {
    case 'kpis':
      return { metrics: [...DEFAULT_KPI_METRICS], rotate: false };
    case 'queues':
      return { columns: [...DEFAULT_QUEUE_COLUMNS], chart: 'volume', sort: null };
    case 'callers':
      return { sort: { key: 'wait', dir: -1 } };
    case 'agents':
      return { columns: [...DEFAULT_AGENT_COLUMNS], sort: null };
    case 'agentStats':
      return { columns: [...DEFAULT_AGENT_STAT_COLUMNS], sort: { key: 'total', dir: -1 } };
    case 'hero':
      return { metric: 'waiting' };
    case 'tandu':
      return {
        tanduMetrics: [...DEFAULT_TANDU_METRICS],
        tanduBy: 'subject',
        tanduChart: 'avgScore',
        sort: { key: 'analyzed', dir: -1 },
      };
    case 'chats':
      return {
        chatQueues: [],
        chatMetrics: [...DEFAULT_CHAT_CARD_METRICS],
        columns: [...DEFAULT_CHAT_COLUMNS],
        chatChart: 'volume',
        sort: null,
      };
    case 'chatSessions':
      return { chatQueues: [], sort: null };
    case 'bots':
      return {
        bots: [],
        botMetrics: [...DEFAULT_BOT_CARD_METRICS],
        columns: [...DEFAULT_BOT_COLUMNS],
        botChart: 'outcomes',
        sort: null,
      };
    case 'surveys':
      return {
        surveyMetrics: [...DEFAULT_SURVEY_CARD_METRICS],
        columns: [...DEFAULT_SURVEY_COLUMNS],
        surveyBy: 'queue',
        surveyChart: 'nps',
        sort: null,
      };
    default:
      return {};
  }
}

export function newWidget(type: WidgetType, overrides: Partial<Widget> = {}): Widget {
  return {
    type,
    format: WIDGET_TYPES[type].formats[0],
    queues: [],
    title: '',
    ...typeFields(type),
    ...overrides,
  };
}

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
const THIRDS = [33.34, 33.33, 33.33];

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

export interface ReadyDashboard {
  name: string;
  inDefault: boolean;
  requires?: 'chat' | 'bots' | 'surveys';
  build(): LayoutNode;
}

const leaf = (type: WidgetType, overrides?: Partial<Widget>) => newLeaf(newWidget(type, overrides));

export const READY_DASHBOARDS: readonly ReadyDashboard[] = [
  {
    name: 'Visão geral',
    inDefault: true,
    build: () =>
      newSplit(
        'col',
        [30, 70],
        [
          leaf('kpis', {
            metrics: ['total', 'answered', 'abandoned', 'waiting', 'available', 'tme', 'tma', 'sl'],
          }),
          newSplit('row', [57, 43], [leaf('queues'), leaf('agents', { format: 'cards' })]),
        ],
      ),
  },
  {
    name: 'Wallboard',
    inDefault: true,
    build: () =>
      newSplit(
        'col',
        [64, 36],
        [
          leaf('kpis', { rotate: true, title: 'Wallboard' }),
          newSplit(
            'row',
            [...THIRDS],
            [
              leaf('hero', { metric: 'waiting' }),
              leaf('hero', { metric: 'tme' }),
              leaf('hero', { metric: 'tma' }),
            ],
          ),
        ],
      ),
  },
  {
    name: 'Filas',
    inDefault: true,
    build: () =>
      newSplit(
        'row',
        [62, 38],
        [
          newSplit('col', [58, 42], [leaf('queues', { format: 'both' }), leaf('callers')]),
          newSplit('col', [50, 50], [leaf('service'), leaf('hourly')]),
        ],
      ),
  },
  {
    name: 'Agentes',
    inDefault: true,
    build: () =>
      newSplit(
        'col',
        [22, 39, 39],
        [
          leaf('agents', { format: 'chart', title: 'Agentes por estado' }),
          leaf('agents', {
            format: 'table',
            columns: ['name', 'number', 'ext', 'queues', 'state', 'reason', 'time', 'connected'],
          }),
          leaf('agentStats', { format: 'table' }),
        ],
      ),
  },
  {
    name: 'Gráficos',
    inDefault: false,
    build: () =>
      newSplit(
        'col',
        [50, 50],
        [
          newSplit('row', [55, 45], [leaf('hourly'), leaf('queues', { format: 'chart' })]),
          newSplit('row', [55, 45], [leaf('service'), leaf('agents', { format: 'chart' })]),
        ],
      ),
  },
  { name: 'Desempenho', inDefault: false, build: () => leaf('agentStats', { format: 'both' }) },
  {
    name: 'Atendimento por chat',
    inDefault: false,
    requires: 'chat',
    build: () =>
      newSplit(
        'col',
        [26, 36, 38],
        [
          leaf('chats', { format: 'cards' }),
          newSplit(
            'row',
            [55, 45],
            [
              leaf('chats', { format: 'table' }),
              leaf('chats', { format: 'chart', chatChart: 'hourly', title: 'Chats por hora' }),
            ],
          ),
          leaf('chatSessions'),
        ],
      ),
  },
  {
    name: 'Bots',
    inDefault: false,
    requires: 'bots',
    build: () =>
      newSplit(
        'col',
        [30, 70],
        [
          leaf('bots', { format: 'cards' }),
          newSplit(
            'row',
            [55, 45],
            [
              leaf('bots', { format: 'table' }),
              leaf('bots', { format: 'chart', botChart: 'outcomes', title: 'Desfechos de hoje' }),
            ],
          ),
        ],
      ),
  },
  {
    name: 'Pesquisa de satisfação',
    inDefault: false,
    requires: 'surveys',
    build: () =>
      newSplit(
        'col',
        [28, 72],
        [
          leaf('surveys', { format: 'cards' }),
          newSplit(
            'row',
            [55, 45],
            [
              newSplit(
                'col',
                [50, 50],
                [
                  leaf('surveys', { format: 'both', surveyBy: 'queue', title: 'NPS por fila' }),
                  leaf('surveys', { format: 'table', surveyBy: 'agent', title: 'NPS por agente' }),
                ],
              ),
              leaf('surveys', { format: 'table', surveyBy: 'latest', title: 'Últimas respostas' }),
            ],
          ),
        ],
      ),
  },
];

export function isValidNode(node: unknown): node is LayoutNode {
  if (!isRecord(node)) return false;
  if (node.kind === 'leaf') {
    return (
      typeof node.id === 'string' &&
      (node.widget === null || (isRecord(node.widget) && typeof node.widget.type === 'string'))
    );
  }
  if (node.kind === 'split') {
    const { children, sizes } = node;
    return (
      (node.dir === 'row' || node.dir === 'col') &&
      Array.isArray(children) &&
      children.length >= 2 &&
      Array.isArray(sizes) &&
      sizes.length === children.length &&
      children.every(isValidNode)
    );
  }
  return false;
}

export function isValidDashboardsModel(model: unknown): model is DashboardsModel {
  if (!isRecord(model) || !Array.isArray(model.dashboards) || model.dashboards.length === 0) return false;
  return model.dashboards.every(
    (d) => isRecord(d) && typeof d.id === 'string' && typeof d.name === 'string' && isValidNode(d.root),
  );
}

export function defaultDashboardsModel(): DashboardsModel {
  const dashboards = READY_DASHBOARDS.filter((r) => r.inDefault).map((r) => ({
    id: newNodeId(),
    name: r.name,
    root: r.build(),
  }));
  return { version: 1, dashboards, active: dashboards[0].id };
}

/** The active tab: the one `active` names, else the first. */
export function activeDashboard(model: DashboardsModel): Dashboard {
  return model.dashboards.find((d) => d.id === model.active) ?? model.dashboards[0];
}

export function availableWidgetTypes(
  tandu: boolean,
  chat: boolean,
  bots: boolean,
  surveys: boolean,
): WidgetType[] {
  return WIDGET_TYPE_ORDER.filter((type) => {
    if (type === 'tandu') return tandu;
    if (type === 'chats' || type === 'chatSessions') return chat;
    if (type === 'bots') return bots;
    if (type === 'surveys') return surveys;
    return true;
  });
}

const namesSurveyKey = (list: unknown) =>
  Array.isArray(list) && list.some((k) => typeof k === 'string' && CALL_SURVEY_METRIC_KEYS.includes(k));

export function widgetNeedsSurveys(widget: Widget): boolean {
  if (widget.type === 'surveys') return true;
  if (widget.type === 'hero') {
    const key = typeof widget.metric === 'string' && widget.metric ? widget.metric : 'waiting';
    return HERO_METRIC_BY_KEY[key]?.survey === true;
  }
  if (namesSurveyKey(widget.columns) || namesSurveyKey(widget.metrics) || namesSurveyKey(widget.chatMetrics))
    return true;
  return Array.isArray(widget.alerts) && namesSurveyKey(widget.alerts.map((rule) => rule?.metric));
}

export function treeNeedsSurveys(root: LayoutNode): boolean {
  return collectLeaves(root).some((l) => l.widget != null && widgetNeedsSurveys(l.widget));
}
