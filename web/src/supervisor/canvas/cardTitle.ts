import { HERO_METRICS, HERO_METRIC_BY_KEY } from '../catalogues/metrics';
import type { DashboardData } from '../data/dashboardTypes';
import { widgetBotsTitle, widgetChatQueuesTitle, widgetQueuesTitle } from '../data/metrics';
import { WIDGET_TYPES, isKnownWidgetType, type Widget } from '../model/dashboardModel';

export const NEWER_CARD_TITLE = 'Card de uma versão mais nova';

export function heroMetricRow(widget: Widget) {
  const key = typeof widget.metric === 'string' && widget.metric ? widget.metric : 'waiting';
  return { key, row: HERO_METRIC_BY_KEY[key] ?? null };
}

export function cardTitle(widget: Widget, data: DashboardData): string {
  if (typeof widget.title === 'string' && widget.title) return widget.title;
  if (widget.type === 'hero') {
    const { row } = heroMetricRow(widget);
    if (row?.tandu) return 'Tandu';
    if (row?.chat) return widgetChatQueuesTitle(widget, data);
    if (row?.bot) return widgetBotsTitle(widget, data);
    if (row?.survey) return 'Pesquisa de satisfação';
    return widgetQueuesTitle(widget, data);
  }
  return isKnownWidgetType(widget.type) ? WIDGET_TYPES[widget.type].label : NEWER_CARD_TITLE;
}

/** The hero title's tooltip: the label of its metric (of the first metric when the key is unknown). */
export function heroTooltip(widget: Widget): string {
  const { row } = heroMetricRow(widget);
  return (row ?? HERO_METRICS[0]).label;
}

/** The header's caption: the widget's own choice of queues, chat queues or bots, when it made one. */
export function cardCaption(widget: Widget, data: DashboardData): string {
  const type = widget.type;
  if (!isKnownWidgetType(type)) return '';
  if (type === 'chats' || type === 'chatSessions') {
    return Array.isArray(widget.chatQueues) && widget.chatQueues.length > 0
      ? widgetChatQueuesTitle(widget, data)
      : '';
  }
  if (type === 'bots') {
    return Array.isArray(widget.bots) && widget.bots.length > 0 ? widgetBotsTitle(widget, data) : '';
  }
  if (type === 'hero' || type === 'tandu' || type === 'surveys') return '';
  return Array.isArray(widget.queues) && widget.queues.length > 0 ? widgetQueuesTitle(widget, data) : '';
}
