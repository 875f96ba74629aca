// The same record reaches a store by a REST answer and by a hub frame: whatever the server puts in it, both
// paths give the same record, its texts cut to their kinds' lengths. Records that only a REST answer carries
// are cut the same way before any screen draws them.
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { portalApi } from '../auth/portalApi';
import { CUT_MARK, TEXT_LIMITS } from '../core/guard/shape';
import { useSessionStore } from '../session/sessionStore';
import { readContacts } from '../session/records/contact';
import { readChatConversations, readChatMessages } from '../session/records/chatShapes';
import { useCallHistoryStore } from '../phone/history/callHistoryStore';
import { normalizeVoicemailList } from '../phone/voicemail/voicemailModel';
import { agentApi } from '../agent/session/agentApi';
import { useAgentStore } from '../agent/session/agentStore';
import { useAgentTeam } from '../agent/session/useAgentTeam';
import { liveSummaryApi, useGenerateSummary } from '../agent/transcript/callSummary';
import { newTranscriptSession, reduceTranscript } from '../agent/transcript/transcriptModel';
import { applyWatchReply } from '../supervisor/dialogs/LiveTranscriptPanel';
import { supervisorApi } from '../supervisor/data/supervisorApi';
import { SUPERVISOR_SCOPE_DEFAULTS, scopeFromPayload } from '../supervisor/data/supervisorScopeStore';
import { useDashboardData } from '../supervisor/data/useDashboardData';
import { CoordinationContext, type CoordinationContextValue } from './CoordinationProvider';
import { readHubMessage } from './hubBound';

const HUGE = 'x'.repeat(1_000_000);
const cut = (kind: keyof typeof TEXT_LIMITS) => `${'x'.repeat(TEXT_LIMITS[kind])}${CUT_MARK}`;
const SINCE = '2026-03-10T12:00:00.000Z';

/** The event's data as the page is handed it: read and checked as the hub's worker reads every message. */
function throughHub(event: string, data: unknown): unknown {
  const { frames } = readHubMessage(JSON.stringify({ type: 'event', payload: { event, data } }));
  return (frames[0].payload as { data: unknown }).data;
}

const hubContext: CoordinationContextValue = {
  connected: false,
  subscribe: () => undefined,
  unsubscribe: () => undefined,
  on: () => undefined,
  off: () => undefined,
  sendCommand: async () => ({}),
};
const withHub = ({ children }: { children: ReactNode }) => (
  <CoordinationContext.Provider value={hubContext}>{children}</CoordinationContext.Provider>
);

beforeEach(() => {
  localStorage.clear();
  useSessionStore.setState({
    accessToken: 'tok',
    apiBaseUrl: 'https://pbx.example.com',
    sipExtension: '1001',
  });
  useCallHistoryStore.getState().reset();
  useAgentStore.getState().reset();
  vi.spyOn(Date, 'now').mockReturnValue(Date.parse(SINCE) + 60_000);
});
afterEach(() => vi.restoreAllMocks());

// ---- one record, two paths -----------------------------------------------------------------------------

const recentCall = {
  id: 7,
  started_at: SINCE,
  status: 'answered',
  direction: 'inbound',
  remote_number: HUGE,
  remote_name: 'Ana',
  via_kind: 'queue',
  via_name: HUGE,
  talk_seconds: '12',
};

async function recentCallByRest(): Promise<unknown> {
  vi.spyOn(portalApi, 'callHistory').mockResolvedValue({
    success: true,
    data: { entries: [recentCall], has_more: false, missed_unseen: 0 },
  });
  await useCallHistoryStore.getState().hydrate();
  return useCallHistoryStore.getState().entries;
}

function recentCallByHub(): unknown {
  useCallHistoryStore.getState().reset();
  const data = throughHub('call_history.added', recentCall) as Record<string, unknown>;
  useCallHistoryStore.getState().applyEvent('call_history.added', data);
  return useCallHistoryStore.getState().entries;
}

const AGENT = { agent_number: '2001', name: 'Ana Souza', extension_number: '1001' };
const pausedState = { state: 'paused', pause_reason: HUGE, state_since: SINCE };

/** What the agent's status panel draws of the agent's own state. */
const ownState = () => {
  const s = useAgentStore.getState();
  return { state: s.state, activity: s.activity, pauseReason: s.pauseReason };
};

async function ownStateByRest(): Promise<unknown> {
  vi.spyOn(agentApi, 'me').mockResolvedValue({
    success: true,
    data: { agent: AGENT, status: { logged_in: true, paused: true, ...pausedState } },
  });
  await useAgentStore.getState().load();
  return ownState();
}

async function ownStateByHub(): Promise<unknown> {
  vi.spyOn(agentApi, 'me').mockResolvedValue({
    success: true,
    data: {
      agent: AGENT,
      status: { logged_in: true, paused: false, state: 'available', state_since: SINCE },
    },
  });
  await useAgentStore.getState().load();
  const event = 'agent.state.changed';
  useAgentStore.getState().applyEvent(event, throughHub(event, { agent_number: '2001', ...pausedState }));
  return ownState();
}

const summary = {
  summary: HUGE,
  items: [
    { text: HUGE, status: 'done' },
    'conferir o endereço',
    { text: 'Confirmou o CPF', status: 'pending' },
  ],
  lines: 4,
  generated_at: SINCE,
  by: 'Ana',
};
const held = { ...newTranscriptSession('L1'), remoteNumber: '5511988887777' };

async function summaryByRest(): Promise<unknown> {
  vi.spyOn(liveSummaryApi, 'realtimeSummary').mockResolvedValue({ success: true, data: summary });
  const patch = vi.fn();
  const { result } = renderHook(() => useGenerateSummary(held, patch));
  act(() => result.current());
  await waitFor(() =>
    expect(patch).toHaveBeenLastCalledWith(expect.objectContaining({ summaryBusy: false }), 'L1'),
  );
  return (patch.mock.lastCall?.[0] as { summary: unknown }).summary;
}

function summaryByHub(): unknown {
  const event = 'transcript.summary';
  return reduceTranscript(held, event, throughHub(event, { linked_id: 'L1', summary }))?.summary;
}

const snapshot = {
  linked_id: 'L1',
  direction: 'inbound',
  remote_number: HUGE,
  started_at: SINCE,
  seq: 2,
  segments: [
    { seq: 1, speaker: 'customer', start: 0, end: 4, text: HUGE },
    { seq: 2, speaker: 'agent', start: 4, end: 6, text: 'Posso ajudar?' },
  ],
};

const watchedByReply = () => applyWatchReply(null, { snapshot });
const watchedByEvent = () =>
  reduceTranscript(null, 'transcript.snapshot', throughHub('transcript.snapshot', snapshot));

describe('a record from a REST answer and from a hub frame', () => {
  it.each<[string, () => unknown, () => unknown, unknown]>([
    [
      'a recent call: its number and route cut, a count sent as a text dropped',
      recentCallByRest,
      recentCallByHub,
      [{ ...recentCall, remote_number: cut('code'), via_name: cut('name'), talk_seconds: undefined }],
    ],
    [
      "the agent's own paused state, whose reason is cut",
      ownStateByRest,
      ownStateByHub,
      { state: 'paused', activity: 'paused', pauseReason: cut('name') },
    ],
    [
      "a call's summary: its text and items cut, an item that is no record left out alone",
      summaryByRest,
      summaryByHub,
      {
        summary: cut('body'),
        items: [
          { text: cut('body'), status: 'done', manual: false },
          { text: 'Confirmou o CPF', status: 'pending', manual: false },
        ],
        lines: 4,
        generatedAt: SINCE,
        by: 'Ana',
      },
    ],
  ])('%s: both paths store the same record', async (_, rest, hub, stored) => {
    const byRest = await rest();
    expect(byRest).toEqual(stored);
    expect(await hub()).toEqual(byRest);
  });

  it("a watched call's transcript from the watch command's reply is cut as the snapshot event is", () => {
    const byReply = watchedByReply();
    expect(byReply).toMatchObject({
      remoteNumber: cut('code'),
      segments: [{ text: cut('body') }, { seq: 2 }],
    });
    expect(watchedByEvent()).toEqual(byReply);
  });

  it('a recent call that fits is kept as the very record the answer brought', async () => {
    const fits = { ...recentCall, remote_number: '5511988887777', via_name: 'Suporte', talk_seconds: 12 };
    vi.spyOn(portalApi, 'callHistory').mockResolvedValue({ success: true, data: { entries: [fits] } });
    await useCallHistoryStore.getState().hydrate();
    expect(useCallHistoryStore.getState().entries[0]).toBe(fits);
  });
});

// ---- records only a REST answer carries ---------------------------------------------------------------

async function teamByRest(agents: unknown[]) {
  vi.spyOn(agentApi, 'team').mockResolvedValue({
    success: true,
    data: { queues: [], agents, team_token: 'tok', expires_at: '2099-01-01T00:00:00Z' },
  });
  const { result, unmount } = renderHook(() => useAgentTeam(), { wrapper: withHub });
  await waitFor(() => expect(result.current.loading).toBe(false));
  unmount();
  return result.current.agents;
}

async function dashboardByRest(today: unknown, sessions: unknown[]) {
  vi.spyOn(supervisorApi, 'today').mockResolvedValue({ success: true, data: today });
  vi.spyOn(supervisorApi, 'chatsActive').mockResolvedValue({ success: true, data: { sessions } });
  const scope = {
    ...SUPERVISOR_SCOPE_DEFAULTS,
    loading: false,
    chatQueues: [{ queue_id: 7, queue_name: 'Zap' }],
  };
  const { result, unmount } = renderHook(() => useDashboardData(scope), { wrapper: withHub });
  await waitFor(() => expect(result.current.today && result.current.chatSessions).toBeTruthy());
  unmount();
  return { today: result.current.today, chatSessions: result.current.chatSessions };
}

describe('records that only a REST answer carries are cut before a screen draws them', () => {
  it.each<[string, () => unknown, unknown]>([
    [
      "the team's roster",
      () => teamByRest([{ ...AGENT, name: HUGE, queues: ['8001'], is_me: false }, null]),
      [{ ...AGENT, name: cut('name'), queues: ['8001'], is_me: false }],
    ],
    [
      "the supervisor's scope: its agents, queues, chat queues, bot flows and pause reasons",
      () => {
        const s = scopeFromPayload({
          agents: [{ ...AGENT, name: HUGE, queues: ['8001'] }, 'ana'],
          queues: [{ queue_number: '8001', queue_name: HUGE }],
          chat_queues: [{ queue_id: 7, queue_name: HUGE }],
          bots: [{ flow_id: 11, flow_name: HUGE }],
          pause_reasons: [{ code: 'almoco', name: HUGE }],
        });
        return [s.agents, s.queues, s.chatQueues, s.bots, s.pauseReasons];
      },
      [
        [{ ...AGENT, name: cut('name'), queues: ['8001'] }],
        [{ queue_number: '8001', queue_name: cut('name') }],
        [{ queue_id: 7, queue_name: cut('name') }],
        [{ flow_id: 11, flow_name: cut('name') }],
        [{ code: 'almoco', name: cut('name') }],
      ],
    ],
    [
      "the supervisor's day figures and the active chat sessions",
      () =>
        dashboardByRest({ queues: [{ queue_number: '8001', queue_name: HUGE, total: 3 }], agents: [] }, [
          {
            id: 5,
            status: 'assigned',
            queue_id: 7,
            customer_name: HUGE,
            agent_name: HUGE,
            agent_number: '2001',
          },
        ]),
      {
        today: { queues: [{ queue_number: '8001', queue_name: cut('name'), total: 3 }], agents: [] },
        chatSessions: [
          {
            id: 5,
            status: 'assigned',
            queue_id: 7,
            customer_name: cut('name'),
            agent_name: cut('name'),
            agent_number: '2001',
          },
        ],
      },
    ],
    [
      'the contacts',
      () =>
        readContacts([
          { id: 1, display_name: HUGE, extension_number: '1002', department_name: HUGE, email: 'ana@x.com' },
          { id: 2, display_name: { first: 'Rui' }, extension_number: 1003 },
          null,
        ]),
      [
        {
          id: 1,
          display_name: cut('name'),
          extension_number: '1002',
          department_name: cut('name'),
          email: 'ana@x.com',
        },
        { id: 2, display_name: '', extension_number: 1003 },
      ],
    ],
    [
      'the voicemail box',
      () =>
        normalizeVoicemailList([
          { id: 3, caller_name: HUGE, caller_number: HUGE, received_at: SINCE, duration: 9, is_read: false },
        ]),
      [
        {
          id: 3,
          caller_name: cut('name'),
          caller_number: cut('code'),
          received_at: SINCE,
          duration: 9,
          is_read: false,
          is_urgent: false,
        },
      ],
    ],
  ])('%s', async (_, read, stored) => {
    expect(await read()).toEqual(stored);
  });

  it('a directory that fits is kept as the very list the answer brought', () => {
    const directory = [{ id: 1, display_name: 'Ana', extension_number: '1002' }];
    expect(readContacts(directory)).toBe(directory);
  });
});

describe('a list answer none of whose entries can be read is an answer that cannot be read', () => {
  const message = {
    id: 1,
    conversation_id: 9,
    sender_kind: 'agent',
    sender_name: 'Ana',
    sent_by: 'Ana',
    source: 'app',
    content: 'Oi',
    message_type: 'text',
    created_at: SINCE,
  };
  const conversation = { id: 9, type: 'direct', name: 'Carlos', channel_type: 'internal' };
  const voicemail = {
    id: 3,
    caller_name: 'Rui',
    caller_number: '1003',
    received_at: SINCE,
    duration: 9,
    is_read: false,
  };
  it.each<[string, (data: unknown) => unknown[] | null, unknown, unknown]>([
    ['the messages', readChatMessages, message, { ...message, id: { value: 1 } }],
    ['the conversation list', readChatConversations, conversation, { ...conversation, id: { n: 9 } }],
    ['the contacts', readContacts, { id: 1, display_name: 'Ana' }, 'Ana'],
    ['the voicemail box', normalizeVoicemailList, voicemail, { ...voicemail, id: null }],
  ])('%s', (_, read, good, bad) => {
    expect(read([bad, bad])).toBeNull();
    expect(read('no list')).toBeNull();
    // Unreadable entries among readable ones: the readable ones.
    expect(read([bad, good, bad])).toHaveLength(1);
    expect(read([])).toEqual([]);
  });
});
