/** A dashboard data record for tests: empty sources, two call queues, three agents, one chat queue. */
import { EMPTY_QUEUE_STATS, type QueueStats } from '../../agent/session/liveState';
import type { DashboardData } from './dashboardTypes';

export function dashboardFixture(overrides: Partial<DashboardData> = {}): DashboardData {
  return {
    now: Date.parse('2026-12-15T14:20:00Z'),
    queues: [
      { queue_number: '300', queue_name: 'Suporte' },
      { queue_number: '301', queue_name: 'Vendas' },
    ],
    agents: [
      {
        agent_number: '2001',
        name: 'Ana Souza',
        extension_number: '1001',
        queues: ['300', '301'],
        chat_queues: [7],
      },
      { agent_number: '2003', name: 'Beatriz Lima', extension_number: '1003', queues: ['300'] },
      { agent_number: '2004', name: 'Rafael Costa', extension_number: '1004', queues: ['302'] },
    ],
    queueNames: { '300': 'Suporte', '301': 'Vendas' },
    states: {},
    live: null,
    today: null,
    todayUnavailable: false,
    sla: null,
    history: [],
    callers: {},
    callersSupported: true,
    agentActions: false,
    liveTranscription: false,
    callMonitoring: false,
    pauseReasons: [],
    tanduEnabled: false,
    tandu: null,
    tanduUnavailable: false,
    chatEnabled: true,
    chatQueues: [{ queue_id: 7, queue_name: 'WhatsApp Suporte' }],
    chat: null,
    chatUnavailable: false,
    chatLive: null,
    chatSessions: null,
    chatSessionsUnavailable: false,
    reloadChatSessions: () => undefined,
    botsEnabled: false,
    bots: [],
    botsToday: null,
    botsUnavailable: false,
    botLive: null,
    wfmEnabled: false,
    wfm: null,
    wfmAgents: {},
    wfmUnavailable: false,
    surveysEnabled: false,
    surveys: null,
    surveysUnavailable: false,
    ...overrides,
  };
}

/** A queue's live figures: zero but for the fields given. */
export const queueStatsFixture = (fields: Partial<QueueStats> = {}): QueueStats => ({
  ...EMPTY_QUEUE_STATS,
  ...fields,
});
