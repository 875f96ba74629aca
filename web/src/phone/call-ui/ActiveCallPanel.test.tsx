import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import type { SipControls } from '../engine/sipControls';
import { useCallMicStore } from '../engine/callMicrophone';
import { IDLE_CALL, usePhoneStore } from '../engine/phoneStore';
import { ActiveCallPanel } from './ActiveCallPanel';
import { useMicGuardStore } from './micGuard';
import { useShortcutsStore } from './shortcuts';

const micCard = vi.hoisted(() => ({ broken: false }));
vi.mock('./MicWarningCard', async (original) => {
  const real = await original<typeof import('./MicWarningCard')>();
  return {
    ...real,
    MicWarningCard: (props: Parameters<typeof real.MicWarningCard>[0]) => {
      if (micCard.broken) throw new Error('card failed');
      return <real.MicWarningCard {...props} />;
    },
  };
});

function fakeSip(): SipControls {
  const fn = () => vi.fn().mockResolvedValue(undefined);
  return {
    connect: fn(),
    disconnect: fn(),
    isConnected: true,
    callState: 'idle',
    isInCall: true,
    call: fn(),
    answer: fn(),
    hangup: fn(),
    hold: fn(),
    unhold: fn(),
    toggleHold: fn(),
    isHeld: false,
    mute: vi.fn(),
    unmute: vi.fn(),
    toggleMute: vi.fn(),
    isMuted: false,
    getMicTrack: () => null,
    transfer: fn(),
    startAttendedTransfer: fn(),
    cancelAttendedTransfer: fn(),
    completeAttendedTransfer: fn(),
    swapCalls: fn(),
    mergeIntoConference: fn(),
    endConference: fn(),
    sendDTMF: fn(),
  };
}

function show(sip = fakeSip()) {
  render(
    <MemoryRouter>
      <input aria-label="campo" />
      <ActiveCallPanel sip={sip} />
    </MemoryRouter>,
  );
  return sip;
}

beforeEach(() => {
  micCard.broken = false;
  usePhoneStore.setState({ ...IDLE_CALL });
  useShortcutsStore.setState({ enabled: false });
  useMicGuardStore.setState({ problem: null, name: '' });
  useCallMicStore.setState({ status: 'chosen', lost: '', current: '' });
  useSessionStore.setState({ features: ['softphone'] });
});

describe('ActiveCallPanel', () => {
  it('a call area that fails to draw shows its notice while the call can still be hung up', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    micCard.broken = true;
    usePhoneStore.setState({
      callState: 'connected',
      direction: 'inbound',
      remoteNumber: '1003',
      callStartTime: new Date(),
    });
    const sip = show();
    act(() => useMicGuardStore.setState({ problem: 'muted', name: 'Headset' }));
    expect(screen.getByText('Não foi possível mostrar esta parte')).toBeInTheDocument();
    expect(document.querySelector('[data-call-status]')).toHaveTextContent('1003');
    await userEvent.click(screen.getByRole('button', { name: /Desligar/ }));
    expect(sip.hangup).toHaveBeenCalledTimes(1);
    vi.mocked(console.error).mockRestore();
  });

  it('a ringing call offers reject and answer; key caps only while shortcuts are on', async () => {
    usePhoneStore.setState({
      callState: 'ringing',
      direction: 'inbound',
      remoteNumber: '1003',
      remoteName: 'Beatriz',
      queueLabel: 'Suporte',
    });
    const sip = show();
    expect(screen.getByText('1003 · Fila: Suporte')).toBeTruthy();
    expect(document.querySelectorAll('kbd')).toHaveLength(0);
    await userEvent.keyboard('{Enter}');
    expect(sip.answer).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: /Atender/ }));
    expect(sip.answer).toHaveBeenCalledTimes(1);
    act(() => useShortcutsStore.setState({ enabled: true }));
    expect([...document.querySelectorAll('kbd')].map((k) => k.textContent)).toEqual(['Escape', 'Enter']);
    await userEvent.keyboard('{Escape}');
    expect(sip.hangup).toHaveBeenCalledTimes(1);
  });

  it('the keypad sends typed and clicked keys, not text typed in a field, and an outside press closes it', async () => {
    usePhoneStore.setState({
      callState: 'connected',
      direction: 'outbound',
      remoteNumber: '1003',
      callStartTime: new Date(),
    });
    const sip = show();
    await userEvent.click(screen.getByRole('button', { name: 'Teclado' }));
    await userEvent.keyboard('12#');
    expect(vi.mocked(sip.sendDTMF).mock.calls.map((c) => c[0])).toEqual(['1', '2', '#']);
    expect(screen.getByText(/Enviado:/).textContent).toBe('Enviado: 12#');
    await userEvent.click(screen.getByRole('button', { name: '5' }));
    await userEvent.type(screen.getByLabelText('campo'), '9');
    expect(vi.mocked(sip.sendDTMF).mock.calls.map((c) => c[0])).toEqual(['1', '2', '#', '5']);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('dialog', { name: 'Teclado DTMF' })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Teclado' }));
    expect(screen.getByText(/Enviado:/).textContent).toBe('Enviado: 12#5');
    await userEvent.click(screen.getByRole('button', { name: 'Teclado' }));
    expect(screen.queryByRole('dialog', { name: 'Teclado DTMF' })).toBeNull();
    await userEvent.keyboard('7');
    expect(sip.sendDTMF).toHaveBeenCalledTimes(4);
  });

  it('Transfer and Add open the picker for their intent and close the keypad', async () => {
    usePhoneStore.setState({
      callState: 'connected',
      direction: 'inbound',
      remoteNumber: '1003',
      callStartTime: new Date(),
    });
    show();
    await userEvent.click(screen.getByRole('button', { name: 'Teclado' }));
    await userEvent.click(screen.getByRole('button', { name: 'Adicionar' }));
    expect(usePhoneStore.getState()).toMatchObject({ transferMode: 'picking', consultIntent: 'conference' });
    expect(screen.queryByRole('dialog', { name: 'Teclado DTMF' })).toBeNull();
    await userEvent.keyboard('{Escape}');
    expect(usePhoneStore.getState()).toMatchObject({ transferMode: 'none', consultIntent: null });
  });

  it('a microphone warning that arises opens its card by itself; closing leaves the badge, which reopens it', async () => {
    usePhoneStore.setState({
      callState: 'connected',
      direction: 'inbound',
      remoteNumber: '1003',
      callStartTime: new Date(),
    });
    show();
    expect(screen.queryByText('Microfone mudo no Windows')).toBeNull();
    act(() => useMicGuardStore.setState({ problem: 'muted', name: 'Headset' }));
    expect(screen.getByText('Microfone mudo no Windows')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(screen.queryByText('Microfone mudo no Windows')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Aviso do microfone' }));
    expect(screen.getByText('Microfone mudo no Windows')).toBeTruthy();
    act(() => useMicGuardStore.setState({ problem: null }));
    expect(screen.queryByRole('button', { name: 'Aviso do microfone' })).toBeNull();
  });

  it('during a consultation, Escape closes the warning card only; the next one cancels the consultation', async () => {
    usePhoneStore.setState({
      callState: 'connected',
      direction: 'inbound',
      remoteNumber: '1003',
      callStartTime: new Date(),
      held: true,
      transferMode: 'consulting',
      consultIntent: 'transfer',
      consultation: { state: 'connected', remoteNumber: '1004', remoteName: '1004', startTime: new Date() },
    });
    useMicGuardStore.setState({ problem: 'muted', name: 'Headset' });
    const sip = show();
    expect(screen.getByText('Microfone mudo no Windows')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Fechar' })).toHaveLength(1);
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByText('Microfone mudo no Windows')).toBeNull();
    expect(sip.cancelAttendedTransfer).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    expect(sip.cancelAttendedTransfer).toHaveBeenCalledTimes(1);
  });

  it('the keypad and the warning card take turns above the controls: a new warning closes the keypad', async () => {
    usePhoneStore.setState({
      callState: 'connected',
      direction: 'inbound',
      remoteNumber: '1003',
      callStartTime: new Date(),
    });
    useShortcutsStore.setState({ enabled: true });
    useMicGuardStore.setState({ problem: 'muted', name: 'Headset' });
    show();
    expect(screen.getByText('Microfone mudo no Windows')).toBeTruthy();
    // The shortcut opens the keypad without a press outside the card: the card makes way.
    await userEvent.keyboard('k');
    expect(screen.getByRole('dialog', { name: 'Teclado DTMF' })).toBeTruthy();
    expect(screen.queryByText('Microfone mudo no Windows')).toBeNull();
    act(() => useMicGuardStore.setState({ problem: 'volume_zero' }));
    expect(screen.getByText('Volume do microfone em zero')).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Teclado DTMF' })).toBeNull();
  });

  it('says which microphone the call now uses, and with none left opens the warning card as at a call start', () => {
    usePhoneStore.setState({
      callState: 'connected',
      direction: 'inbound',
      remoteNumber: '1003',
      callStartTime: new Date(),
    });
    show();
    expect(screen.queryByRole('status')).toBeNull();
    act(() => useCallMicStore.setState({ status: 'replaced', lost: 'Headset USB', current: 'Interno' }));
    expect(screen.getByRole('status').textContent).toBe(
      'Usando o microfone Interno · Headset USB foi desconectado',
    );
    expect(screen.queryByRole('alert')).toBeNull();
    act(() => useCallMicStore.setState({ status: 'missing', lost: 'Headset USB', current: '' }));
    expect(screen.getByRole('status').textContent).toBe(
      'Nenhum microfone conectado · quem está do outro lado não ouve você',
    );
    const card = screen.getByRole('alert');
    expect(card.textContent).toContain('Nenhum microfone');
    expect(card.textContent).toContain('Quem está do outro lado não ouve você.');
    // Nothing to switch on: only the way to the sound settings.
    expect(screen.queryByRole('button', { name: 'Ativar' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Aviso do microfone' }).title).toBe(
      'Nenhum microfone conectado',
    );
  });
});
