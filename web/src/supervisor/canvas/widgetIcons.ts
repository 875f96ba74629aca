import {
  Bot,
  ChartColumn,
  ChartLine,
  Gauge,
  LayoutGrid,
  ListOrdered,
  MessageSquareText,
  MessagesSquare,
  PanelsTopLeft,
  PhoneIncoming,
  ScanSearch,
  SquareDashed,
  Star,
  Table2,
  Timer,
  TrendingUp,
  Users,
  UserRoundCheck,
  Hash,
  type LucideIcon,
} from 'lucide-react';

export const WIDGET_TYPE_ICONS: Record<string, LucideIcon> = {
  kpis: Gauge,
  queues: ListOrdered,
  callers: PhoneIncoming,
  agents: Users,
  hourly: ChartLine,
  agentStats: UserRoundCheck,
  service: TrendingUp,
  waitBands: Timer,
  hero: Hash,
  tandu: ScanSearch,
  chats: MessagesSquare,
  chatSessions: MessageSquareText,
  bots: Bot,
  surveys: Star,
};

export const GENERIC_CARD_ICON: LucideIcon = SquareDashed;

export const WIDGET_FORMAT_ICONS: Record<string, LucideIcon> = {
  table: Table2,
  chart: ChartColumn,
  both: PanelsTopLeft,
  cards: LayoutGrid,
};

export const widgetIconOf = (type: string | undefined): LucideIcon =>
  (type && Object.prototype.hasOwnProperty.call(WIDGET_TYPE_ICONS, type) && WIDGET_TYPE_ICONS[type]) ||
  GENERIC_CARD_ICON;
