import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAgentStore } from '../../agent/session/agentStore';
import { portalApi } from '../../auth/portalApi';
import { useSessionStore } from '../../session/sessionStore';
import { IDLE_CALL, usePhoneStore } from '../engine/phoneStore';
import type { SipControls } from '../engine/sipControls';
import { useCallHistoryStore } from '../history/callHistoryStore';
import { ParticipantsArea } from './ParticipantsArea';
import { TransferDialog } from './TransferDialog';

vi.mock('../../auth/portalApi', () => ({ portalApi: { contacts: vi.fn() } }));

const CONTACTS = [
  { id: 1, display_name: 'Carlos Mendes', extension_number: '1002', department_name: 'Vendas' },
  { id: 2, display_name: 'Beatriz Lima', extension_number: '1003' },
  { id: 3, display_name: 'Ana Souza', extension_number: '1001' },
];

function picker(intent: 'transfer' | 'conference') {
  const handlers = {
    onClose: vi.fn(),
    onBlindTransfer: vi.fn().mockResolvedValue(undefined),
    onAttendedTransfer: vi.fn().mockResolvedValue(undefined),
  };
  render(
    <div>
      <p>fora</p>
      <TransferDialog intent={intent} {...handlers} />
    </div>,
  );
  return handlers;
}

const field = () => screen.getByPlaceholderText('Nome, ramal ou número');

beforeEach(() => {
  usePhoneStore.setState({
    ...IDLE_CALL,
    callState: 'connected',
    remoteNumber: '1002',
    remoteName: 'Carlos',
  });
  useSessionStore.setState({
    contacts: CONTACTS,
    presenceMap: { '1001': 'idle', '1003': 'offline' },
    sipExtension: '',
  });
  useAgentStore.setState({ queues: [{ queue_number: '8001', queue_name: 'Suporte' }] } as never);
  useCallHistoryStore.setState({ entries: [] });
  vi.mocked(portalApi.contacts).mockReset();
});

describe('TransferDialog', () => {
  it('Enter on an empty field transfers directly to the top available contact', async () => {
    const h = picker('transfer');
    expect(document.activeElement).toBe(field());
    await userEvent.keyboard('{Enter}');
    expect(h.onBlindTransfer).toHaveBeenCalledWith('1001');
    expect(h.onAttendedTransfer).not.toHaveBeenCalled();
  });

  it('never offers the user herself: the top available contact is somebody else', async () => {
    useSessionStore.setState({
      sipExtension: '1001',
      presenceMap: { '1001': 'available', '1003': 'available' },
    });
    const h = picker('transfer');
    expect(screen.queryByText('Ana Souza')).toBeNull();
    await userEvent.type(field(), 'Ana');
    expect(screen.getByText(/Nenhum contato encontrado/)).toBeTruthy();
    await userEvent.clear(field());
    await userEvent.keyboard('{Enter}');
    expect(h.onBlindTransfer).toHaveBeenCalledWith('1003');
  });

  it('a presence change keeps the rows where they were drawn, and Enter takes the first one shown', async () => {
    const h = picker('transfer');
    const names = () =>
      screen
        .getAllByRole('button')
        .map((b) => CONTACTS.find((c) => b.textContent?.includes(`Ramal ${c.extension_number}`)))
        .filter((c) => c !== undefined)
        .map((c) => c.display_name);
    expect(names()).toEqual(['Ana Souza', 'Beatriz Lima', 'Carlos Mendes']);
    // Ana goes busy and Beatriz becomes available: sorted again, Beatriz would take Ana's row.
    act(() => useSessionStore.setState({ presenceMap: { '1001': 'busy', '1003': 'available' } }));
    expect(names()).toEqual(['Ana Souza', 'Beatriz Lima', 'Carlos Mendes']);
    expect(screen.getByText('Ocupado')).toBeTruthy();
    await userEvent.keyboard('{Enter}');
    expect(h.onBlindTransfer).toHaveBeenCalledWith('1001');
    // A keystroke takes the order again.
    await userEvent.type(field(), 'a');
    await userEvent.clear(field());
    expect(names()).toEqual(['Beatriz Lima', 'Ana Souza', 'Carlos Mendes']);
  });

  it('a typed number with blanks and hyphens is offered as typed and sent without them', async () => {
    const h = picker('transfer');
    await userEvent.click(screen.getByRole('radio', { name: 'Supervisionada' }));
    await userEvent.type(field(), '+55 11 9999-0000');
    expect(screen.getByText('Transferir para +55 11 9999-0000')).toBeTruthy();
    expect(screen.getByText('Você fala com o destino antes de concluir')).toBeTruthy();
    await userEvent.keyboard('{Enter}');
    expect(h.onAttendedTransfer).toHaveBeenCalledWith('+551199990000');
  });

  it('the party on the line is refused with its name and the picker stays', async () => {
    const h = picker('transfer');
    expect(screen.getByText(/já na chamada/).closest('button')?.disabled).toBe(true);
    await userEvent.type(field(), '10-02{Enter}');
    expect(screen.getByRole('alert').textContent).toBe('Carlos já está na chamada.');
    expect(h.onBlindTransfer).not.toHaveBeenCalled();
    expect(h.onClose).not.toHaveBeenCalled();
    await userEvent.type(field(), '3');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a queue is always a direct transfer, even with the supervised mode chosen', async () => {
    const h = picker('transfer');
    await userEvent.click(screen.getByRole('radio', { name: 'Supervisionada' }));
    await userEvent.click(screen.getByText('Suporte'));
    expect(h.onBlindTransfer).toHaveBeenCalledWith('8001');
    expect(h.onAttendedTransfer).not.toHaveBeenCalled();
  });

  it('adding has no mode switch and no queues, always consults, and says when nothing matches', async () => {
    const h = picker('conference');
    expect(screen.getByText('Adicionar à chamada')).toBeTruthy();
    expect(screen.queryByRole('radio')).toBeNull();
    expect(screen.queryByText('Filas')).toBeNull();
    await userEvent.type(field(), 'zzz');
    expect(screen.getByText('Nenhum contato encontrado. Digite um número para adicionar.')).toBeTruthy();
    await userEvent.clear(field());
    await userEvent.click(screen.getByText('Beatriz Lima'));
    expect(h.onAttendedTransfer).toHaveBeenCalledWith('1003');
  });

  it('offers recent numbers without the party on the line', () => {
    useCallHistoryStore.setState({
      entries: [
        { remote_number: '1002', remote_name: 'Carlos' },
        { remote_number: '11 4000-1000', remote_name: '' },
      ] as never,
    });
    picker('transfer');
    expect(screen.getByText('Recentes')).toBeTruthy();
    expect(screen.getByText('Número externo')).toBeTruthy();
    expect(screen.getAllByText('Carlos Mendes')).toHaveLength(1);
  });

  it('a press outside closes it; an empty directory is loaded once', async () => {
    useSessionStore.setState({ contacts: [] });
    vi.mocked(portalApi.contacts).mockResolvedValue({ data: CONTACTS } as never);
    const h = picker('transfer');
    await waitFor(() => expect(screen.getByText('Beatriz Lima')).toBeTruthy());
    expect(portalApi.contacts).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByText('fora'));
    expect(h.onClose).toHaveBeenCalled();
  });
});

function fakeSip() {
  const fn = () => vi.fn().mockResolvedValue(undefined);
  return {
    swapCalls: fn(),
    completeAttendedTransfer: fn(),
    mergeIntoConference: fn(),
    cancelAttendedTransfer: fn(),
    endConference: fn(),
  } as unknown as SipControls;
}

describe('ParticipantsArea', () => {
  const consultation = (state: 'calling' | 'connected') => ({
    state,
    remoteNumber: '1003',
    remoteName: '1003',
    startTime: state === 'connected' ? new Date() : null,
  });

  it('a supervised transfer: complete, merge and swap wait for the answer, then act', async () => {
    usePhoneStore.setState({ held: true, consultIntent: 'transfer', consultation: consultation('calling') });
    const sip = fakeSip();
    const { rerender } = render(<ParticipantsArea sip={sip} />);
    const button = (name: RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
    expect(screen.getByText('Chamando…')).toBeTruthy();
    expect(button(/Concluir transferência/).disabled).toBe(true);
    expect(button(/Mesclar em conferência/).disabled).toBe(true);
    expect(button(/Trocar de participante/).disabled).toBe(true);
    usePhoneStore.setState({ consultation: consultation('connected') });
    rerender(<ParticipantsArea sip={sip} />);
    expect(screen.getByText('Consulta')).toBeTruthy();
    expect(screen.getByText('Em espera')).toBeTruthy();
    await userEvent.click(button(/Concluir transferência/));
    await userEvent.click(button(/Mesclar em conferência/));
    // The held primary card swaps back to it.
    await userEvent.click(screen.getByTitle('Clique para trocar'));
    await userEvent.click(button(/Cancelar transferência/));
    expect(sip.completeAttendedTransfer).toHaveBeenCalled();
    expect(sip.mergeIntoConference).toHaveBeenCalled();
    expect(sip.swapCalls).toHaveBeenCalledTimes(1);
    expect(sip.cancelAttendedTransfer).toHaveBeenCalled();
  });

  it.each([
    [
      'adding',
      { consultIntent: 'conference', held: true },
      ['Principal', 'Adicionando'],
      'Atendeu — mesclando…',
    ],
    ['conference', { conferenceActive: true }, ['Participante 1', 'Participante 2'], 'Na conferência'],
  ] as const)('%s shows both parties and its one button', (_label, extra, roles, chip) => {
    usePhoneStore.setState({ consultation: consultation('connected'), ...extra });
    render(<ParticipantsArea sip={fakeSip()} />);
    for (const role of roles) expect(screen.getByText(role)).toBeTruthy();
    expect(screen.getAllByText(chip).length).toBeGreaterThan(0);
    expect(screen.queryByTitle('Clique para trocar')).toBeNull();
  });
});
