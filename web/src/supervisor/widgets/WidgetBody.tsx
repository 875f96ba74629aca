import { Sparkles } from 'lucide-react';
import { memo, useCallback, useRef, type ComponentType } from 'react';
import { EmptyState } from '../../core/ui/EmptyState';
import { useBenchCommit } from '../../core/bench/feedTiming';
import { AgentStatsWidget } from './agentStats';
import { AgentsWidget } from './agentWidgets';
import { KpisWidget, QueuesWidget } from './callWidgets';
import { CallersWidget } from './callersWidget';
import { HourlyWidget, ServiceLevelWidget, WaitBandsWidget } from './dailyWidgets';
import { HeroWidget } from './heroWidgets';
import { BotsWidget } from './botWidgets';
import { ChatSessionsWidget, ChatsWidget, TanduWidget } from './omniWidgets';
import { SurveysWidget } from './surveyWidgets';
import type { DashboardData } from '../data/dashboardTypes';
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

interface Reading {
  /** The record the page handed last: a view drawn again by its own state reads this one, not an older one. */
  latest: DashboardData;
  /** Every field the view has read, when drawing or later. */
  read: Set<string>;
}

/** `data` as the view sees it: the latest record, every field read going into `read`. */
function recordingReads(reading: Reading): DashboardData {
  const note = (key: string | symbol) => {
    if (typeof key === 'string') reading.read.add(key);
  };
  return new Proxy(reading.latest, {
    get(_target, key) {
      note(key);
      return Reflect.get(reading.latest, key) as unknown;
    },
    has(_target, key) {
      note(key);
      return Reflect.has(reading.latest, key);
    },
    ownKeys() {
      for (const key of Object.keys(reading.latest)) note(key);
      return Reflect.ownKeys(reading.latest);
    },
    getOwnPropertyDescriptor(_target, key) {
      note(key);
      return Reflect.getOwnPropertyDescriptor(reading.latest, key);
    },
  });
}

interface ReadingViewProps extends WidgetProps {
  View: ComponentType<WidgetProps>;
  reading: Reading;
}

/**
 * The view drawn again only when its settings, its size or a field of the data record it has ever read
 * changed. Each feed frame or clock second gives the page a new record, but most change a field or two (the
 * agents' states, the queues' figures, the time): a card that never read them has nothing new to show.
 */
function ReadingViewImpl({ View, reading, data: _data, ...props }: ReadingViewProps) {
  return <View {...props} data={recordingReads(reading)} />;
}

function sameReading(a: ReadingViewProps, b: ReadingViewProps): boolean {
  if (
    a.View !== b.View ||
    a.widget !== b.widget ||
    a.width !== b.width ||
    a.height !== b.height ||
    a.onChange !== b.onChange ||
    a.onAgent !== b.onAgent ||
    a.reading !== b.reading
  )
    return false;
  for (const key of a.reading.read)
    if (a.data[key as keyof DashboardData] !== b.data[key as keyof DashboardData]) return false;
  return true;
}

const ReadingView = memo(ReadingViewImpl, sameReading);

/**
 * A card's view by its widget type. A type saved by a newer version shows a notice and the record is left
 * as it is, so that version shows the card again with its settings.
 */
export function WidgetBody(props: WidgetProps) {
  useBenchCommit();
  const reading = useRef<Reading | null>(null);
  if (!reading.current) reading.current = { latest: props.data, read: new Set() };
  reading.current.latest = props.data;
  // The frame makes a new edit callback at every draw; the view keeps one that calls the latest.
  const onChangeRef = useRef(props.onChange);
  onChangeRef.current = props.onChange;
  const onChange = useCallback<WidgetProps['onChange']>((edit) => onChangeRef.current(edit), []);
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
  return <ReadingView {...props} View={View} reading={reading.current} onChange={onChange} />;
}
