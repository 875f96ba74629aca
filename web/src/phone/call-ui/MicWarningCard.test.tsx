import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowserTransport } from '../../core/host/browserTransport';
import { setHostTransport } from '../../core/host/index';
import { usePhoneStore } from '../engine/phoneStore';
import { MicWarningCard } from './MicWarningCard';
import { useMicGuardStore, type MicProblem, type MicSystemState } from './micGuard';

beforeEach(() => {
  useMicGuardStore.setState({ name: '', problem: null, turningOn: false });
  usePhoneStore.setState({ audioInputDevice: 'default' });
});

describe('MicWarningCard texts', () => {
  it.each<[MicProblem, string, boolean, string, string]>([
    [
      'muted',
      'Headset USB',
      false,
      'Microfone mudo no Windows',
      'O microfone Headset USB está mudo no Windows (ou no botão do headset). Nas ligações, ninguém vai ouvir você.',
    ],
    [
      'muted',
      '',
      true,
      'Microfone mudo no Windows',
      'O microfone está mudo no Windows (ou no botão do headset). Quem está do outro lado não ouve você.',
    ],
    [
      'volume_zero',
      'Headset USB',
      true,
      'Volume do microfone em zero',
      'O microfone Headset USB está com o volume em zero no Windows. Quem está do outro lado não ouve você.',
    ],
    [
      'volume_zero',
      '',
      false,
      'Volume do microfone em zero',
      'O microfone está com o volume em zero no Windows. Nas ligações, ninguém vai ouvir você.',
    ],
  ])('%s, name "%s", in call %s', (problem, name, inCall, heading, text) => {
    render(<MicWarningCard block={{ kind: 'system', problem, name }} inCall={inCall} />);
    const card = screen.getByRole('alert');
    expect(within(card).getByText(heading)).toBeInTheDocument();
    expect(within(card).getByText(text)).toBeInTheDocument();
    expect(within(card).queryByRole('button', { name: 'Fechar' })).toBeNull();
  });
});

describe('MicWarningCard actions', () => {
  it('opens the sound settings, and "Ativar" spins until the host has switched the microphone on', async () => {
    const transport = new BrowserTransport('main');
    setHostTransport(transport);
    let release: (s: MicSystemState) => void = () => undefined;
    transport.handle('mic_system_unmute', () => new Promise<MicSystemState>((r) => (release = r)));
    useMicGuardStore.setState({ problem: 'muted', name: 'Headset USB' });
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(
      <MicWarningCard
        block={{ kind: 'system', problem: 'muted', name: 'Headset USB' }}
        inCall
        onClose={onClose}
      />,
    );

    await user.click(screen.getByRole('button', { name: 'Abrir configurações de som' }));
    expect(transport.calls.map((c) => c.name)).toContain('open_sound_settings');

    await user.click(screen.getByRole('button', { name: 'Ativar' }));
    expect(screen.getByRole('button', { name: 'Ativar' })).toBeDisabled();
    expect(transport.calls.filter((c) => c.name === 'mic_system_unmute')).toEqual([
      { name: 'mic_system_unmute', args: { label: null } },
    ]);
    await act(async () => release({ found: true, name: 'Headset USB', muted: false, volume: 0.7 }));
    expect(screen.getByRole('button', { name: 'Ativar' })).toBeEnabled();
    expect(useMicGuardStore.getState().problem).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});
