// The same record reaches a store by a REST answer and by a hub frame: whatever the server puts in it, both
// paths give the same record, its texts cut to their kinds' lengths.
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { portalApi } from '../auth/portalApi';
import { CUT_MARK, TEXT_LIMITS } from '../core/guard/shape';
import { useSessionStore } from '../session/sessionStore';
import { useCallHistoryStore } from '../phone/history/callHistoryStore';
import { agentApi } from '../agent/session/agentApi';
import { useAgentStore } from '../agent/session/agentStore';
import { liveSummaryApi, useGenerateSummary } from '../agent/transcript/callSummary';
import { newTranscriptSession, reduceTranscript } from '../agent/transcript/transcriptModel';
import { applyWatchReply } from '../supervisor/dialogs/LiveTranscriptPanel';
import { readHubMessage } from './coordinationClient';

const HUGE = 'x'.repeat(1_000_000);
const cut = (kind: keyof typeof TEXT_LIMITS) => `${'x'.repeat(TEXT_LIMITS[kind])}${CUT_MARK}`;
const SINCE = '2026-03-10T12:00:00.000Z';

/** The event's data as the page is handed it: read and checked as the hub's worker reads every message. */
function throughHub(event: string, data: unknown): unknown {
  const { frames } = readHubMessage(JSON.stringify({ type: 'event', payload: { event, data } }));
  return (frames[0].payload as { data: unknown }).data;
}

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
