import { act, cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { installHostStub } from '../../test/hostStub';
import { useKnowledgeStore } from '../knowledge/knowledgeStore';
import { useAgentPageTabStore } from '../transcript/agentPageTabStore';
import { newTranscriptSession } from '../transcript/transcriptModel';
import { useTranscriptStore } from '../transcript/transcriptStore';
import { useWfmTodayStore, type WfmToday } from '../wfm/wfmTodayStore';
import { AGENT_STATE_BADGES, queueRowCells, TeamTable } from './AgentPageParts';
import { AUTO_LOGOUT_BANNER, AgentPage, SIP_BANNER } from './AgentPage';
import { useAgentStore } from './agentStore';
import { EMPTY_QUEUE_STATS, TEAM_LOAD_ERROR, type AgentLiveStateMap } from './liveState';

installHostStub();

vi.mock('./useQueueStats', () => ({ useQueueStats: () => null }));
vi.mock('./useAgentTeam', () => ({
  useAgentTeam: () => ({ loading: false, error: '', queues: [], agents: [], states: {} }),
}));
vi.mock('../transcript/LiveAssistPanel', () => ({ LiveAssistPanel: () => <div>painel de atendimento</div> }));
vi.mock('../wfm/WfmMyDay', () => ({ WfmMyDay: () => <div>minha escala</div> }));

const AGENT = { agent_number: '2001', name: 'Ana Souza', extension_number: '1001' };
const VOICE = [{ queue_number: '8001', queue_name: 'Suporte' }];
const CHAT = [{ queue_id: 'cq', queue_name: 'WhatsApp', priority: 1, capacity: 3 }];

beforeEach(() => {
  useSessionStore.setState({ features: ['agent', 'softphone'] });
  useAgentStore.getState().reset();
  useAgentStore.setState({ state: 'available', agent: AGENT, queues: VOICE, tanduRealtime: false });
  usePhoneStore.setState({ registered: true });
  useKnowledgeStore.getState().reset();
  useTranscriptStore.getState().reset();
  useWfmTodayStore.getState().reset();
  useAgentPageTabStore.setState({ tab: 'painel' });
});
afterEach(cleanup);

const tabs = () => screen.queryAllByRole('tab').map((t) => [t.textContent, t.getAttribute('aria-selected')]);
const banners = () => Array.from(document.querySelectorAll('[data-agent-banner]')).map((b) => b.textContent);

describe('agent page', () => {
  it('falls back to the panel for a stored tab whose content is not available, without touching the store', () => {
    useAgentPageTabStore.setState({ tab: 'atendimento' });
    render(<AgentPage />);
    expect(screen.queryByRole('tablist')).toBeNull();
    expect(screen.getByText('Estatísticas por Fila')).toBeInTheDocument();
    expect(useAgentPageTabStore.getState().tab).toBe('atendimento');

    act(() => useWfmTodayStore.setState({ status: 'ready', today: { is_agent: true } as WfmToday }));
    expect(tabs()).toEqual([
      ['Filas e agentes', 'true'],
      ['Minha escala', 'false'],
    ]);
    act(() => useKnowledgeStore.setState({ bases: [{ id: 1, name: 'A', ready: true, sources_count: 1 }] }));
    expect(tabs()[0]).toEqual(['Atendimento', 'true']);
    expect(screen.getByText('painel de atendimento')).toBeInTheDocument();
    expect(document.querySelector('[data-live-dot]')).toBeNull();
    act(() => useTranscriptStore.setState({ session: { ...newTranscriptSession('c1'), ended: false } }));
    expect(document.querySelector('[data-live-dot]')).not.toBeNull();
  });

  it.each([
    ['a voice agent unregistered sees the SIP banner', { queues: VOICE }, false, [SIP_BANNER]],
    ['a chat-only agent never does', { queues: [], chatQueues: CHAT }, false, []],
    [
      'after the automatic logout only that banner shows',
      { autoLoggedOut: true },
      false,
      [AUTO_LOGOUT_BANNER],
    ],
    ['the error comes first', { error: 'Falhou', autoLoggedOut: true }, true, ['Falhou', AUTO_LOGOUT_BANNER]],
  ])('%s', (_name, fields, registered, expected) => {
    useAgentStore.setState(fields as never);
    usePhoneStore.setState({ registered });
    render(<AgentPage />);
    expect(banners()).toEqual(expected);
  });

  it.each([
    [{ features: ['softphone'] }, {}, 'Recurso de agente não habilitado'],
    [{}, { state: 'no_agent' }, 'Nenhum agente atribuído'],
    [{}, { state: 'error', error: '' }, 'Erro ao carregar dados do agente'],
  ])('gates %#', (session, agent, text) => {
    useSessionStore.setState(session as never);
    useAgentStore.setState(agent as never);
    render(<AgentPage />);
    expect(screen.getByText(text)).toBeInTheDocument();
  });
});

describe('queue and team tables', () => {
  it.each([
    ['no statistics yet', null, ['—', '—', '—', '—', '—', '—', '—']],
    ['a queue missing from them', EMPTY_QUEUE_STATS, [0, 0, 0, '—', '—', 0, 0]],
    [
      'abandons only: the wait, no service time',
      { ...EMPTY_QUEUE_STATS, total: 2, abandoned: 2, avg_wait_sec: 30, avg_service_sec: 99 },
      [2, 0, 2, '00:00:30', '—', 0, 0],
    ],
  ])('%s', (_name, stats, cells) => {
    expect(queueRowCells(stats)).toEqual(cells);
  });

  it('leaves the agent out, shows logged-out agents, and the reason only when paused or talking', () => {
    const agents = [
      { agent_number: '2001', name: 'Ana', extension_number: '1001', queues: [], is_me: true },
      { agent_number: '2003', name: 'Bia', extension_number: '1003', queues: [], is_me: false },
      { agent_number: '2004', name: '', extension_number: '', queues: [], is_me: false },
      { agent_number: '2005', name: 'Caio', extension_number: '1005', queues: [], is_me: false },
    ];
    const states: AgentLiveStateMap = {
      '2003': {
        state: 'paused',
        stateSince: new Date().toISOString(),
        pauseReason: 'Café',
        extensionNumber: '',
        loggedInAt: null,
      },
      '2005': {
        state: 'ringing',
        stateSince: null,
        pauseReason: 'Café',
        extensionNumber: '2205',
        loggedInAt: null,
      },
    };
    render(<TeamTable agents={agents} states={states} loading={false} error="" />);
    expect(screen.getByText('3 agentes')).toBeInTheDocument();
    const row = (n: string) => within(document.querySelector(`[data-team-row="${n}"]`) as HTMLElement);
    expect(row('2003').getByText(AGENT_STATE_BADGES.paused.label)).toBeInTheDocument();
    expect(row('2003').getByText('Café')).toBeInTheDocument();
    expect(row('2004').getByText('Agente 2004')).toBeInTheDocument();
    expect(row('2004').getByText('Deslogado')).toBeInTheDocument();
    expect(row('2005').getByText('2205')).toBeInTheDocument();
    expect(document.querySelector('[data-team-row="2005"] [data-team-reason]')?.textContent).toBe('—');
    cleanup();
    render(<TeamTable agents={[]} states={{}} loading={false} error={TEAM_LOAD_ERROR} />);
    expect(screen.getByText(TEAM_LOAD_ERROR)).toBeInTheDocument();
  });
});
