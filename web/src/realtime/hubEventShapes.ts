/**
 * The shape of every hub event the client reads: for each event, the fields its built-in handler and its
 * listeners read, with their types. The hub client checks an event against its shape before any store or
 * listener sees it; an event of a name not listed here, nor of a listed family, is read by nobody. A REST
 * answer that carries the same record reads it through the same shape, exported here.
 */
import {
  any,
  bool,
  dict,
  label,
  lenientList,
  list,
  num,
  optional,
  record,
  text,
  type Shape,
} from '../core/guard/shape';
import {
  chatMessageShape,
  chatOfferShape,
  messageErrorShape,
  reactionShape,
} from '../session/records/chatShapes';

// ---- chat ----------------------------------------------------------------------------------------------

const id = label('code');
const code = optional(text('code'));
const name = optional(text('name'));

const conversationEvent = record({ conversation_id: id });

const reaction = reactionShape;
const messageError = messageErrorShape;

const messageEvent = (fields: Record<string, Shape>) =>
  record({ conversation_id: id, message_id: id, ...fields });

const CHAT: Record<string, Shape> = {
  'chat.new_conversation': conversationEvent,
  'chat.message': chatMessageShape,
  'chat.read': conversationEvent,
  'chat.status': messageEvent({
    status: text('code'),
    error: optional(messageError),
    status_at: optional(dict(code)),
  }),
  'chat.message_deleted': messageEvent({ scope: code, deleted_at: code }),
  'chat.pins': record({ conversation_id: id, message_ids: list(id) }),
  'chat.reaction': messageEvent({
    reactions: optional(list(reaction)),
    error: optional(messageError),
    ext_number: optional(label('code')),
  }),
  'chat.message_starred': messageEvent({ starred: optional(bool) }),
  'chat.conversation_deleted': conversationEvent,
  'chat.conversation_updated': any,
  'chat.conversation_closed': conversationEvent,
};

// ---- omnichannel offers --------------------------------------------------------------------------------

const sessionEvent = optional(record({ session_id: optional(label('code')) }));

const OMNI: Record<string, Shape> = {
  'omni.conversation.offered': chatOfferShape,
  'omni.conversation.offer_cancelled': sessionEvent,
  'omni.conversation.assigned': sessionEvent,
  'omni.conversation.transferred': sessionEvent,
  'omni.conversation.closed': sessionEvent,
};

// ---- phone: presence, queue calls, voicemail, call history, the Teams companion --------------------------

/** One recent call, as the hub pushes it and as the recent-calls cache keeps it. */
export const historyEntry = record({
  id: num,
  started_at: text('code'),
  status: code,
  direction: code,
  remote_number: optional(label('code')),
  remote_name: name,
  remote_extension_number: optional(label('code')),
  via_kind: code,
  via_name: name,
  via_number: optional(label('code')),
  talk_seconds: optional(num),
});

const PHONE: Record<string, Shape> = {
  'extension.status.snapshot': optional(
    record({ extensions: optional(list(record({ extension: optional(label('code')), state: code }))) }),
  ),
  'extension.status.changed': record({ extension: label('code'), state: text('code') }),
  'agent.ringing': record({
    caller_id_num: optional(label('code')),
    queue_label: optional(label('name')),
    queue: optional(label('name')),
  }),
  'voicemail.update': optional(record({ new_messages: optional(num) })),
  'call_history.added': historyEntry,
  'call_history.updated': historyEntry,
  'call_history.hidden': record({ id: optional(label('code')) }),
  'call_history.seen': optional(record({ missed_seen_at: code })),
  'call_history.cleared': optional(record({ cleared_before: code })),
  'control.request': record({
    request_id: optional(label('code')),
    action: code,
    destination: optional(label('code')),
    digit: optional(label('code')),
    consult_intent: code,
  }),
  'control.presence': optional(record({ teams_online: optional(bool) })),
};

// ---- agent: queue session, team, queue figures -----------------------------------------------------------

/**
 * The members of one agent's live state, as the team and supervisor feeds and the login snapshot carry it,
 * and as the status of the agent's own profile (a REST answer) carries them too.
 */
export const agentStateFields = {
  agent_number: optional(label('code')),
  state: code,
  state_since: code,
  pause_reason: optional(label('name')),
  extension_number: optional(label('code')),
  logged_in_at: code,
  chats_active: optional(num),
  chats_capacity: optional(num),
};

const agentState = record(agentStateFields);

const queueFigures = record({
  total: optional(num),
  answered: optional(num),
  abandoned: optional(num),
  avg_wait_sec: optional(num),
  avg_service_sec: optional(num),
  avg_abandon_sec: optional(num),
  waiting: optional(num),
  in_service: optional(num),
  callers: optional(
    list(
      record({
        position: optional(num),
        caller_id: optional(label('code')),
        caller_name: name,
        joined_at: code,
      }),
    ),
  ),
});

const AGENT: Record<string, Shape> = {
  'agent.team.snapshot': optional(record({ agents: optional(list(agentState)) })),
  'agent.team.state': agentState,
  'queue.stats': optional(record({ queues: optional(dict(queueFigures)) })),
};

/** Every other "agent." event goes to the agent store (state changes, login snapshot, pauses). */
const agentFamily = optional(
  record({
    agent_number: optional(label('code')),
    agent: optional(label('code')),
    state: code,
    state_since: code,
    pause_reason: optional(label('name')),
    reason: optional(label('name')),
    chats_active: optional(num),
    chats_capacity: optional(num),
    logins: optional(list(agentState)),
  }),
);

// ---- live transcripts --------------------------------------------------------------------------------------

/** A call's AI summary, as "transcript." events carry it and as the summary call answers it. */
export const callSummaryShape = record({
  summary: optional(label('body')),
  items: optional(
    lenientList(record({ text: optional(label('body')), status: code, manual: optional(bool) })),
  ),
  lines: optional(label('code')),
  generated_at: code,
  by: name,
});

const transcriptFamily = optional(
  record({
    linked_id: optional(label('code')),
    direction: code,
    agent_channel: optional(label('code')),
    caller_ext: optional(label('code')),
    callee_ext: optional(label('code')),
    agent_number: optional(label('code')),
    remote_number: optional(label('code')),
    started_at: code,
    show_to_agent: optional(bool),
    seq: optional(label('code')),
    speaker: code,
    text: optional(label('body')),
    partial: optional(bool),
    result_id: optional(label('code')),
    start: optional(label('code')),
    end: optional(label('code')),
    reason: name,
    segments: optional(
      list(
        record({
          seq: optional(label('code')),
          speaker: code,
          start: optional(label('code')),
          end: optional(label('code')),
          text: optional(label('body')),
        }),
      ),
    ),
    summary: optional(callSummaryShape),
  }),
);

// ---- schedule (WFM) ------------------------------------------------------------------------------------------

const wfmFamily = optional(
  record({ title: name, body: optional(text('preview')), kind: optional(label('code')) }),
);

// ---- supervisor feed -----------------------------------------------------------------------------------------

/** A chat queue's live figures; the supervisor's scope names its chat queues with the same members. */
export const chatQueueFigures = record({
  queue_id: optional(label('code')),
  queue_name: optional(label('name')),
  waiting: optional(num),
  active: optional(num),
  agents_online: optional(num),
  closed_today: optional(num),
  longest_wait_sec: optional(num),
});

/** A bot flow's live figures; the supervisor's scope names its bot flows with the same members. */
export const botFigures = record({
  flow_id: optional(label('code')),
  flow_name: optional(label('name')),
  talking: optional(num),
  longest_sec: optional(num),
  avg_sec: optional(num),
});

const SUPERVISOR: Record<string, Shape> = {
  'supervisor.snapshot': optional(
    record({
      agents: optional(list(agentState)),
      queues: optional(dict(queueFigures)),
      chat_queues: optional(dict(chatQueueFigures)),
      bots: optional(dict(botFigures)),
    }),
  ),
  'supervisor.agent.state': agentState,
  'supervisor.queue.stats': optional(record({ queues: optional(dict(queueFigures)) })),
  'supervisor.chat.stats': optional(record({ queues: optional(dict(chatQueueFigures)) })),
  'supervisor.bot.stats': optional(record({ bots: optional(dict(botFigures)) })),
  'supervisor.wfm.alert': optional(record({ title: name, body: optional(text('preview')) })),
  'supervisor.survey.answer': any,
  'supervisor.survey.run': any,
  'supervisor.survey.alert': optional(
    record({
      run_id: optional(label('code')),
      channel: optional(label('code')),
      queue_number: optional(label('code')),
      chat_queue_id: optional(label('code')),
      agent_number: optional(label('code')),
    }),
  ),
};

const EXACT: Record<string, Shape> = { ...CHAT, ...OMNI, ...PHONE, ...AGENT, ...SUPERVISOR };

/** Families whose listeners take every event of the family; the first matching prefix applies. */
const FAMILIES: Array<[prefix: string, shape: Shape]> = [
  ['agent.', agentFamily],
  ['transcript.', transcriptFamily],
  ['wfm.', wfmFamily],
];

/** The shape of an event's `data`, or null for an event nobody reads. */
export function hubEventShape(event: string): Shape | null {
  const exact = EXACT[event];
  if (exact) return exact;
  for (const [prefix, shape] of FAMILIES) if (event.startsWith(prefix)) return shape;
  return null;
}
