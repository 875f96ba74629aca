/**
 * The dashboards document: tabs, each a split tree of cards holding one widget. It is written to the server
 * and read back by other versions of the client, so unknown widget types and fields pass through untouched.
 * The tree's editing is in layoutTree, the ready-made dashboards in readyDashboards.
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
import { collectLeaves } from './layoutTree';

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
