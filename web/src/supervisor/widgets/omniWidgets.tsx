import { Bot, ChartColumn, MessageSquare, MessagesSquare, ScanSearch, Star } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { EmptyState } from '../../core/ui/EmptyState';
import { evaluateAlerts } from '../alerts/alertRules';
import {
  BOT_METRIC_BY_KEY,
  CHAT_METRIC_BY_KEY,
  CSAT_METRIC_KEYS,
  DEFAULT_BOT_CARD_METRICS,
  DEFAULT_BOT_COLUMNS,
  DEFAULT_CHAT_CARD_METRICS,
  DEFAULT_CHAT_COLUMNS,
  DEFAULT_SURVEY_CARD_METRICS,
  DEFAULT_SURVEY_COLUMNS,
  DEFAULT_TANDU_METRICS,
  SURVEY_GROUPINGS,
  SURVEY_METRIC_BY_KEY,
  TANDU_GROUPINGS,
  TANDU_METRIC_BY_KEY,
} from '../catalogues/metrics';
import { DivergingBarChart } from '../charts/DivergingBarChart';
import { HBarChart } from '../charts/HBarChart';
import { LineChart } from '../charts/LineChart';
import type { ChartSeries } from '../charts/types';
import type { DashboardData } from '../data/dashboardTypes';
import { formatSigned } from '../data/formatters';
import { QUESTION_KIND_LABELS, TRANSFERRED_CALLS_HINT, labelOf } from '../data/labels';
import { widgetBotIds, widgetChatQueueIds } from '../data/metrics';
import { surveyBreakdown, surveyHourly, surveyTotals, type SurveyMetrics } from '../data/surveyMetrics';
import {
  botHourly,
  botMetrics,
  botRows,
  chatHourly,
  chatMetrics,
  chatQueueRows,
  tanduBreakdown,
  tanduTotals,
  type BotMetrics,
} from '../data/omniMetrics';
import type { Widget } from '../model/dashboardModel';
import { ChatSessionsWidget } from './chatSessions';
import {
  ANSWERED_COLOR,
  LOST_COLOR,
  OFF_COLOR,
  RINGING_COLOR,
  formatWidgetCount,
  formatWidgetDuration,
  metricAllowed,
} from './formats';
import { LatestAnswersTable, type LatestSurveyAnswer } from './latestAnswers';
import { SurveyRunDrawer } from '../drawers/SurveyRunDrawer';
import { MetricCardGrid } from './MetricCardGrid';
import { formatBotValue, formatChatValue, formatSurveyValue, formatTanduValue } from './omniValues';
import { MetricTable, hourLabel, hourTitle } from './omniTable';
import { ChartTableSplit, ServerUpdateNotice, TodayLoading } from './shared';
import type { WidgetProps } from './widgetProps';

export { ChatSessionsWidget };

type Values = Record<string, number>;
const asValues = (v: object) => v as unknown as Values;

const empty = (title: string, icon?: typeof ScanSearch, text?: string) => (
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

function byFormat(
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

const listOr = (value: unknown, fallback: readonly string[]) =>
  Array.isArray(value) && value.length > 0 ? (value as string[]) : fallback;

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

// ---- bots ----

export function botWidgetMetrics(widget: Widget, view: 'table' | 'cards'): string[] {
  const list =
    view === 'table'
      ? listOr(widget.columns, DEFAULT_BOT_COLUMNS)
      : listOr(widget.botMetrics, DEFAULT_BOT_CARD_METRICS);
  return list.filter((k) => BOT_METRIC_BY_KEY[k]);
}

const zeroed = (v: number) => (Number.isFinite(v) ? v : 0);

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

// ---- surveys ----

export function surveyWidgetMetrics(widget: Widget, view: 'table' | 'cards'): string[] {
  const list =
    view === 'table'
      ? listOr(widget.columns, DEFAULT_SURVEY_COLUMNS)
      : listOr(widget.surveyMetrics, DEFAULT_SURVEY_CARD_METRICS);
  return list.filter((k) => SURVEY_METRIC_BY_KEY[k]);
}

/** The card keys of a day: satisfaction cards go while nobody gave such an answer, unless none would stay. */
export function surveyCardKeys(widget: Widget, totals: SurveyMetrics): string[] {
  const keys = surveyWidgetMetrics(widget, 'cards');
  if (totals.csatAnswers > 0) return keys;
  const kept = keys.filter((k) => !CSAT_METRIC_KEYS.includes(k));
  return kept.length > 0 ? kept : keys;
}

const kindLabel = (kind: string) => labelOf(QUESTION_KIND_LABELS, kind) ?? kind;

export function SurveysEmpty({ title = 'Nenhuma pesquisa hoje' }: { title?: string }) {
  return empty(title, Star, 'As respostas dos clientes aparecem aqui assim que chegam.');
}

const surveyGrouping = (widget: Widget) => {
  const by = widget.surveyBy === 'latest' || !widget.surveyBy ? 'queue' : String(widget.surveyBy);
  return SURVEY_GROUPINGS.find((g) => g.key === by) ?? SURVEY_GROUPINGS[0];
};

export const npsAnswersText = (n: number) =>
  `${formatWidgetCount(n)} ${n === 1 ? 'resposta NPS' : 'respostas NPS'}`;

export const NPS_GROUP_SERIES: ChartSeries[] = [
  { label: 'Promotores (9 e 10)', color: 'var(--viz-good)' },
  { label: 'Neutros (7 e 8)', color: 'var(--viz-warning)' },
  { label: 'Detratores (0 a 6)', color: 'var(--viz-critical)' },
];

function SurveysTable({ widget, data, onChange }: WidgetProps) {
  const grouping = surveyGrouping(widget);
  const rows = surveyBreakdown(data, grouping.key, kindLabel);
  if (rows.length === 0) return <SurveysEmpty />;
  const total =
    rows.length > 1 && grouping.key !== 'question'
      ? {
          name: grouping.key === 'agent' ? 'Todos os agentes' : 'Todas as filas',
          v: asValues(surveyTotals(data)),
        }
      : null;
  return (
    <MetricTable
      widget={widget}
      onChange={onChange}
      head={grouping.head}
      columns={surveyWidgetMetrics(widget, 'table')}
      defs={SURVEY_METRIC_BY_KEY}
      fmt={formatSurveyValue}
      greyMissing
      total={total}
      rows={rows.map((r) => ({
        key: r.key,
        name: r.name,
        v: asValues(r.v),
        nameCell: (
          <span
            className="inline-flex max-w-[260px] items-center gap-1.5"
            title={r.transferred ? TRANSFERRED_CALLS_HINT : r.chat ? `${r.name} (fila de chat)` : r.name}
          >
            {r.chat && <MessageSquare size={13} aria-label="Fila de chat" className="shrink-0 text-fg-3" />}
            <span
              className={
                r.none || r.transferred ? 'truncate font-normal text-fg-3' : 'truncate font-semibold'
              }
            >
              {r.name}
            </span>
            {r.sub && (
              <span
                className={
                  grouping.key === 'question' ? 'text-[11px] text-fg-3' : 'font-mono text-[11px] text-fg-3'
                }
              >
                {r.sub}
              </span>
            )}
          </span>
        ),
      }))}
    />
  );
}

function SurveysChart({ widget, data, width, height }: WidgetProps) {
  const chart = String(widget.surveyChart ?? 'nps');
  if (chart === 'hourly') {
    const hours = surveyHourly(data);
    if (hours.length === 0) return <SurveysEmpty />;
    return (
      <LineChart
        cats={hours.map((h) => ({
          label: hourLabel(h.hour),
          title: hourTitle(h.hour),
          values: [h.answered, h.noAnswer],
          foot: `Pesquisas feitas ${formatWidgetCount(h.offered)}`,
        }))}
        series={[
          { label: 'Respondidas', color: ANSWERED_COLOR },
          { label: 'Sem resposta', color: LOST_COLOR },
        ]}
        width={width}
        height={height}
        fmt={formatWidgetCount}
      />
    );
  }
  const rows = surveyBreakdown(data, surveyGrouping(widget).key, kindLabel).filter((r) => r.v.npsAnswers > 0);
  if (rows.length === 0) return <SurveysEmpty title="Nenhuma resposta NPS hoje" />;
  if (chart === 'groups') {
    return (
      <HBarChart
        rows={rows.map((r) => ({
          label: r.name,
          values: [zeroed(r.v.promoters), zeroed(r.v.passives), zeroed(r.v.detractors)],
        }))}
        series={NPS_GROUP_SERIES}
        width={width}
        height={height}
        fmt={formatWidgetCount}
        totalLabel="Respostas NPS"
      />
    );
  }
  return (
    <DivergingBarChart
      rows={rows.map((r) => {
        const hit = evaluateAlerts(widget, 'nps', r.v.nps);
        return {
          label: r.name,
          value: Number.isFinite(r.v.nps) ? r.v.nps : null,
          color: hit ? `var(${hit.color.solid})` : undefined,
          note: hit ? hit.phrase : npsAnswersText(r.v.npsAnswers),
        };
      })}
      label="NPS (% promotores − % detratores)"
      width={width}
      height={height}
      fmt={formatSigned}
    />
  );
}

export function SurveysWidget(props: WidgetProps) {
  const { widget, data, width, height } = props;
  const [opened, setOpened] = useState<LatestSurveyAnswer | null>(null);
  if (!data.surveysEnabled) return empty('Pesquisa de satisfação não liberada para o seu usuário', Star);
  if (data.surveysUnavailable) return <ServerUpdateNotice />;
  if (!data.surveys) return <TodayLoading />;
  const tablePart = () =>
    widget.surveyBy === 'latest' ? (
      (data.surveys?.latest?.length ?? 0) > 0 ? (
        <LatestAnswersTable data={data} onOpen={setOpened} />
      ) : (
        <SurveysEmpty title="Nenhuma resposta hoje" />
      )
    ) : (
      <SurveysTable {...props} />
    );
  const runId = opened && typeof opened.run_id === 'number' ? opened.run_id : null;
  const view = byFormat(
    props,
    () => {
      const totals = surveyTotals(data);
      return (
        <MetricCardGrid
          widget={widget}
          values={asValues(totals)}
          keys={surveyCardKeys(widget, totals)}
          defs={SURVEY_METRIC_BY_KEY}
          fmt={formatSurveyValue}
          width={width}
          height={height}
        />
      );
    },
    (w, h) => <SurveysChart {...props} width={w} height={h} />,
    tablePart,
  );
  return (
    <>
      {view}
      {runId != null && <SurveyRunDrawer runId={runId} row={opened} onClose={() => setOpened(null)} />}
    </>
  );
}
