import { act, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearTranscriptWatches, isWatchedTranscript } from '../../agent/transcript/watchRegistry';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import type { CommandResponse, HubListener } from '../../realtime/coordinationClient';
import { HttpError } from '../../session/apiClient';
import { dashboardFixture } from '../data/dashboardFixture';
import { supervisorApi } from '../data/supervisorApi';
import { AgentActionsDialog } from './AgentActionsDialog';
import { LiveTranscriptPanel } from './LiveTranscriptPanel';
import { LiveTranscriptBridge } from '../../agent/transcript/LiveTranscriptBridge';
import { useTranscriptStore } from '../../agent/transcript/transcriptStore';
import { MemoryRouter } from 'react-router';

const NOW = Date.parse('2026-12-15T14:20:00Z');
const since = (s: number) => new Date(NOW - s * 1000).toISOString();

describe('AgentActionsDialog', () => {
  const live = (state: 'available' | 'in_call' | 'paused', reason = '') => ({
    '2001': { state, stateSince: since(65), pauseReason: reason, extensionNumber: '', loggedInAt: null },
  });
  const data = (overrides = {}) =>
    dashboardFixture({
      now: NOW,
      agentActions: true,
      callMonitoring: true,
      pauseReasons: [{ code: 'cafe', name: 'Café' }],
      states: live('in_call'),
      ...overrides,
    });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('whispers to a talking agent, says it calls back and closes after 1.2 s', async () => {
    vi.useFakeTimers();
    const call = vi.spyOn(supervisorApi, 'agentAction').mockResolvedValue({ success: true, data: {} });
    const onClose = vi.fn();
    render(<AgentActionsDialog agentNumber="2001" data={data()} onClose={onClose} />);
    expect(screen.getByRole('dialog', { name: 'Ações do agente Ana Souza' })).toBeInTheDocument();
    expect(screen.getByText('00:01:05')).toBeInTheDocument();
    expect(screen.getByText('2001 · Ramal 1001')).toBeInTheDocument();
    expect(screen.getByText('Filas: Suporte, Vendas')).toBeInTheDocument();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Sussurrar' }));
    });
    expect(call).toHaveBeenCalledWith('2001', 'whisper');
    expect(screen.getByRole('status')).toHaveTextContent('Sussurrar: chamando o seu ramal…');
    act(() => vi.advanceTimersByTime(1_199));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      'a refusal with a message',
      () => Promise.resolve({ success: false, error: { code: 'X', message: 'Agente ocupado' } }),
      'Agente ocupado',
    ],
    ['a refusal without one', () => Promise.resolve({ success: false }), 'Não foi possível concluir a ação'],
    [
      'an error answer',
      () =>
        Promise.reject(
          new HttpError({
            message: 'x',
            status: 409,
            statusText: 'Conflict',
            body: {
              success: false,
              error: { code: 'AGENT_NOT_IN_CALL', message: 'O agente não está em uma ligação' },
            },
            requestSent: true,
            method: 'POST',
            url: '/x',
            requestId: null,
          } as never),
        ),
      'O agente não está em uma ligação',
    ],
    ['a network failure', () => Promise.reject(new Error('offline')), 'Não foi possível concluir a ação'],
    [
      "a proxy's page",
      () =>
        Promise.reject(
          new HttpError({
            message: 'x',
            status: 502,
            body: '<html><body>Bad Gateway</body></html>',
            requestSent: true,
            method: 'POST',
            url: '/x',
          }),
        ),
      'Não foi possível concluir a ação',
    ],
  ])('shows %s and stays open', async (_name, answer, text) => {
    vi.spyOn(supervisorApi, 'agentAction').mockImplementation(answer as never);
    const onClose = vi.fn();
    render(<AgentActionsDialog agentNumber="2001" data={data()} onClose={onClose} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Ouvir' }));
    });
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('button', { name: 'Ouvir' })).toBeEnabled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('pauses with a chosen reason, or at once without reasons', async () => {
    const call = vi.spyOn(supervisorApi, 'agentAction').mockResolvedValue({ success: true, data: {} });
    const onClose = vi.fn();
    const { unmount } = render(
      <AgentActionsDialog agentNumber="2001" data={data({ states: live('available') })} onClose={onClose} />,
    );
    expect(screen.queryByRole('button', { name: 'Ouvir' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Pausar' }));
    expect(screen.getByText('Motivo da pausa')).toBeInTheDocument();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Café' }));
    });
    expect(call).toHaveBeenLastCalledWith('2001', 'pause', 'cafe');
    expect(onClose).toHaveBeenCalledTimes(1);
    unmount();
    render(
      <AgentActionsDialog
        agentNumber="2001"
        data={data({ states: live('available'), pauseReasons: [] })}
        onClose={onClose}
      />,
    );
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Pausar' }));
    });
    expect(call).toHaveBeenLastCalledWith('2001', 'pause', undefined);
  });

  it('offers the transcript by the call state, nothing for a logged-out agent, and nothing for a stranger', () => {
    const onTranscript = vi.fn();
    const onClose = vi.fn();
    const { unmount } = render(
      <AgentActionsDialog
        agentNumber="2001"
        data={data({ states: live('available') })}
        onClose={onClose}
        onTranscript={onTranscript}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Transcrição da próxima chamada' }));
    expect(onTranscript).toHaveBeenCalledWith('2001');
    expect(onClose).toHaveBeenCalled();
    unmount();
    const { container, unmount: u2 } = render(
      <AgentActionsDialog
        agentNumber="2001"
        data={data({ states: {}, callMonitoring: false })}
        onClose={onClose}
      />,
    );
    expect(screen.getByText('Deslogado')).toBeInTheDocument();
    expect(container.querySelectorAll('button')).toHaveLength(1);
    u2();
    const { container: none } = render(
      <AgentActionsDialog agentNumber="9999" data={data()} onClose={onClose} />,
    );
    expect(none).toBeEmptyDOMElement();
  });

  it('asks before logging out and takes Escape first', async () => {
    const call = vi.spyOn(supervisorApi, 'agentAction').mockResolvedValue({ success: true, data: {} });
    const onClose = vi.fn();
    render(
      <AgentActionsDialog
        agentNumber="2001"
        data={data({ states: live('paused', 'Café') })}
        onClose={onClose}
      />,
    );
    expect(screen.getByText('Café')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Retomar' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Deslogar' }));
    expect(screen.getByText('Deslogar Ana Souza de todas as filas?')).toBeInTheDocument();
    await act(async () => {
      fireEvent.click(screen.getAllByRole('button', { name: 'Deslogar' }).at(-1)!);
    });
    expect(call).toHaveBeenCalledWith('2001', 'logout', undefined);
    const other = vi.fn();
    window.addEventListener('keydown', other);
    fireEvent.keyDown(window, { key: 'Escape' });
    window.removeEventListener('keydown', other);
    expect(other).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('LiveTranscriptPanel', () => {
  interface Pending {
    command: string;
    params: Record<string, unknown>;
    resolve: (r: CommandResponse) => void;
    reject: (e: Error) => void;
  }
  let listeners: Set<HubListener>;
  let sent: Pending[];
  const hub = (connected: boolean): CoordinationContextValue => ({
    connected,
    subscribe: vi.fn(),
    unsubscribe: vi.fn(),
    on: (_key, cb) => listeners.add(cb),
    off: (_key, cb) => listeners.delete(cb),
    sendCommand: (command, params = {}) =>
      new Promise<CommandResponse>((resolve, reject) => sent.push({ command, params, resolve, reject })),
  });
  const wrap = (value: CoordinationContextValue, children: ReactNode) => (
    <CoordinationContext.Provider value={value}>{children}</CoordinationContext.Provider>
  );
  const push = (event: string, data: Record<string, unknown>) =>
    act(() => {
      for (const cb of [...listeners]) cb({ event, data });
    });
  const status = () => screen.getByTestId('watch-status').textContent;
  const started = (agent: string, linked: string, remote = '11999990000') => ({
    linked_id: linked,
    agent_number: agent,
    remote_number: remote,
    started_at: since(10),
  });

  beforeEach(() => {
    listeners = new Set();
    sent = [];
    clearTranscriptWatches();
  });

  it('watches at every connection, and a reply snapshot replaces what arrived before it', async () => {
    const panel = (connected: boolean) =>
      wrap(
        hub(connected),
        <LiveTranscriptPanel agentNumber="2001" agentName="Ana Souza" onClose={() => {}} />,
      );
    const { rerender } = render(panel(false));
    expect(status()).toContain('Abrindo…');
    expect(sent).toHaveLength(0);
    rerender(panel(true));
    expect(sent.map((s) => [s.command, s.params])).toEqual([['transcript.watch', { agent_number: '2001' }]]);
    push('transcript.started', started('2001', 'L1'));
    push('transcript.segment', {
      linked_id: 'L1',
      seq: 1,
      speaker: 'customer',
      text: 'Antes da resposta',
      partial: false,
    });
    expect(screen.getByText('Antes da resposta')).toBeInTheDocument();
    await act(async () =>
      sent[0].resolve({
        success: true,
        data: {
          snapshot: {
            ...started('2001', 'L1'),
            seq: 2,
            segments: [{ seq: 2, speaker: 'agent', text: 'Do retrato', start: 0, end: 1 }],
          },
        },
      }),
    );
    expect(screen.queryByText('Antes da resposta')).toBeNull();
    expect(screen.getByText('Do retrato')).toBeInTheDocument();
    expect(status()).toContain('Transcrevendo · 11999990000…');
    expect(isWatchedTranscript({ linked_id: 'L1' })).toBe(true);
    rerender(panel(false));
    expect(sent.at(-1)?.command).toBe('transcript.unwatch');
    expect(listeners.size).toBe(0);
    rerender(panel(true));
    expect(sent.filter((s) => s.command === 'transcript.watch')).toHaveLength(2);
    expect(screen.getByText('Do retrato')).toBeInTheDocument();
  });

  it('takes only the watched agent and call, and ignores a stale reply', async () => {
    const value = hub(true);
    const { rerender } = render(
      wrap(value, <LiveTranscriptPanel agentNumber="2001" agentName="Ana Souza" onClose={() => {}} />),
    );
    await act(async () => sent[0].resolve({ success: true, data: {} }));
    expect(status()).toContain('Sem chamada em andamento');
    push('transcript.segment', {
      linked_id: 'L1',
      seq: 1,
      speaker: 'agent',
      text: 'Sem sessão',
      partial: false,
    });
    push('transcript.started', started('2003', 'L9'));
    expect(status()).toContain('Sem chamada em andamento');
    push('transcript.started', started('2001', 'L1'));
    push('transcript.segment', {
      linked_id: 'L9',
      seq: 1,
      speaker: 'agent',
      text: 'De outra chamada',
      partial: false,
    });
    push('transcript.segment', {
      linked_id: 'L1',
      seq: 1,
      speaker: 'agent',
      text: 'Bom dia',
      partial: false,
    });
    expect(screen.getByText('Bom dia')).toBeInTheDocument();
    expect(screen.queryByText('De outra chamada')).toBeNull();
    expect(screen.queryByText('Sem sessão')).toBeNull();

    // Another agent: the first agent's call leaves the screen at once, and the first watch's late reply is dropped.
    rerender(
      wrap(value, <LiveTranscriptPanel agentNumber="2003" agentName="Beatriz Lima" onClose={() => {}} />),
    );
    expect(screen.queryByText('Bom dia')).toBeNull();
    expect(sent.map((s) => s.command)).toEqual([
      'transcript.watch',
      'transcript.unwatch',
      'transcript.watch',
    ]);
    expect(screen.getByRole('dialog', { name: 'Transcrição ao vivo de Beatriz Lima' })).toBeInTheDocument();
    await act(async () => sent[2].reject(new Error('Command timeout')));
    expect(status()).toBe('Tandu em Tempo Real · Não foi possível abrir a transcrição');
  });

  it("a watched call started and spoken in one hub frame stays out of the supervisor's own transcript", async () => {
    useTranscriptStore.getState().reset();
    render(
      <MemoryRouter>
        {wrap(
          hub(true),
          <>
            <LiveTranscriptBridge />
            <LiveTranscriptPanel agentNumber="2001" agentName="Ana Souza" onClose={() => {}} />
          </>,
        )}
      </MemoryRouter>,
    );
    await act(async () => sent[0].resolve({ success: true, data: {} }));
    // One frame: both events are handled before anything draws again.
    act(() => {
      for (const cb of [...listeners]) cb({ event: 'transcript.started', data: started('2001', 'L1') });
      for (const cb of [...listeners])
        cb({
          event: 'transcript.segment',
          data: { linked_id: 'L1', seq: 1, speaker: 'agent', text: 'Bom dia', partial: false },
        });
    });
    push('transcript.segment', { linked_id: 'L1', seq: 2, speaker: 'customer', text: 'Oi', partial: false });
    expect(screen.getByText('Bom dia')).toBeInTheDocument();
    expect(screen.getByText('Oi')).toBeInTheDocument();
    expect(useTranscriptStore.getState().session).toBeNull();
  });

  it.each([
    ['without a text', '', 'Não foi possível abrir a transcrição'],
    ["with the hub's text", 'O agente 2001 não está em ligação', 'O agente 2001 não está em ligação'],
    ['with a page', '<html><body>502 Bad Gateway</body></html>', 'Não foi possível abrir a transcrição'],
  ])('shows a refusal %s and closes on Escape', async (_, error, text) => {
    const onClose = vi.fn();
    render(
      wrap(hub(true), <LiveTranscriptPanel agentNumber="2001" agentName="Ana Souza" onClose={onClose} />),
    );
    await act(async () => sent[0].resolve({ success: false, error }));
    expect(status()).toBe(`Tandu em Tempo Real · ${text}`);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
