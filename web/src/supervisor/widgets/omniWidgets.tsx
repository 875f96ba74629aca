/**
 * The Tandu and chats cards, and what every omnichannel card shares: its empty notices, the padded chart,
 * the choice between table, cards and chart. The bots' and the surveys' cards are in botWidgets and
 * surveyWidgets.
 */
import { ChartColumn, MessagesSquare, ScanSearch } from 'lucide-react';
import type { ReactNode } from 'react';
import { EmptyState } from '../../core/ui/EmptyState';
import { evaluateAlerts } from '../alerts/alertRules';
import {
  CHAT_METRIC_BY_KEY,
  DEFAULT_CHAT_CARD_METRICS,
  DEFAULT_CHAT_COLUMNS,
  DEFAULT_TANDU_METRICS,
  TANDU_GROUPINGS,
  TANDU_METRIC_BY_KEY,
} from '../catalogues/metrics';
import { HBarChart } from '../charts/HBarChart';
import { LineChart } from '../charts/LineChart';
import type { ChartSeries } from '../charts/types';
import type { DashboardData } from '../data/dashboardTypes';
import { widgetChatQueueIds } from '../data/metrics';
import { chatHourly, chatMetrics, chatQueueRows, tanduBreakdown, tanduTotals } from '../data/omniMetrics';
import type { Widget } from '../model/dashboardModel';
import { ChatSessionsWidget } from './chatSessions';
import { ANSWERED_COLOR, LOST_COLOR, formatWidgetCount, metricAllowed } from './formats';
import { MetricCardGrid } from './MetricCardGrid';
import { formatChatValue, formatTanduValue } from './omniValues';
import { MetricTable, hourLabel, hourTitle } from './omniTable';
import { ChartTableSplit, ServerUpdateNotice, TodayLoading } from './shared';
import type { WidgetProps } from './widgetProps';

export { ChatSessionsWidget };

type Values = Record<string, number>;
export const asValues = (v: object) => v as unknown as Values;

export const empty = (title: string, icon?: typeof ScanSearch, text?: string) => (
  <EmptyState compact icon={icon} title={title} text={text} className="h-full" />
);

/** The padded box of a chart drawn alone. */
function PaddedChart({
  width,
  height,
  children,
}: {
  width: number;
  height: number;
  children: (w: number, h: number) => ReactNode;
}) {
  return (
    <div style={{ padding: '10px 12px 8px' }}>
      {children(Math.max(0, width - 24), Math.max(0, height - 18))}
    </div>
  );
}

export function byFormat(
  props: WidgetProps,
  cards: () => ReactNode,
  chart: (w: number, h: number) => ReactNode,
  table: () => ReactNode,
) {
  const { widget, width, height } = props;
  if (widget.format === 'cards') return cards();
  if (widget.format === 'chart')
    return (
      <PaddedChart width={width} height={height}>
        {chart}
      </PaddedChart>
    );
  if (widget.format === 'both')
    return <ChartTableSplit width={width} height={height} chart={chart} table={table()} />;
  return table();
}

export const listOr = (value: unknown, fallback: readonly string[]) =>
  Array.isArray(value) && value.length > 0 ? (value as string[]) : fallback;

export const zeroed = (v: number) => (Number.isFinite(v) ? v : 0);

// ---- Tandu ----

export function tanduWidgetMetrics(widget: Widget): string[] {
  return listOr(widget.tanduMetrics, DEFAULT_TANDU_METRICS).filter((k) => TANDU_METRIC_BY_KEY[k]);
}

const tanduGrouping = (widget: Widget) =>
  TANDU_GROUPINGS.find((g) => g.key === widget.tanduBy) ?? TANDU_GROUPINGS[0];

const TanduEmpty = () => empty('Nenhuma chamada analisada hoje', ScanSearch);

function TanduTable({ widget, data, onChange }: WidgetProps) {
  const grouping = tanduGrouping(widget);
  const columns = tanduWidgetMetrics(widget).filter((k) => TANDU_METRIC_BY_KEY[k].rows);
  const rows = tanduBreakdown(data.tandu, grouping.key);
  if (rows.length === 0) return <TanduEmpty />;
  return (
    <MetricTable
      widget={widget}
      onChange={onChange}
      head={grouping.head}
      columns={columns}
      defs={TANDU_METRIC_BY_KEY}
      fmt={formatTanduValue}
      rows={rows.map((r) => ({
        key: r.key,
        name: r.name,
        v: asValues(r.v),
        extra:
          r.number && r.number !== r.name ? (
            <span className="ml-1.5 font-mono text-[11px] text-fg-3">{r.number}</span>
          ) : undefined,
      }))}
      total={
        rows.length > 1
          ? { name: 'Todas as chamadas analisadas', v: asValues(tanduTotals(data.tandu)) }
          : null
      }
    />
  );
}

function TanduChart({ widget, data, width, height }: WidgetProps & { width: number; height: number }) {
  const metric = TANDU_METRIC_BY_KEY[String(widget.tanduChart ?? '')]
    ? String(widget.tanduChart)
    : 'avgScore';
  const def = TANDU_METRIC_BY_KEY[metric];
  const rows = tanduBreakdown(data.tandu, tanduGrouping(widget).key).filter((r) =>
    Number.isFinite(asValues(r.v)[metric]),
  );
  if (rows.length === 0) return <TanduEmpty />;
  return (
    <HBarChart
      rows={rows.map((r) => {
        const value = asValues(r.v)[metric];
        const hit = evaluateAlerts(widget, metric, value);
        return {
          label: r.name,
          values: [value],
          colors: hit ? [`var(${hit.color.solid})`] : undefined,
          note: hit ? hit.phrase : `${formatWidgetCount(r.v.analyzed)} analisadas`,
        };
      })}
      series={[{ label: def.long, color: ANSWERED_COLOR }]}
      width={width}
      height={height}
      fmt={(v) => formatTanduValue(metric, v)}
      integer={def.kind === 'count' || def.kind === 'duration'}
      max={def.kind === 'score' ? 5 : undefined}
    />
  );
}

export function TanduWidget(props: WidgetProps) {
  const { widget, data, width, height } = props;
  if (!data.tanduEnabled) return empty('Tandu não liberado para o seu usuário', ScanSearch);
  if (data.tanduUnavailable) return <ServerUpdateNotice />;
  if (!data.tandu) return <TodayLoading />;
  return byFormat(
    props,
    () => (
      <MetricCardGrid
        widget={widget}
        values={asValues(tanduTotals(data.tandu))}
        keys={tanduWidgetMetrics(widget)}
        defs={TANDU_METRIC_BY_KEY}
        fmt={formatTanduValue}
        width={width}
        height={height}
      />
    ),
    (w, h) => <TanduChart {...props} width={w} height={h} />,
    () => <TanduTable {...props} />,
  );
}

// ---- chats ----

export function chatWidgetMetrics(
  widget: Widget,
  view: 'table' | 'cards',
  data: Pick<DashboardData, 'surveysEnabled'>,
): string[] {
  const list =
    view === 'table'
      ? listOr(widget.columns, DEFAULT_CHAT_COLUMNS)
      : listOr(widget.chatMetrics, DEFAULT_CHAT_CARD_METRICS);
  return list.filter((k) => CHAT_METRIC_BY_KEY[k] && metricAllowed(data, CHAT_METRIC_BY_KEY[k]));
}

const ChatsEmpty = () => empty('Nenhuma fila de chat no seu escopo', MessagesSquare);

function ChatsTable({ widget, data, onChange }: WidgetProps) {
  const ids = widgetChatQueueIds(widget, data);
  const rows = chatQueueRows(data, ids);
  if (rows.length === 0) return <ChatsEmpty />;
  return (
    <MetricTable
      widget={widget}
      onChange={onChange}
      head="Fila de chat"
      columns={chatWidgetMetrics(widget, 'table', data)}
      defs={CHAT_METRIC_BY_KEY}
      fmt={formatChatValue}
      rows={rows.map((r) => ({ key: r.key, name: r.name, v: asValues(r.v) }))}
      total={rows.length > 1 ? { name: 'Todas as filas de chat', v: asValues(chatMetrics(data, ids)) } : null}
    />
  );
}

const ANSWERED_UNANSWERED_CHATS: ChartSeries[] = [
  { label: 'Atendidos', color: ANSWERED_COLOR },
  { label: 'Não atendidos', color: LOST_COLOR },
];

function ChatsChart({ widget, data, width, height }: WidgetProps) {
  const chart = String(widget.chatChart ?? 'volume');
  if (chart === 'hourly') {
    const hours = chatHourly(data);
    if (hours.length === 0) return empty('Nenhum atendimento de chat hoje', ChartColumn);
    return (
      <LineChart
        cats={hours.map((h) => ({
          label: hourLabel(h.hour),
          title: hourTitle(h.hour),
          values: [h.answered, h.unanswered],
          foot: `Recebidos ${formatWidgetCount(h.received)}`,
        }))}
        series={ANSWERED_UNANSWERED_CHATS}
        width={width}
        height={height}
        fmt={formatWidgetCount}
      />
    );
  }
  const rows = chatQueueRows(data, widgetChatQueueIds(widget, data));
  if (rows.length === 0) return <ChatsEmpty />;
  const zero = (v: number) => (Number.isFinite(v) ? v : 0);
  if (chart === 'waiting') {
    return (
      <HBarChart
        rows={rows.map((r) => {
          const hit = evaluateAlerts(widget, 'waitingNow', r.v.waitingNow);
          return {
            label: r.name,
            values: [zero(r.v.waitingNow)],
            colors: hit ? [`var(${hit.color.solid})`] : undefined,
            note: hit ? hit.phrase : `${formatChatValue('activeNow', r.v.activeNow)} em atendimento`,
          };
        })}
        series={[{ label: 'Esperando agora', color: ANSWERED_COLOR }]}
        width={width}
        height={height}
        fmt={formatWidgetCount}
      />
    );
  }
  return (
    <HBarChart
      rows={rows.map((r) => ({ label: r.name, values: [zero(r.v.answered), zero(r.v.unanswered)] }))}
      series={ANSWERED_UNANSWERED_CHATS}
      width={width}
      height={height}
      fmt={formatWidgetCount}
      totalLabel="Recebidos"
    />
  );
}

export function ChatsWidget(props: WidgetProps) {
  const { widget, data, width, height } = props;
  if (!data.chatEnabled) return empty('Filas de chat não liberadas para o seu usuário', MessagesSquare);
  if (data.chatUnavailable) return <ServerUpdateNotice />;
  if (!data.chat && !data.chatLive) return <TodayLoading />;
  return byFormat(
    props,
    () => (
      <MetricCardGrid
        widget={widget}
        values={asValues(chatMetrics(data, widgetChatQueueIds(widget, data)))}
        keys={chatWidgetMetrics(widget, 'cards', data)}
        defs={CHAT_METRIC_BY_KEY}
        fmt={formatChatValue}
        width={width}
        height={height}
      />
    ),
    (w, h) => <ChatsChart {...props} width={w} height={h} />,
    () => <ChatsTable {...props} />,
  );
}
