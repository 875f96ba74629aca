import { Sparkles } from 'lucide-react';
import type { ComponentType } from 'react';
import { EmptyState } from '../../core/ui/EmptyState';
import { useBenchCommit } from '../../core/bench/feedTiming';
import { AgentStatsWidget, AgentsWidget } from './agentWidgets';
import { CallersWidget, KpisWidget, QueuesWidget } from './callWidgets';
import { HourlyWidget, ServiceLevelWidget, WaitBandsWidget } from './dailyWidgets';
import { HeroWidget } from './heroWidgets';
import { BotsWidget, ChatSessionsWidget, ChatsWidget, SurveysWidget, TanduWidget } from './omniWidgets';
import type { WidgetProps } from './widgetProps';

export const WIDGET_VIEWS: Record<string, ComponentType<WidgetProps>> = {
  kpis: KpisWidget,
  queues: QueuesWidget,
  callers: CallersWidget,
  agents: AgentsWidget,
  hourly: HourlyWidget,
  agentStats: AgentStatsWidget,
  service: ServiceLevelWidget,
  waitBands: WaitBandsWidget,
  hero: HeroWidget,
  tandu: TanduWidget,
  chats: ChatsWidget,
  chatSessions: ChatSessionsWidget,
  bots: BotsWidget,
  surveys: SurveysWidget,
};

/**
 * A card's view by its widget type. A type saved by a newer version shows a notice and the record is left
 * as it is, so that version shows the card again with its settings.
 */
export function WidgetBody(props: WidgetProps) {
  useBenchCommit();
  const View = Object.prototype.hasOwnProperty.call(WIDGET_VIEWS, props.widget.type)
    ? WIDGET_VIEWS[props.widget.type]
    : null;
  if (!View) {
    return (
      <EmptyState
        compact
        icon={Sparkles}
        title="Este card é de uma versão mais nova do Quilmo"
        text="Atualize o aplicativo para vê-lo aqui."
        className="h-full"
      />
    );
  }
  return <View {...props} />;
}
