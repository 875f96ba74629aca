import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CUT_MARK, TEXT_LIMITS, type TextKind } from '../core/guard/shape';
import { CoordinationClient, INVALID_EVENT_LOG_MS, type HubEventPayload } from './coordinationClient';
import { MAX_MESSAGE_CHARS } from './hubBound';
import { eventFrame, FakeHubSocket, recordingLogger } from './testSockets';

const noop = () => undefined;

function rig() {
  const log = recordingLogger();
  const seen: HubEventPayload[] = [];
  const client = new CoordinationClient({
    getHubUrl: () => 'wss://pbx.example.com/ws',
    getAccessToken: () => 'tok',
    refreshAccessToken: () => Promise.resolve(false),
    onSessionKicked: noop,
    setPresenceMap: noop,
    setPresence: noop,
    log,
    createSocket: (url, protocols) => new FakeHubSocket(url, protocols),
    handlers: () => ({
      chatEvent: noop,
      agentRinging: noop,
      voicemailUpdate: noop,
      omniConversationEvent: noop,
      callHistoryEvent: noop,
      refreshCallHistory: noop,
      loadOffers: noop,
      chatConnected: noop,
    }),
  });
  client.on('*', (payload) => seen.push(payload));
  client.connect();
  const socket = FakeHubSocket.last();
  socket.accept();
  const push = (event: string, data: unknown) => {
    seen.length = 0;
    socket.deliverFrames(eventFrame(event, data));
    return seen[0]?.data;
  };
  return { log, push, seen, socket };
}

beforeEach(() => {
  vi.useFakeTimers();
  FakeHubSocket.reset();
});

afterEach(() => {
  vi.useRealTimers();
});

interface Family {
  family: string;
  event: string;
  valid: Record<string, unknown>;
  /**
   * An optional field set to a value of the wrong type, and the path under `data` of the member dropped for
   * it (the nearest optional one: the field itself unless named) as the log names it, a record's keys as "*".
   */
  wrong?: [field: string, value: unknown, dropped?: string];
  /** A field the handler cannot do without; absent or null, the event is dropped. */
  required?: string;
  /** Where a text lives (keys and list positions) and its kind: past its limit it is cut. */
  text?: [path: string[], kind: TextKind];
}

const FAMILIES: Family[] = [
  {
    family: 'chat messages',
    event: 'chat.message',
    valid: {
      id: 51,
      conversation_id: 7,
      sender_name: 'Ana',
      content: 'Olá',
      message_type: 'text',
      attachments: [{ id: 1, file_name: 'a.pdf', mime_type: 'application/pdf', file_size: 10 }],
      reactions: [],
      created_at: '2026-03-10T12:00:00Z',
    },
    wrong: ['attachments', 'a.pdf'],
    required: 'conversation_id',
    text: [['content'], 'body'],
  },
  {
    family: 'chat message changes',
    event: 'chat.reaction',
    valid: { conversation_id: 7, message_id: 51, reactions: [{ emoji: '👍', actor_kind: 'customer' }] },
    wrong: ['reactions', [{ emoji: 5 }]],
    required: 'message_id',
    text: [['error', 'title'], 'name'],
  },
  {
    family: 'chat conversations',
    event: 'chat.conversation_closed',
    valid: { conversation_id: 7, extra: 'passa' },
    required: 'conversation_id',
    text: [['conversation_id'], 'code'],
  },
  {
    family: 'queue offers',
    event: 'omni.conversation.offered',
    valid: {
      session_id: 300,
      conversation_id: 7,
      customer_name: 'Cliente',
      queue_name: 'Vendas',
      preview: 'Oi',
      ring_all: false,
      offer_timeout_seconds: 30,
    },
    wrong: ['customer_name', { first: 'Ana' }],
    required: 'session_id',
    text: [['preview'], 'preview'],
  },
  {
    family: 'presence',
    event: 'extension.status.changed',
    valid: { extension: '1001', state: 'idle' },
    required: 'extension',
    text: [['state'], 'code'],
  },
  {
    family: 'queue calls',
    event: 'agent.ringing',
    valid: { caller_id_num: '11999990000', queue_label: 'Suporte' },
    wrong: ['queue_label', true],
    text: [['queue_label'], 'name'],
  },
  {
    family: 'voicemail',
    event: 'voicemail.update',
    valid: { new_messages: 2 },
    wrong: ['new_messages', '2'],
  },
  {
    family: 'call history',
    event: 'call_history.added',
    valid: {
      id: 9,
      started_at: '2026-03-10T12:00:00Z',
      status: 'answered',
      remote_number: '1002',
      remote_name: 'Carlos',
      talk_seconds: 30,
    },
    wrong: ['talk_seconds', '30'],
    required: 'started_at',
    text: [['remote_name'], 'name'],
  },
  {
    family: 'the Teams companion',
    event: 'control.request',
    valid: { request_id: 'r1', action: 'dial', destination: '1002' },
    wrong: ['action', 3],
    text: [['destination'], 'code'],
  },
  {
    family: 'the agent queue session',
    event: 'agent.login.snapshot',
    valid: { logins: [{ agent_number: '2001', state: 'available', state_since: '2026-03-10T12:00:00Z' }] },
    wrong: ['logins', { agent_number: '2001' }],
    text: [['pause_reason'], 'name'],
  },
  {
    family: 'the team',
    event: 'agent.team.state',
    valid: { agent_number: '2002', state: 'paused', pause_reason: 'Almoço' },
    wrong: ['chats_active', '1'],
    text: [['pause_reason'], 'name'],
  },
  {
    family: 'queue figures',
    event: 'queue.stats',
    valid: { queues: { '500': { waiting: 2, callers: [{ position: 1, caller_name: 'Ana' }] } } },
    wrong: ['queues', { '500': { waiting: 'dois' } }, 'queues.*.waiting'],
    text: [['queues', '500', 'callers', '0', 'caller_name'], 'name'],
  },
  {
    family: 'live transcripts',
    event: 'transcript.segment',
    valid: { linked_id: 'abc', seq: 3, speaker: 'agent', text: 'Bom dia', start: 1.5, end: 2 },
    wrong: ['show_to_agent', 'no'],
    text: [['text'], 'body'],
  },
  {
    family: 'the schedule',
    event: 'wfm.reminder',
    valid: { title: 'Pausa em 5 minutos', body: 'Sua pausa começa às 15:00', kind: 'break' },
    wrong: ['title', 12],
    text: [['body'], 'preview'],
  },
  {
    family: 'the supervisor feed',
    event: 'supervisor.snapshot',
    valid: {
      agents: [{ agent_number: '2001', state: 'available' }],
      queues: { '500': { waiting: 1 } },
      chat_queues: { '1': { queue_name: 'Chat', waiting: 0 } },
      bots: {},
    },
    wrong: ['agents', [{ agent_number: '2001', state: 1 }], 'agents.0.state'],
    text: [['chat_queues', '1', 'queue_name'], 'name'],
  },
];

// Past every text limit, and still well under the longest message the client reads.
const LONG = 'x'.repeat(1_000_000);

/** A copy of `data` with `value` at `path` (record keys and list positions). */
function setAt(data: unknown, path: string[], value: unknown): unknown {
  if (path.length === 0) return value;
  const [head, ...rest] = path;
  const base = (data ?? {}) as Record<string, unknown>;
  const copy: Record<string, unknown> | unknown[] = Array.isArray(base) ? [...base] : { ...base };
  (copy as Record<string, unknown>)[head] = setAt(base[head], rest, value);
  return copy;
}

function getAt(data: unknown, path: string[]): unknown {
  return path.reduce<unknown>((v, key) => (v as Record<string, unknown> | undefined)?.[key], data);
}

describe('hub events are checked before any store or listener sees them', () => {
  it.each(FAMILIES)('$family: a valid "$event" applies as it came', (f) => {
    const r = rig();
    expect(r.push(f.event, f.valid)).toEqual(f.valid);
    expect(r.log.events('hub_event_invalid')).toEqual([]);
  });

  it.each(FAMILIES.filter((f) => f.wrong))(
    '$family: a wrong-typed optional member of "$event" is dropped alone and the event applies',
    (f) => {
      const r = rig();
      const [field, value, dropped = field] = f.wrong as [string, unknown, string?];
      const data = r.push(f.event, { ...f.valid, [field]: value });
      const sent = { ...f.valid, [field]: value };
      // The one key of the queue figures stands for "*".
      expect(data).toEqual(setAt(sent, dropped.replace('*', '500').split('.'), undefined));
      expect(r.log.events('hub_event_invalid')).toEqual([]);
      expect(r.log.events('hub_event_member_dropped').map((l) => l.context)).toEqual([
        { event: f.event, fields: [`data.${dropped}`] },
      ]);
    },
  );

  it.each(FAMILIES.filter((f) => f.required))(
    '$family: "$event" with its $required of the wrong type is dropped and names the field',
    (f) => {
      const r = rig();
      const field = f.required as string;
      r.push(f.event, { ...f.valid, [field]: { wrong: true } });
      expect(r.seen).toEqual([]);
      expect(r.log.events('hub_event_invalid')).toEqual([
        { level: 'warn', event: 'hub_event_invalid', context: { event: f.event, field: `data.${field}` } },
      ]);
    },
  );

  it.each(FAMILIES.filter((f) => f.required))(
    '$family: "$event" without its $required, or with it null, is dropped',
    (f) => {
      const r = rig();
      const field = f.required as string;
      const { [field]: _, ...without } = f.valid;
      r.push(f.event, without);
      r.push(f.event, { ...f.valid, [field]: null });
      expect(r.seen).toEqual([]);
      expect(r.log.events('hub_event_invalid')[0]?.context).toEqual({
        event: f.event,
        field: `data.${field}`,
      });
    },
  );

  it.each(FAMILIES.filter((f) => !f.required))('$family: optional fields may be null in "$event"', (f) => {
    const r = rig();
    const nulled = Object.fromEntries(Object.keys(f.valid).map((k) => [k, null]));
    expect(r.push(f.event, nulled)).toEqual(nulled);
  });

  it.each(FAMILIES.filter((f) => f.text))(
    '$family: a 1 MB text in "$event" arrives cut, with the mark',
    (f) => {
      const r = rig();
      const [path, kind] = f.text as [string[], TextKind];
      const data = r.push(f.event, setAt(f.valid, path, LONG));
      expect(getAt(data, path)).toBe(`${'x'.repeat(TEXT_LIMITS[kind])}${CUT_MARK}`);
      expect(r.log.events('hub_event_invalid')).toEqual([]);
    },
  );

  it('cuts a text inside a list without touching the list of the frame that came in', () => {
    const r = rig();
    const segments = [{ text: 'curto' }, { text: LONG }];
    const data = r.push('transcript.snapshot', { linked_id: 'abc', segments }) as {
      segments: Array<{ text: string }>;
    };
    expect(data.segments.map((s) => s.text.length)).toEqual([5, TEXT_LIMITS.body + 1]);
    expect(segments[1].text).toBe(LONG);
  });

  it('never splits a character made of two code units', () => {
    const r = rig();
    const name = `${'a'.repeat(TEXT_LIMITS.name - 1)}😀😀`;
    expect((r.push('agent.ringing', { queue_label: name }) as { queue_label: string }).queue_label).toBe(
      `${'a'.repeat(TEXT_LIMITS.name - 1)}${CUT_MARK}`,
    );
  });

  it('logs a malformed event once per name and minute, without its values', () => {
    const r = rig();
    const bad = { conversation_id: [7], id: 1, content: 'Olá' };
    r.push('chat.message', bad);
    r.push('chat.message', { ...bad, conversation_id: { secret: 'token-abc' } });
    r.push('chat.read', { conversation_id: [7] });
    vi.advanceTimersByTime(INVALID_EVENT_LOG_MS - 1);
    r.push('chat.message', bad);
    vi.advanceTimersByTime(1);
    r.push('chat.message', bad);
    expect(r.log.events('hub_event_invalid').map((l) => l.context)).toEqual([
      { event: 'chat.message', field: 'data.conversation_id' },
      { event: 'chat.read', field: 'data.conversation_id' },
      { event: 'chat.message', field: 'data.conversation_id' },
    ]);
    expect(JSON.stringify(r.log.lines)).not.toContain('token-abc');
  });

  it('drops an event whose data is no record when its handler reads fields', () => {
    const r = rig();
    r.push('chat.message', 'texto');
    r.push('omni.conversation.offered', [1]);
    expect(r.seen).toEqual([]);
    expect(r.log.events('hub_event_invalid').map((l) => l.context?.field)).toEqual(['data', 'data']);
  });

  it('passes an event nobody reads as it came', () => {
    const r = rig();
    expect(r.push('tenant.banner', { text: LONG })).toEqual({ text: LONG });
  });
});

describe('a hub message far past any real one is dropped before it is read', () => {
  const message = (id: number, fill: string) => ({
    id,
    conversation_id: 7,
    sender_name: 'Ana',
    content: fill,
    message_type: 'text',
    created_at: '2026-03-10T12:00:00Z',
  });
  /** One message of exactly `length` characters: a chat message whose body fills it. */
  const sized = (length: number, id = 51) => {
    const empty = JSON.stringify(eventFrame('chat.message', message(id, ''))).length;
    return JSON.stringify(eventFrame('chat.message', message(id, 'é'.repeat(length - empty))));
  };

  it.each([
    ['at the bound applies, its body cut', MAX_MESSAGE_CHARS, 1],
    ['one character past it is dropped', MAX_MESSAGE_CHARS + 1, 0],
    ['of 10 MB is dropped', 10 * 1024 * 1024, 0],
  ])('a message %s', (_what, length, applied) => {
    const r = rig();
    const text = sized(length);
    expect(text).toHaveLength(length);
    r.socket.deliver(text);
    expect(r.seen.map((p) => (p.data as { content: string }).content.length)).toEqual(
      applied ? [TEXT_LIMITS.body + 1] : [],
    );
    expect(r.log.events('hub_message_oversized')).toHaveLength(1 - applied);
  });

  it('drops every frame of an oversized message, while the next message still applies', () => {
    const r = rig();
    r.socket.deliver(
      [JSON.stringify(eventFrame('chat.read', { conversation_id: 7 })), sized(MAX_MESSAGE_CHARS)].join('\n'),
    );
    expect(r.seen).toEqual([]);
    r.socket.deliverFrames(eventFrame('chat.read', { conversation_id: 7 }));
    expect(r.seen.map((p) => p.event)).toEqual(['chat.read']);
  });

  it('logs once a minute with the length and the event name, never a value', () => {
    const r = rig();
    const big = sized(MAX_MESSAGE_CHARS + 10).replace('"Ana"', '"token-abc"');
    r.socket.deliver(big);
    r.socket.deliver(big);
    vi.advanceTimersByTime(INVALID_EVENT_LOG_MS - 1);
    r.socket.deliver(`{"type":"event","payload":{"data":"${'x'.repeat(MAX_MESSAGE_CHARS)}"}}`);
    vi.advanceTimersByTime(1);
    r.socket.deliver(`not json ${'x'.repeat(MAX_MESSAGE_CHARS)}`);
    expect(r.log.events('hub_message_oversized').map((l) => [l.level, l.context])).toEqual([
      ['warn', { length: big.length, event: 'chat.message' }],
      ['warn', { length: MAX_MESSAGE_CHARS + 9, event: undefined }],
    ]);
    expect(JSON.stringify(r.log.lines)).not.toContain('token-abc');
    // Its own limit: a malformed event within the same minute is still told.
    r.push('chat.read', { conversation_id: [7] });
    expect(r.log.events('hub_event_invalid')).toHaveLength(1);
  });
});
