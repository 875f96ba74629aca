/**
 * The bots' card: each bot's figures of the day as a table, cards or a chart of how its conversations
 * ended (what ended in no named way counted apart, never below zero).
 */
import { Bot } from 'lucide-react';
import { evaluateAlerts } from '../alerts/alertRules';
import { BOT_METRIC_BY_KEY, DEFAULT_BOT_CARD_METRICS, DEFAULT_BOT_COLUMNS } from '../catalogues/metrics';
import { HBarChart } from '../charts/HBarChart';
import { LineChart } from '../charts/LineChart';
import type { ChartSeries } from '../charts/types';
import { widgetBotIds } from '../data/metrics';
import { botHourly, botMetrics, botRows, type BotMetrics } from '../data/omniMetrics';
import type { Widget } from '../model/dashboardModel';
import {
  ANSWERED_COLOR,
  LOST_COLOR,
  OFF_COLOR,
  RINGING_COLOR,
  formatWidgetCount,
  formatWidgetDuration,
} from './formats';
import { MetricCardGrid } from './MetricCardGrid';
import { formatBotValue } from './omniValues';
import { MetricTable, hourLabel, hourTitle } from './omniTable';
import { ServerUpdateNotice, TodayLoading } from './shared';
import type { WidgetProps } from './widgetProps';
import { asValues, byFormat, empty, listOr, zeroed } from './omniWidgets';

// ---- bots ----

export function botWidgetMetrics(widget: Widget, view: 'table' | 'cards'): string[] {
  const list =
    view === 'table'
      ? listOr(widget.columns, DEFAULT_BOT_COLUMNS)
      : listOr(widget.botMetrics, DEFAULT_BOT_CARD_METRICS);
  return list.filter((k) => BOT_METRIC_BY_KEY[k]);
}

/** What left the bot in no named way; never below 0, even when the day's numbers do not add up. */
export function botOtherExits(m: BotMetrics): number {
  return Math.max(
    0,
    zeroed(m.received) -
      zeroed(m.inBotToday) -
      zeroed(m.resolved) -
      zeroed(m.unanswered) -
      zeroed(m.transferred),
  );
}

export const BOT_OUTCOME_SERIES: ChartSeries[] = [
  { label: 'Concluídas no bot', color: ANSWERED_COLOR },
  { label: 'Sem resposta do cliente', color: LOST_COLOR },
  { label: 'Transferidas', color: RINGING_COLOR },
  { label: 'Outras saídas', color: OFF_COLOR },
];

const BotsEmpty = () => empty('Nenhum bot no seu escopo', Bot);

function BotsTable({ widget, data, onChange }: WidgetProps) {
  const ids = widgetBotIds(widget, data);
  const rows = botRows(data, ids);
  if (rows.length === 0) return <BotsEmpty />;
  return (
    <MetricTable
      widget={widget}
      onChange={onChange}
      head="Bot"
      columns={botWidgetMetrics(widget, 'table')}
      defs={BOT_METRIC_BY_KEY}
      fmt={formatBotValue}
      rows={rows.map((r) => ({ key: r.key, name: r.name, v: asValues(r.v) }))}
      total={rows.length > 1 ? { name: 'Todos os bots', v: asValues(botMetrics(data, ids)) } : null}
    />
  );
}

function BotsChart({ widget, data, width, height }: WidgetProps) {
  const chart = String(widget.botChart ?? 'outcomes');
  if (chart === 'hourly') {
    const hours = botHourly(data);
    if (hours.length === 0) return empty('Nenhuma conversa com os bots hoje', Bot);
    return (
      <LineChart
        cats={hours.map((h) => ({
          label: hourLabel(h.hour),
          title: hourTitle(h.hour),
          values: [h.resolved, h.unanswered, h.transferred],
          foot: `Recebidas ${formatWidgetCount(h.received)}`,
        }))}
        series={BOT_OUTCOME_SERIES.slice(0, 3)}
        width={width}
        height={height}
        fmt={formatWidgetCount}
      />
    );
  }
  const rows = botRows(data, widgetBotIds(widget, data));
  if (rows.length === 0) return <BotsEmpty />;
  if (chart === 'talking') {
    return (
      <HBarChart
        rows={rows.map((r) => {
          const hit = evaluateAlerts(widget, 'talkingNow', r.v.talkingNow);
          const longest =
            r.v.talkingNow > 0 && Number.isFinite(r.v.longestInBot)
              ? `maior tempo ${formatWidgetDuration(r.v.longestInBot)}`
              : undefined;
          return {
            label: r.name,
            values: [zeroed(r.v.talkingNow)],
            colors: hit ? [`var(${hit.color.solid})`] : undefined,
            note: hit ? hit.phrase : longest,
          };
        })}
        series={[{ label: 'Conversando agora', color: ANSWERED_COLOR }]}
        width={width}
        height={height}
        fmt={formatWidgetCount}
      />
    );
  }
  return (
    <HBarChart
      rows={rows.map((r) => ({
        label: r.name,
        values: [zeroed(r.v.resolved), zeroed(r.v.unanswered), zeroed(r.v.transferred), botOtherExits(r.v)],
      }))}
      series={BOT_OUTCOME_SERIES}
      width={width}
      height={height}
      fmt={formatWidgetCount}
      totalLabel="Saíram do bot"
    />
  );
}

export function BotsWidget(props: WidgetProps) {
  const { widget, data, width, height } = props;
  if (!data.botsEnabled) return empty('Bots não liberados para o seu usuário', Bot);
  if (data.botsUnavailable) return <ServerUpdateNotice />;
  if (!data.botsToday && !data.botLive) return <TodayLoading />;
  return byFormat(
    props,
    () => (
      <MetricCardGrid
        widget={widget}
        values={asValues(botMetrics(data, widgetBotIds(widget, data)))}
        keys={botWidgetMetrics(widget, 'cards')}
        defs={BOT_METRIC_BY_KEY}
        fmt={formatBotValue}
        width={width}
        height={height}
      />
    ),
    (w, h) => <BotsChart {...props} width={w} height={h} />,
    () => <BotsTable {...props} />,
  );
}
