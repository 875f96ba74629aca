import { EmptyState } from '../../core/ui/EmptyState';
import type { WidgetProps } from './widgetProps';
import { ServerUpdateNotice, TodayLoading } from './shared';

function gate(enabled: boolean, title: string, unavailable: boolean, loaded: boolean) {
  if (!enabled) return <EmptyState compact title={title} className="h-full" />;
  if (unavailable) return <ServerUpdateNotice />;
  if (!loaded) return <TodayLoading />;
  return null;
}

export function TanduWidget({ data }: WidgetProps) {
  return gate(
    data.tanduEnabled,
    'Tandu não liberado para o seu usuário',
    data.tanduUnavailable,
    !!data.tandu,
  );
}
export function ChatsWidget({ data }: WidgetProps) {
  return gate(
    data.chatEnabled,
    'Filas de chat não liberadas para o seu usuário',
    data.chatUnavailable,
    !!(data.chat || data.chatLive),
  );
}
export function ChatSessionsWidget({ data }: WidgetProps) {
  return gate(
    data.chatEnabled,
    'Filas de chat não liberadas para o seu usuário',
    data.chatSessionsUnavailable,
    !!data.chatSessions,
  );
}
export function BotsWidget({ data }: WidgetProps) {
  return gate(
    data.botsEnabled,
    'Bots não liberados para o seu usuário',
    data.botsUnavailable,
    !!(data.botsToday || data.botLive),
  );
}
export function SurveysWidget({ data }: WidgetProps) {
  return gate(
    data.surveysEnabled,
    'Pesquisa de satisfação não liberada para o seu usuário',
    data.surveysUnavailable,
    !!data.surveys,
  );
}
