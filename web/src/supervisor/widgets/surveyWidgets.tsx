/**
 * The surveys' card: the day's answers and scores as a table, cards or a chart of the NPS groups, and the
 * latest answers; satisfaction cards only once somebody gave such an answer.
 */
import { MessageSquare, Star } from 'lucide-react';
import { useState } from 'react';
import { evaluateAlerts } from '../alerts/alertRules';
import {
  CSAT_METRIC_KEYS,
  DEFAULT_SURVEY_CARD_METRICS,
  DEFAULT_SURVEY_COLUMNS,
  SURVEY_GROUPINGS,
  SURVEY_METRIC_BY_KEY,
} from '../catalogues/metrics';
import { DivergingBarChart } from '../charts/DivergingBarChart';
import { HBarChart } from '../charts/HBarChart';
import { LineChart } from '../charts/LineChart';
import type { ChartSeries } from '../charts/types';
import { formatSigned } from '../data/formatters';
import { QUESTION_KIND_LABELS, TRANSFERRED_CALLS_HINT, labelOf } from '../data/labels';
import { surveyBreakdown, surveyHourly, surveyTotals, type SurveyMetrics } from '../data/surveyMetrics';
import type { Widget } from '../model/dashboardModel';
import { ANSWERED_COLOR, LOST_COLOR, formatWidgetCount } from './formats';
import { LatestAnswersTable, type LatestSurveyAnswer } from './latestAnswers';
import { SurveyRunDrawer } from '../drawers/SurveyRunDrawer';
import { MetricCardGrid } from './MetricCardGrid';
import { formatSurveyValue } from './omniValues';
import { MetricTable, hourLabel, hourTitle } from './omniTable';
import { ServerUpdateNotice, TodayLoading } from './shared';
import type { WidgetProps } from './widgetProps';
import { asValues, byFormat, empty, listOr, zeroed } from './omniWidgets';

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
