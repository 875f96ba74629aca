import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const viewport = await vi.hoisted(async () => {
  // The header's media-query lists are made when its module loads.
  const { installViewport } = await import('../../test/viewport');
  return installViewport(1280);
});

import { useAgentStore } from '../../agent/session/agentStore';
import { useWfmTodayStore, type WfmToday } from '../../agent/wfm/wfmTodayStore';
import { useSessionStore } from '../../session/sessionStore';
import { useMicGuardStore } from '../../phone/call-ui/micGuard';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import type { SipControls } from '../../phone/engine/sipControls';
import { installHostStub } from '../../test/hostStub';
import { renderRouted } from '../../test/renderRouted';
import { AgentStatusControl } from './AgentStatusControl';
import { AppHeader } from './AppHeader';
import { MicWarningButton } from './MicWarningButton';
import { UserMenu } from './UserMenu';
import { WindowButtons } from './WindowButtons';

const host = installHostStub();

beforeEach(() => {
  viewport.setWidth(1280);
  useSessionStore.setState({
    features: ['softphone', 'agent', 'settings'],
    userName: 'Ana Souza',
    sipExtension: '1001',
    agentNumber: '2001',
    agentStateStartedAt: null,
    contacts: [],
  });
  useAgentStore.getState().reset();
  usePhoneStore.setState({ registered: true, callState: 'idle' });
  useWfmTodayStore.getState().reset();
  useMicGuardStore.setState({ problem: null, name: '' });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('AgentStatusControl', () => {
  it('shows "Em pausa · reason" with the time in pause, ticking each second', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-03-02T12:10:00Z'));
    useSessionStore.setState({ agentStateStartedAt: '2026-03-02T12:00:00.000Z' });
    useAgentStore.setState({ state: 'paused', pauseReason: 'Almoço' });
    renderRouted(<AgentStatusControl />);
    const pill = screen.getByTitle('Estado na fila — Pausar / Retomar / Entrar / Sair');
    expect(pill).toHaveTextContent('Em pausa · Almoço');
    expect(pill).toHaveTextContent('00:10:00');
    act(() => vi.advanceTimersByTime(1000));
    expect(pill).toHaveTextContent('00:10:01');
  });

  it('reads "Chamando" without a time while the phone rings, and still offers the pause reasons', () => {
    useSessionStore.setState({ agentStateStartedAt: new Date().toISOString() });
    useAgentStore.setState({
      state: 'available',
      activity: 'available',
      pauseReasons: [
        { code: 'P1', name: 'Almoço' },
        { code: 'P2', name: 'Café' },
      ],
    });
    usePhoneStore.setState({ callState: 'ringing' });
    const pause = vi.spyOn(useAgentStore.getState(), 'pause').mockResolvedValue(true);
    useAgentStore.setState({ pause });
    renderRouted(<AgentStatusControl />);
    const pill = screen.getByTitle('Estado na fila — Pausar / Retomar / Entrar / Sair');
    expect(pill).toHaveTextContent('Chamando');
    expect(pill.querySelector('[data-agent-time]')).toBeNull();
    fireEvent.click(pill);
    const menu = screen.getByRole('menu');
    expect(within(menu).getByText('Pausar · motivo')).toBeInTheDocument();
    expect(within(menu).getByText('Sair da fila')).toBeInTheDocument();
    fireEvent.click(within(menu).getByText('Café'));
    expect(pause).toHaveBeenCalledWith({ code: 'P2', name: 'Café' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('waits for the extension before a voice agent may enter; a chat-only agent may enter at once', () => {
    usePhoneStore.setState({ registered: false });
    useAgentStore.setState({
      state: 'logged_out',
      queues: [{ queue_number: '8001', queue_name: 'Suporte' }],
      chatQueues: [],
    });
    const { unmount } = renderRouted(<AgentStatusControl />);
    fireEvent.click(screen.getByTitle(/Estado na fila/));
    expect(screen.getByRole('menuitem', { name: 'Aguardando ramal…' })).toBeDisabled();
    expect(screen.queryByText('Sair da fila')).toBeNull();
    unmount();

    useAgentStore.setState({
      queues: [],
      chatQueues: [{ queue_id: 'c1', queue_name: 'Chat', priority: 1, capacity: 2 }],
    });
    renderRouted(<AgentStatusControl />);
    fireEvent.click(screen.getByTitle(/Estado na fila/));
    expect(screen.getByRole('menuitem', { name: 'Entrar na fila' })).toBeEnabled();
  });

  it('opens the agent page when entering the queues fails', async () => {
    const login = vi.fn().mockResolvedValue(false);
    useAgentStore.setState({ state: 'logged_out', login });
    renderRouted(<AgentStatusControl />);
    fireEvent.click(screen.getByTitle(/Estado na fila/));
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: 'Entrar na fila' })));
    expect(login).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('where')).toHaveTextContent('/agent');
  });

  it('counts open chats only with a capacity, and disables the items while an action runs', () => {
    useAgentStore.setState({ state: 'paused', chatsActive: 1, chatsCapacity: 3, actionLoading: true });
    renderRouted(<AgentStatusControl />);
    const pill = screen.getByTitle(/Estado na fila/);
    expect(within(pill).getByTitle('Conversas de chat abertas / capacidade')).toHaveTextContent('1/3 chats');
    fireEvent.click(pill);
    expect(screen.getByRole('menuitem', { name: 'Retomar atendimento' })).toBeDisabled();
    expect(screen.getByRole('menuitem', { name: 'Sair da fila' })).toBeDisabled();
    act(() => useAgentStore.setState({ chatsCapacity: 0, actionLoading: false }));
    expect(within(pill).queryByTitle('Conversas de chat abertas / capacidade')).toBeNull();
  });

  it('is absent without the feature "agent" or before the queue state is known', () => {
    useAgentStore.setState({ state: 'available' });
    useSessionStore.setState({ features: ['softphone'] });
    const { container, unmount } = renderRouted(<AgentStatusControl />);
    expect(container.querySelector('[data-agent-status]')).toBeNull();
    unmount();
    useSessionStore.setState({ features: ['agent'] });
    useAgentStore.setState({ state: 'loading' });
    renderRouted(<AgentStatusControl />);
    expect(document.querySelector('[data-agent-status]')).toBeNull();
  });
});

describe('UserMenu', () => {
  it('shows presence and extension, and the settings entry only with the feature', () => {
    const onLogout = vi.fn();
    const { unmount } = renderRouted(<UserMenu onLogout={onLogout} />);
    const pill = screen.getByTitle('Ana Souza · Ramal 1001 · presença automática pelo ramal');
    expect(pill).toHaveTextContent('Disponível · Ramal 1001');
    fireEvent.click(pill);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Configurações' }));
    expect(screen.getByTestId('where')).toHaveTextContent('/settings');
    unmount();

    useSessionStore.setState({ features: ['softphone'], userName: '' });
    usePhoneStore.setState({ registered: false });
    renderRouted(<UserMenu onLogout={onLogout} />);
    const bare = screen.getByTitle('1001 · Ramal 1001 · presença automática pelo ramal');
    expect(bare).toHaveTextContent('Offline · Ramal 1001');
    fireEvent.click(bare);
    expect(screen.queryByRole('menuitem', { name: 'Configurações' })).toBeNull();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Sair da conta' }));
    expect(onLogout).toHaveBeenCalledTimes(1);
  });

  it('outside working hours replaces the presence line and lists the policy', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 2, 20, 0));
    useWfmTodayStore.setState({
      status: 'ready',
      today: {
        calls: {
          enforce: true,
          inside: false,
          next_start_at: new Date(2026, 2, 3, 8, 0).toISOString(),
          outbound_policy: 'block_external',
          inbound_policy: 'announce_hangup',
        },
      } as WfmToday,
    });
    renderRouted(<UserMenu onLogout={() => undefined} />);
    const line = 'Fora da jornada · volta amanhã às 08:00';
    const pill = screen.getByTitle(`Ana Souza · Ramal 1001 · ${line}`);
    expect(pill.querySelector('[data-user-second-line]')).toHaveTextContent(line);
    fireEvent.click(pill);
    const menu = screen.getByRole('menu');
    expect(within(menu).getByText('Ligações externas feitas são barradas.')).toBeInTheDocument();
    expect(within(menu).getByText('Quem liga ouve o aviso de fora do horário.')).toBeInTheDocument();
  });

  it('without a next start says there is no return time', () => {
    useWfmTodayStore.setState({
      status: 'ready',
      today: { calls: { enforce: true, inside: false, next_start_at: null } } as WfmToday,
    });
    renderRouted(<UserMenu onLogout={() => undefined} compact />);
    expect(
      screen.getByTitle('Ana Souza · Ramal 1001 · Fora da jornada · sem previsão de volta'),
    ).toBeInTheDocument();
  });
});

describe('WindowButtons', () => {
  // The file shares one host: the next test meets the browser's own tray again.
  afterEach(() => host.transport.handle('plugin:tray|get_by_id', () => 'main'));

  it.each([
    ['a desktop with a tray', 'main', 'Fechar (mantém na bandeja)'],
    ['a desktop with no tray', null, 'Fechar (minimiza a janela)'],
  ])('on %s the close button says what closing does', async (_desktop, tray, label) => {
    host.transport.handle('plugin:tray|get_by_id', (args) => (args.id === 'main' ? tray : 'other'));
    await act(async () => {
      renderRouted(<WindowButtons />);
    });
    expect(screen.getByRole('button', { name: label })).toHaveAttribute('title', label);
  });

  it('asks again when the pointer comes to the close button, for a tray that came or went', async () => {
    let tray: string | null = 'main';
    host.transport.handle('plugin:tray|get_by_id', () => tray);
    await act(async () => {
      renderRouted(<WindowButtons />);
    });
    tray = null;
    await act(async () =>
      fireEvent.pointerEnter(screen.getByRole('button', { name: 'Fechar (mantém na bandeja)' })),
    );
    expect(screen.getByRole('button', { name: 'Fechar (minimiza a janela)' })).toBeInTheDocument();
  });

  it('follows the real maximised state, also after a maximise made elsewhere', async () => {
    let maximized = false;
    host.transport.handle('plugin:window|is_maximized', () => maximized);
    host.transport.handle('plugin:window|toggle_maximize', () => {
      maximized = !maximized;
      return null;
    });
    await act(async () => {
      renderRouted(<WindowButtons />);
    });
    expect(screen.getByRole('button', { name: 'Maximizar' })).toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Maximizar' })));
    expect(screen.getByRole('button', { name: 'Restaurar' })).toBeInTheDocument();

    // The window system restores it; only the resize tells the page.
    maximized = false;
    await act(async () => window.dispatchEvent(new Event('resize')));
    expect(screen.getByRole('button', { name: 'Maximizar' })).toBeInTheDocument();

    // A failed read leaves the shown state alone.
    host.transport.handle('plugin:window|is_maximized', () => {
      throw new Error('gone');
    });
    maximized = true;
    await act(async () => window.dispatchEvent(new Event('resize')));
    expect(screen.getByRole('button', { name: 'Maximizar' })).toBeInTheDocument();

    await act(async () =>
      fireEvent.click(screen.getByRole('button', { name: 'Fechar (mantém na bandeja)' })),
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Minimizar' })));
    const names = host.transport.calls.map((c) => c.name);
    expect(names).toContain('plugin:window|close');
    expect(names).toContain('plugin:window|minimize');
    expect(screen.getByRole('button', { name: 'Minimizar' })).toHaveAttribute('tabindex', '-1');
  });
});

describe('MicWarningButton', () => {
  it('opens its card by itself when the microphone is muted with no call, and not during a call', () => {
    renderRouted(<MicWarningButton />);
    expect(screen.queryByRole('button', { name: 'Aviso do microfone' })).toBeNull();
    act(() => useMicGuardStore.setState({ problem: 'muted', name: 'Headset' }));
    expect(screen.getByRole('button', { name: 'Aviso do microfone' })).toHaveAttribute(
      'title',
      'O microfone está mudo no Windows',
    );
    expect(screen.getByRole('alert')).toHaveTextContent(
      'O microfone Headset está mudo no Windows (ou no botão do headset). Nas ligações, ninguém vai ouvir você.',
    );

    act(() => usePhoneStore.setState({ callState: 'connected' }));
    act(() => useMicGuardStore.setState({ problem: 'volume_zero' }));
    expect(screen.getByRole('button', { name: 'Aviso do microfone' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Aviso do microfone' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Quem está do outro lado não ouve você.');
  });
});

describe('AppHeader', () => {
  const sip = { isConnected: true, call: vi.fn() } as unknown as SipControls;

  it('is the compact bar at 767 px and the wide header with window buttons at 768 px', () => {
    viewport.setWidth(767);
    renderRouted(<AppHeader sip={sip} onLogout={() => undefined} />);
    expect(screen.getByRole('heading', { name: 'Chamadas' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Minimizar' })).toBeNull();
    expect(document.querySelector('[data-qlm-drag-region]')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Buscar contatos e números' }));
    expect(document.activeElement).toBe(screen.getByRole('combobox'));
    fireEvent.click(screen.getByRole('button', { name: 'Fechar a busca' }));
    expect(screen.queryByRole('combobox')).toBeNull();

    act(() => viewport.setWidth(768));
    expect(screen.getByRole('button', { name: 'Minimizar' })).toBeInTheDocument();
    expect(screen.getByRole('combobox')).toBeInTheDocument();
    expect(document.querySelectorAll('[data-qlm-drag-region]')).toHaveLength(2);
  });

  it('moves the window from a drag region but not from the controls', () => {
    renderRouted(<AppHeader sip={sip} onLogout={() => undefined} />);
    host.transport.calls.length = 0;
    const region = document.querySelector('[data-qlm-drag-region]')!;
    fireEvent.mouseDown(region, { button: 0 });
    fireEvent.mouseDown(region, { button: 2 });
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Minimizar' }), { button: 0 });
    expect(host.transport.calls.filter((c) => c.name === 'plugin:window|start_dragging')).toHaveLength(1);
  });
});
