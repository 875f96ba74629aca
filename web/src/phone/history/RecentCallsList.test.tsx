import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import { HISTORY_INITIAL_STATE, useCallHistoryStore, type CallHistoryEntry } from './callHistoryStore';
import { RecentCallsList } from './RecentCallsList';
import { RecentCallContactPanel } from './RecentCallContactPanel';
import type { SipControls } from '../engine/sipControls';

const at = (daysAgo: number, h: number, m: number) => {
  const d = new Date();
  d.setDate(d.getDate() - daysAgo);
  d.setHours(h, m, 0, 0);
  return d.toISOString();
};
const entry = (over: Partial<CallHistoryEntry>): CallHistoryEntry => ({
  id: 1,
  started_at: at(0, 0, 10),
  status: 'answered',
  direction: 'inbound',
  remote_number: '1003',
  remote_name: '',
  talk_seconds: 65,
  ...over,
});

const actions = () => ({
  setView: vi.fn(),
  markSeen: vi.fn(async () => undefined),
  refresh: vi.fn(async () => undefined),
  clearAll: vi.fn(async () => undefined),
  remove: vi.fn(async () => undefined),
  loadMore: vi.fn(async () => undefined),
  loadMoreView: vi.fn(async () => undefined),
});
let spies: ReturnType<typeof actions>;

beforeEach(() => {
  spies = actions();
  useCallHistoryStore.setState({ ...HISTORY_INITIAL_STATE, ...spies, loaded: true });
  useSessionStore.setState({
    contacts: [{ id: 7, display_name: 'Beatriz Lima', extension_number: '1003' }],
    presenceMap: { '1003': 'available' },
    features: ['softphone', 'call_history', 'chat'],
    chatConversations: [],
  });
});
afterEach(() => vi.useRealTimers());

const show = () => render(<RecentCallsList onCall={vi.fn()} onChat={vi.fn()} onSelect={vi.fn()} />);

describe('RecentCallsList', () => {
  it('groups rows by day and names unknown numbers as such', () => {
    useCallHistoryStore.setState({
      entries: [
        entry({ id: 3, started_at: at(0, 0, 10) }),
        entry({
          id: 2,
          started_at: at(1, 23, 50),
          remote_number: '11955550000',
          status: 'missed',
          talk_seconds: 0,
        }),
      ],
    });
    show();
    const today = screen.getByRole('group', { name: 'Hoje' });
    expect(within(today).getByText('Beatriz Lima')).toBeInTheDocument();
    expect(within(today).getByText('Ramal 1003')).toBeInTheDocument();
    expect(within(today).getByText('00:01:05')).toBeInTheDocument();
    const yesterday = screen.getByRole('group', { name: 'Ontem' });
    expect(within(yesterday).getAllByText('11955550000')).toHaveLength(1);
    expect(within(yesterday).getByText('Número não cadastrado')).toBeInTheDocument();
    expect(within(yesterday).getByText('Perdida')).toBeInTheDocument();
    expect(within(yesterday).getByText('—')).toBeInTheDocument();
  });

  it('asks the server 300 ms after the last key, at once for a pill, and drops the view when it goes', async () => {
    vi.useFakeTimers();
    useCallHistoryStore.setState({ entries: [entry({ id: 1 })] });
    const { unmount } = show();
    await act(async () => vi.advanceTimersByTime(0));
    spies.setView.mockClear();
    const search = screen.getByPlaceholderText('Buscar no histórico…');
    fireEvent.change(search, { target: { value: 'be' } });
    await act(async () => vi.advanceTimersByTime(200));
    fireEvent.change(search, { target: { value: 'bea' } });
    await act(async () => vi.advanceTimersByTime(299));
    expect(spies.setView).not.toHaveBeenCalled();
    // The loaded rows follow every key at once.
    expect(screen.getByText('Beatriz Lima')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(spies.setView.mock.calls).toEqual([['all', 'bea']]);

    fireEvent.click(screen.getByRole('button', { name: 'Limpar' }));
    fireEvent.click(screen.getByRole('button', { name: 'Perdidas' }));
    await act(async () => vi.advanceTimersByTime(0));
    expect(spies.setView.mock.calls.slice(-1)).toEqual([['missed', '']]);
    unmount();
    expect(spies.setView.mock.calls.slice(-1)).toEqual([['all', '']]);
  });

  it('marks missed calls seen only while the window is visible and focused', () => {
    useCallHistoryStore.setState({ entries: [entry({ status: 'missed' })], missedUnseen: 1 });
    const focus = vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    show();
    expect(spies.markSeen).not.toHaveBeenCalled();
    focus.mockReturnValue(true);
    fireEvent.focus(window);
    expect(spies.markSeen).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['network', [], 'Histórico indisponível', 'Não foi possível ler o histórico no servidor.'],
    [
      'unsupported',
      [],
      'Histórico indisponível',
      'O servidor Tolm QEV precisa ser atualizado para o histórico de chamadas.',
    ],
    [null, [], 'Sem histórico de chamadas', 'Suas chamadas aparecem aqui em todos os seus dispositivos'],
  ] as const)('error %s without entries shows "%s"', (error, entries, title, text) => {
    useCallHistoryStore.setState({ error, entries: [...entries] });
    show();
    expect(screen.getByText(title)).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    const retry = screen.queryByRole('button', { name: 'Tentar de novo' });
    if (error === 'network') {
      fireEvent.click(retry!);
      expect(spies.refresh).toHaveBeenCalledWith(true);
    } else expect(retry).toBeNull();
  });

  it('keeps showing stored calls with a warning, and offers older pages when a search finds nothing', () => {
    useCallHistoryStore.setState({ error: 'network', entries: [entry({ id: 1 })], hasMore: true });
    show();
    expect(screen.getByRole('status')).toHaveTextContent(
      'Sem conexão com o servidor: mostrando o histórico guardado neste dispositivo',
    );
    fireEvent.change(screen.getByPlaceholderText('Buscar no histórico…'), { target: { value: 'zzz' } });
    expect(screen.getByText('Nenhuma chamada encontrada')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Procurar em chamadas mais antigas' }));
    expect(spies.loadMore).toHaveBeenCalledTimes(1);
  });

  it('clears only after the confirmation; a row deletes at once', () => {
    useCallHistoryStore.setState({ entries: [entry({ id: 1 })] });
    show();
    fireEvent.click(screen.getByRole('button', { name: 'Excluir do histórico' }));
    expect(spies.remove).toHaveBeenCalledWith(1);
    fireEvent.click(screen.getByRole('button', { name: 'Mais opções' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Limpar histórico…/ }));
    expect(spies.clearAll).not.toHaveBeenCalled();
    expect(
      screen.getByText('Apagar todo o histórico deste ramal em todos os seus dispositivos?'),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Limpar' }));
    expect(spies.clearAll).toHaveBeenCalledTimes(1);
  });
});

describe('RecentCallContactPanel', () => {
  const sip = { isConnected: true } as SipControls;
  it('offers "Mensagem" only for a contact, and lists the calls with that number', async () => {
    const external = entry({ id: 5, remote_number: '11955550000', remote_name: 'Cliente Final' });
    useCallHistoryStore.setState({
      entries: [external, entry({ id: 4, remote_number: '11955550000', status: 'missed', talk_seconds: 0 })],
      contactHistory: vi.fn(async () => null),
    });
    const onChat = vi.fn();
    const { rerender } = render(
      <RecentCallContactPanel selected={external} sip={sip} onCall={vi.fn()} onChat={onChat} />,
    );
    const message = screen.getByRole('button', { name: 'Mensagem' });
    expect(message).toBeDisabled();
    expect(message).toHaveAttribute('title', 'Mensagem só para contatos internos');
    expect(screen.getByText('11955550000')).toBeInTheDocument();
    expect(await screen.findByText('Chamada perdida')).toBeInTheDocument();
    expect(screen.getByText('Chamada recebida')).toBeInTheDocument();

    const internal = entry({ id: 6 });
    rerender(<RecentCallContactPanel selected={internal} sip={sip} onCall={vi.fn()} onChat={onChat} />);
    fireEvent.click(screen.getByRole('button', { name: 'Mensagem' }));
    expect(onChat).toHaveBeenCalledWith(7);
  });
});
