import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { usePhoneStore, type CallState } from '../../phone/engine/phoneStore';
import { installHostStub } from '../../test/hostStub';
import { AgentIdentityCard } from './AgentIdentityCard';
import { AgentStatusPanel, formatSinceClock } from './AgentStatusPanel';
import { useAgentStore, type AgentFields } from './agentStore';

installHostStub();

const VOICE = [{ queue_number: '8001', queue_name: 'Suporte' }];
const REASONS = [
  { code: 'almoco', name: 'Almoço' },
  { code: 'cafe', name: 'Café' },
];

function setUp(
  agent: Partial<AgentFields>,
  phone: { registered?: boolean; callState?: CallState } = {},
  since: string | null = null,
) {
  useAgentStore.setState({ queues: VOICE, chatQueues: [], pauseReasons: REASONS, ...agent });
  usePhoneStore.setState({ registered: phone.registered ?? true, callState: phone.callState ?? 'idle' });
  useSessionStore.setState({ agentStateStartedAt: since });
  return render(<AgentStatusPanel />);
}

const title = () => document.querySelector('[data-agent-title]')?.textContent;
const line = () => document.querySelector('[data-agent-line]')?.textContent;
const time = () => document.querySelector('[data-agent-time]');
const buttons = () => screen.queryAllByRole('button').map((b) => b.textContent?.trim());

beforeEach(() => useAgentStore.getState().reset());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('status panel', () => {
  it('unified in a call with the store available and the phone idle: talking, counted from the start', () => {
    vi.useFakeTimers({ now: Date.parse('2026-03-02T12:01:05Z'), toFake: ['Date', 'setInterval'] });
    setUp({ state: 'available', activity: 'in_call', unified: true }, {}, '2026-03-02T12:00:00Z');
    expect(title()).toBe('Conversando');
    expect(line()).toBe(`desde ${formatSinceClock('2026-03-02T12:00:00Z')}`);
    expect(time()?.textContent).toBe('00:01:05');
    act(() => vi.advanceTimersByTime(2000));
    expect(time()?.textContent).toBe('00:01:07');
    expect(buttons()).toEqual(['Pausar', 'Sair da fila']);
  });

  it.each([
    [
      'paused and ringing',
      { state: 'paused', pauseReason: 'Café', activity: 'paused' },
      { callState: 'ringing' },
      'Chamando',
      'pausa: Café · agora',
      ['Retomar', 'Sair da fila'],
      false,
    ],
    [
      'paused without a reason',
      { state: 'paused', pauseReason: '' },
      {},
      'Em pausa',
      'Motivo não informado · desde',
      ['Retomar', 'Sair da fila'],
      true,
    ],
    [
      'paused in a call without a reason',
      { state: 'paused', pauseReason: '' },
      { callState: 'connected' },
      'Conversando',
      'pausa: sem motivo · agora',
      ['Retomar', 'Sair da fila'],
      false,
    ],
    [
      'logged out, phone down',
      { state: 'logged_out' },
      { registered: false },
      'Deslogado',
      'Aguardando o ramal conectar',
      ['Entrar na fila'],
      false,
    ],
    ['loading', { state: 'loading' }, {}, 'Deslogado', 'Entre na fila para receber chamadas', [], false],
  ] as const)('%s', (_name, agent, phone, expectedTitle, expectedLine, expectedButtons, timed) => {
    setUp(agent as Partial<AgentFields>, phone, '2026-03-02T12:00:00Z');
    expect(title()).toBe(expectedTitle);
    expect(line()).toContain(expectedLine);
    expect(buttons()).toEqual(expectedButtons);
    expect(!!time()).toBe(timed);
  });

  it('enter waits for the extension, unless the agent is chat-only', () => {
    const { unmount } = setUp({ state: 'logged_out' }, { registered: false });
    const enter = screen.getByRole('button', { name: 'Entrar na fila' });
    expect(enter).toBeDisabled();
    expect(enter).toHaveAttribute('title', 'Aguardando ramal…');
    unmount();
    setUp(
      {
        state: 'logged_out',
        queues: [],
        chatQueues: [{ queue_id: 'c', queue_name: 'C', priority: 1, capacity: 2 }],
      },
      { registered: false },
    );
    expect(screen.getByRole('button', { name: 'Entrar na fila' })).toBeEnabled();
    expect(line()).toBe('Entre na fila para receber chamadas');
  });

  it('the reason menu lists the reasons in order and pauses with the one chosen; none gives the notice', () => {
    const pause = vi.spyOn(useAgentStore.getState(), 'pause').mockResolvedValue(true);
    const { unmount } = setUp({ state: 'available' });
    fireEvent.click(screen.getByRole('button', { name: /Pausar/ }));
    const menu = screen.getByRole('menu', { name: 'Motivo da pausa' });
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((i) => i.textContent),
    ).toEqual(['Almoço', 'Café']);
    fireEvent.click(within(menu).getByText('Café'));
    expect(pause).toHaveBeenCalledWith(REASONS[1]);
    expect(screen.queryByRole('menu')).toBeNull();
    unmount();

    setUp({ state: 'available', pauseReasons: [] });
    fireEvent.click(screen.getByRole('button', { name: /Pausar/ }));
    expect(screen.getByText('Nenhum motivo cadastrado')).toBeInTheDocument();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('while an action runs the buttons are disabled', () => {
    setUp({ state: 'paused', actionLoading: true });
    expect(screen.getByRole('button', { name: /Retomar/ })).toBeDisabled();
    expect(screen.getByRole('button', { name: /Sair da fila/ })).toBeDisabled();
  });

  it.each([
    [null, ''],
    ['não é data', ''],
  ])('formatSinceClock(%s) is empty', (value, expected) => expect(formatSinceClock(value)).toBe(expected));
});

describe('identity card', () => {
  it('shows the name and number with the phone presence, nothing without an agent', () => {
    const { container, unmount } = render(<AgentIdentityCard />);
    expect(container).toBeEmptyDOMElement();
    unmount();
    useAgentStore.setState({ agent: { agent_number: '2001', name: 'Ana Souza', extension_number: '1001' } });
    usePhoneStore.setState({ registered: true, callState: 'connected' });
    render(<AgentIdentityCard />);
    expect(screen.getByText('Ana Souza')).toBeInTheDocument();
    expect(screen.getByText('Número 2001')).toBeInTheDocument();
    expect(document.querySelector('[data-presence]')).toHaveAttribute('data-presence', 'busy');
  });
});
