/**
 * The live agents card as a chart: the legend of the states with their counts, the share of each state
 * among all the agents and, for more than one queue, one bar per queue. A frame that moves a few agents
 * draws only the lines whose counts changed.
 */
import { memo } from 'react';
import { MessagesSquare } from 'lucide-react';
import { ShareBar } from '../charts/ShareBar';
import type { ShareSegment } from '../charts/types';
import {
  agentsOfChatQueues,
  agentsOfQueues,
  countAgentStates,
  widgetAgents,
  widgetChatQueueIds,
  widgetQueueNumbers,
  type AgentKind,
} from '../data/metrics';
import { AGENT_STATE_LEGEND, AGENT_STATE_ORDER } from './formats';
import type { WidgetProps } from './widgetProps';

export function stateSegments(counts: Record<AgentKind, number>): ShareSegment[] {
  return AGENT_STATE_ORDER.map((kind) => ({
    key: kind,
    label: AGENT_STATE_LEGEND[kind].label,
    color: AGENT_STATE_LEGEND[kind].color,
    count: counts[kind] ?? 0,
  }));
}

/** One state in the legend; the frame changes a few states' counts, not all. */
function LegendItemView({ kind, count }: { kind: AgentKind; count: number }) {
  return (
    <span className="inline-flex items-center gap-1.5" data-state={kind}>
      <span
        aria-hidden="true"
        className="h-2.5 w-2.5 rounded-sm"
        style={{ background: AGENT_STATE_LEGEND[kind].color }}
      />
      {AGENT_STATE_LEGEND[kind].label} <b data-count>{count}</b>
    </span>
  );
}

const LegendItem = memo(LegendItemView);

// A queue's name and its number of agents stay while its bar moves with the frames.
function LineNameView({ name, title, chat }: { name: string; title: string; chat: boolean }) {
  return (
    <span className="flex items-center gap-1 truncate text-[12px]" title={title}>
      {chat && <MessagesSquare size={13} aria-hidden="true" />}
      <span className="truncate">{name}</span>
    </span>
  );
}

const LineName = memo(LineNameView);

function LineCountView({ agents }: { agents: number }) {
  return (
    <span className="text-[11.5px] text-fg-3">
      {agents} {agents === 1 ? 'agente' : 'agentes'}
    </span>
  );
}

const LineCount = memo(LineCountView);

interface StateLineProps {
  name: string;
  title: string;
  chat: boolean;
  agents: number;
  segments: ReturnType<typeof stateSegments>;
}

function StateLineView({ name, title, chat, agents, segments }: StateLineProps) {
  return (
    <div className="contents">
      <LineName name={name} title={title} chat={chat} />
      <ShareBar segments={segments} title={title} />
      <LineCount agents={agents} />
    </div>
  );
}

// A frame moves the states of a few queues' agents: the other lines keep their name, bar and count.
const StateLine = memo(
  StateLineView,
  (a, b) =>
    a.name === b.name &&
    a.title === b.title &&
    a.chat === b.chat &&
    a.agents === b.agents &&
    (a.segments === b.segments ||
      (a.segments.length === b.segments.length &&
        a.segments.every((s, i) => {
          const t = b.segments[i];
          return s.key === t.key && s.count === t.count && s.label === t.label && s.color === t.color;
        }))),
);

// The counts of a list are kept while none of its agents moves: so are its segments.
const segmentsByCounts = new WeakMap<Record<AgentKind, number>, ReturnType<typeof stateSegments>>();
function stateSegmentsOf(counts: Record<AgentKind, number>): ReturnType<typeof stateSegments> {
  let segments = segmentsByCounts.get(counts);
  if (!segments) {
    segments = stateSegments(counts);
    segmentsByCounts.set(counts, segments);
  }
  return segments;
}

export function AgentStateChart({ widget, data }: Pick<WidgetProps, 'widget' | 'data'>) {
  const counts = countAgentStates(data, widgetAgents(widget, data));
  const queues = widgetQueueNumbers(widget, data);
  const chats = data.chatEnabled ? widgetChatQueueIds(widget, data) : [];
  const lines =
    queues.length + chats.length > 1
      ? [
          ...queues.map((q) => ({
            key: `q${q}`,
            name: data.queueNames[q] || q,
            title: data.queueNames[q] || q,
            chat: false,
            agents: agentsOfQueues(data, [q]),
          })),
          ...chats.map((id) => {
            const name = data.chatQueues.find((c) => c.queue_id === id)?.queue_name || `Fila de chat ${id}`;
            return {
              key: `c${id}`,
              name,
              title: `${name} (fila de chat)`,
              chat: true,
              agents: agentsOfChatQueues(data, [id]),
            };
          }),
        ]
      : [];
  return (
    <div className="flex flex-col gap-3 p-3">
      <div className="flex flex-wrap gap-x-4 gap-y-1 text-[12px]" data-testid="agent-state-legend">
        {AGENT_STATE_ORDER.map((kind) => (
          <LegendItem key={kind} kind={kind} count={counts[kind]} />
        ))}
      </div>
      <ShareBar segments={stateSegmentsOf(counts)} title="Todos os agentes" className="h-[22px]" />
      {lines.length > 0 && (
        <div
          className="grid items-center gap-x-3 gap-y-2"
          style={{ gridTemplateColumns: 'minmax(0, 160px) 1fr auto' }}
        >
          {lines.map((line) => (
            <StateLine
              key={line.key}
              name={line.name}
              title={line.title}
              chat={line.chat}
              agents={line.agents.length}
              segments={stateSegmentsOf(countAgentStates(data, line.agents))}
            />
          ))}
        </div>
      )}
    </div>
  );
}
