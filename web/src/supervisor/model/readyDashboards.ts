/**
 * The ready-made dashboards a supervisor starts from, each a tree of cards built anew on demand, and the
 * model a first start opens with: those marked for it.
 */
import {
  type DashboardsModel,
  type LayoutNode,
  type Widget,
  type WidgetType,
  newWidget,
} from './dashboardModel';
import { THIRDS, newLeaf, newNodeId, newSplit } from './layoutTree';

export interface ReadyDashboard {
  name: string;
  inDefault: boolean;
  requires?: 'chat' | 'bots' | 'surveys';
  build(): LayoutNode;
}

export const leaf = (type: WidgetType, overrides?: Partial<Widget>) => newLeaf(newWidget(type, overrides));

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

export function defaultDashboardsModel(): DashboardsModel {
  const dashboards = READY_DASHBOARDS.filter((r) => r.inDefault).map((r) => ({
    id: newNodeId(),
    name: r.name,
    root: r.build(),
  }));
  return { version: 1, dashboards, active: dashboards[0].id };
}
