import { ScanSearch } from 'lucide-react';
import { EmptyState } from '../../core/ui/EmptyState';
import { evaluateAlerts } from '../alerts/alertRules';
import { goalStatus } from '../alerts/alertStyle';
import { HERO_METRICS, HERO_METRIC_BY_KEY } from '../catalogues/metrics';
import { Sparkline } from '../charts/Sparkline';
import type { DashboardData } from '../data/dashboardTypes';
import { slaGoal, widgetBotIds, widgetChatQueueIds, widgetQueueNumbers } from '../data/metrics';
import { historySeries, queueMetrics } from '../data/queueMetrics';
import type { Widget } from '../model/dashboardModel';
import {
  ANSWERED_COLOR,
  LOST_COLOR,
  formatWidgetCount,
  formatWidgetDuration,
  formatWidgetPercent,
} from './formats';
import { HeroLayout, type HeroValue } from './HeroLayout';
import { botHeroValue, chatHeroValue, surveyHeroValue, tanduHeroValue } from './omniValues';
import { ServerUpdateNotice, TodayLoading } from './shared';
import type { WidgetProps } from './widgetProps';

export interface HeroProps {
  widget: Widget;
  data: DashboardData;
  width: number;
  height: number;
}

export const heroMetricOf = (widget: Widget) =>
  typeof widget.metric === 'string' && widget.metric ? widget.metric : 'waiting';

const notice = (icon: typeof ScanSearch | undefined, title: string) => (
  <EmptyState compact icon={icon} title={title} className="h-full" />
);

export function CallHero({ widget, data, width, height }: HeroProps) {
  const key = heroMetricOf(widget);
  const known = HERO_METRIC_BY_KEY[key] != null;
  const queues = widgetQueueNumbers(widget, data);
  const q = queueMetrics(data, queues);
  const count = (v: number): HeroValue => ({ value: v, text: formatWidgetCount(v), ctx: '' });
  const duration = (v: number): HeroValue => ({ value: v, text: formatWidgetDuration(v), ctx: '' });
  let hero: HeroValue;
  let context;
  switch (key) {
    case 'waiting':
      hero = { ...count(q.waiting), ctx: `${formatWidgetCount(q.inService)} em atendimento agora` };
      break;
    case 'inService':
      hero = { ...count(q.inService), ctx: `${formatWidgetCount(q.waiting)} esperando agora` };
      break;
    case 'tme':
      hero = {
        ...duration(q.tme),
        ctx:
          data.today && Number.isFinite(q.waitMax)
            ? `maior espera de hoje ${formatWidgetDuration(q.waitMax)}`
            : 'das atendidas hoje',
      };
      break;
    case 'tma':
      hero = { ...duration(q.tma), ctx: `${formatWidgetCount(q.answered)} atendidas hoje` };
      break;
    case 'answered':
      hero = {
        ...count(q.answered),
        ctx: `${formatWidgetPercent(q.answeredPct)} das ${formatWidgetCount(q.total)} recebidas hoje`,
      };
      break;
    case 'abandoned':
      hero = {
        ...count(q.abandoned),
        ctx: `${formatWidgetPercent(q.abandonedPct)} das ${formatWidgetCount(q.total)} recebidas hoje`,
      };
      break;
    case 'available':
      hero = {
        ...count(q.available),
        ctx: `${formatWidgetCount(q.busy)} ocupados · ${formatWidgetCount(q.paused)} em pausa`,
      };
      break;
    case 'sl': {
      const status = goalStatus(q.sl, slaGoal(data));
      hero = { value: q.sl, text: formatWidgetPercent(q.sl), ctx: status.withGoal };
      if (evaluateAlerts(widget, key, q.sl)) hero.ctx = '';
      else {
        const Icon = status.Icon;
        context = (
          <div className="flex items-center gap-1 text-[12.5px] text-fg-3">
            <Icon size={14} aria-hidden="true" style={{ color: status.color }} />
            {status.withGoal}
          </div>
        );
      }
      break;
    }
    default:
      hero = count(known ? NaN : q.waiting);
  }
  const metric = known ? key : HERO_METRICS[0].key;
  const series = historySeries(data, queues, metric);
  const sparkline =
    series.length > 1 ? (
      <div className="mt-1.5">
        <Sparkline
          values={series}
          width={Math.max(80, width - 44)}
          height={Math.min(64, Math.max(26, height * 0.22))}
          color={metric === 'abandoned' ? LOST_COLOR : ANSWERED_COLOR}
        />
      </div>
    ) : undefined;
  return (
    <HeroLayout
      widget={widget}
      metric={metric}
      hero={hero}
      width={width}
      height={height}
      sparkline={sparkline}
      context={context}
    />
  );
}

export function TanduHero({ widget, data, width, height }: HeroProps) {
  if (!data.tanduEnabled) return notice(ScanSearch, 'Tandu não liberado para o seu usuário');
  if (data.tanduUnavailable) return <ServerUpdateNotice />;
  if (!data.tandu) return <TodayLoading />;
  const m = heroMetricOf(widget);
  return (
    <HeroLayout widget={widget} metric={m} hero={tanduHeroValue(m, data)} width={width} height={height} />
  );
}

export function ChatHero({ widget, data, width, height }: HeroProps) {
  if (!data.chatEnabled) return notice(undefined, 'Filas de chat não liberadas para o seu usuário');
  if (data.chatUnavailable) return <ServerUpdateNotice />;
  if (!data.chat && !data.chatLive) return <TodayLoading />;
  const m = typeof widget.metric === 'string' && widget.metric ? widget.metric : 'chatWaiting';
  const hero = chatHeroValue(m, data, widgetChatQueueIds(widget, data));
  return <HeroLayout widget={widget} metric={m} hero={hero} width={width} height={height} />;
}

export function BotHero({ widget, data, width, height }: HeroProps) {
  if (!data.botsEnabled) return notice(undefined, 'Bots não liberados para o seu usuário');
  if (data.botsUnavailable) return <ServerUpdateNotice />;
  if (!data.botsToday && !data.botLive) return <TodayLoading />;
  const m = typeof widget.metric === 'string' && widget.metric ? widget.metric : 'botTalking';
  const hero = botHeroValue(m, data, widgetBotIds(widget, data));
  return <HeroLayout widget={widget} metric={m} hero={hero} width={width} height={height} />;
}

export function SurveyHero({ widget, data, width, height }: HeroProps) {
  if (!data.surveysEnabled)
    return notice(undefined, 'Pesquisa de satisfação não liberada para o seu usuário');
  if (data.surveysUnavailable) return <ServerUpdateNotice />;
  if (!data.surveys) return <TodayLoading />;
  const m = typeof widget.metric === 'string' && widget.metric ? widget.metric : 'surveyNps';
  return (
    <HeroLayout widget={widget} metric={m} hero={surveyHeroValue(m, data)} width={width} height={height} />
  );
}

export function HeroWidget({ widget, data, width, height }: WidgetProps) {
  const row = HERO_METRIC_BY_KEY[heroMetricOf(widget)];
  const props = { widget, data, width, height };
  if (row?.tandu) return <TanduHero {...props} />;
  if (row?.chat) return <ChatHero {...props} />;
  if (row?.bot) return <BotHero {...props} />;
  if (row?.survey) return <SurveyHero {...props} />;
  return <CallHero {...props} />;
}
