import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Outlet, Route, Routes } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const viewport = await vi.hoisted(async () => {
  const { installViewport } = await import('../../test/viewport');
  return installViewport(1280);
});

import { portalApi } from '../../auth/portalApi';
import { useSessionStore } from '../../session/sessionStore';
import { useCallHistoryStore } from '../../phone/callHistoryStore';
import type { SipControls } from '../../phone/engine/sipControls';
import { installHostStub } from '../../test/hostStub';
import { homeListFor, SoftphoneHome, type SoftphoneHomeMode } from './SoftphoneHome';

installHostStub();

const sip = { isConnected: true, call: vi.fn(() => Promise.resolve()) } as unknown as SipControls;

function renderHome(mode?: SoftphoneHomeMode) {
  return render(
    <MemoryRouter initialEntries={['/']}>
      <Routes>
        <Route element={<Outlet context={sip} />}>
          <Route path="/" element={<SoftphoneHome mode={mode} />} />
          <Route path="/chat" element={<div>chat page</div>} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

const dialer = () => document.querySelector('[data-dialer-panel]');
const panel = () => document.querySelector('[data-contact-panel]');
const recents = () => screen.queryByRole('region', { name: 'Chamadas recentes' });
const voicemail = () => document.querySelector('[data-page="voicemail"]');

const CALLS = [
  {
    id: 1,
    remote_number: '1010',
    remote_name: 'Paulo Mendes',
    remote_extension_number: '1010',
    status: 'answered',
    started_at: '2026-03-02T12:00:00.000Z',
    direction: 'outbound',
    talk_seconds: 62,
  },
  {
    id: 2,
    remote_number: '21998877665',
    remote_name: 'João Carvalho',
    status: 'missed',
    started_at: '2026-03-02T11:00:00.000Z',
    direction: 'inbound',
    talk_seconds: 0,
  },
];

beforeEach(() => {
  viewport.setWidth(1280);
  vi.spyOn(portalApi, 'voicemailMessages').mockResolvedValue({ success: true, data: [] });
  useCallHistoryStore.setState({ entries: CALLS, view: null });
  useSessionStore.setState({
    features: ['softphone', 'call_history', 'voicemail', 'contacts'],
    contacts: [{ id: 120, display_name: 'Paulo Mendes', extension_number: '1010' }],
    pendingDial: null,
    voicemailUnread: 3,
  });
});

describe('homeListFor', () => {
  const has =
    (...f: string[]) =>
    (name: string) =>
      f.includes(name);
  it.each([
    ['voicemail', ['voicemail', 'call_history'], 'voicemail'],
    ['voicemail', ['call_history'], 'recents'],
    ['recents', ['voicemail', 'call_history'], 'recents'],
    ['recents', ['softphone', 'voicemail'], 'voicemail'],
    ['recents', ['softphone'], null],
  ] as const)('mode %s with %j shows %s', (mode, features, list) => {
    expect(homeListFor(mode, has(...features))).toBe(list);
  });
});

describe('SoftphoneHome, wide', () => {
  it('shows the dial pad, the recent calls and the empty contact panel; voicemail mode shows only its list', async () => {
    const { unmount } = renderHome();
    expect(dialer()).not.toBeNull();
    expect(recents()).not.toBeNull();
    expect(panel()).toHaveTextContent('Nenhuma chamada selecionada');
    // The row's main button selects the call; its action buttons stand beside it.
    fireEvent.click(screen.getByRole('button', { name: 'Paulo Mendes' }));
    expect(panel()).toHaveTextContent('Paulo Mendes');
    // Always there in a wide window: no close action.
    expect(panel()!.querySelector('[aria-label="Fechar"]')).toBeNull();
    unmount();

    await act(async () => {
      renderHome('voicemail');
    });
    expect(screen.getByRole('heading', { name: 'Correio de voz' }).parentElement).toHaveTextContent('3');
    expect(dialer()).toBeNull();
    expect(panel()).toBeNull();
    expect(voicemail()).not.toBeNull();
  });

  it('at 900 px shows the contact panel only for a chosen call, and closes it', () => {
    viewport.setWidth(900);
    renderHome();
    expect(panel()).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'João Carvalho' }));
    expect(panel()).toHaveTextContent('João Carvalho');
    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(panel()).toBeNull();
  });

  it('a selected call that leaves the history falls back to the empty panel', () => {
    renderHome();
    fireEvent.click(screen.getByRole('button', { name: 'João Carvalho' }));
    act(() => useCallHistoryStore.setState({ entries: [CALLS[0]] }));
    expect(panel()).toHaveTextContent('Nenhuma chamada selecionada');
  });

  it.each([
    [['softphone', 'voicemail'], { dialer: false, voicemail: true, recents: false, panel: false }],
    [['softphone'], { dialer: true, voicemail: false, recents: false, panel: true }],
    [['voicemail'], { dialer: false, voicemail: true, recents: false, panel: false }],
    [['call_history'], { dialer: false, voicemail: false, recents: true, panel: false }],
  ])('features %j', async (features, shown) => {
    useSessionStore.setState({ features });
    await act(async () => {
      renderHome();
    });
    expect({
      dialer: dialer() !== null,
      voicemail: voicemail() !== null,
      recents: recents() !== null,
      panel: panel() !== null,
    }).toEqual(shown);
  });

  it('tells a user without telephony that it is not enabled', () => {
    useSessionStore.setState({ features: ['chat', 'contacts'] });
    renderHome();
    expect(screen.getByText('Telefonia não habilitada')).toBeInTheDocument();
    expect(
      screen.getByText('Sua conta não tem acesso ao softphone. Contate o administrador.'),
    ).toBeInTheDocument();
  });

  it('offers chat only with the feature, and a failed conversation still opens the chat page', async () => {
    const { unmount } = renderHome();
    // The row's main button selects the call; its action buttons stand beside it.
    fireEvent.click(screen.getByRole('button', { name: 'Paulo Mendes' }));
    expect(screen.queryByRole('button', { name: 'Abrir chat' })).toBeNull();
    unmount();

    useSessionStore.setState({ features: ['softphone', 'call_history', 'chat'] });
    vi.spyOn(portalApi, 'chatCreateConversation').mockRejectedValue(new Error('refused'));
    renderHome();
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Abrir chat' })[0]));
    expect(screen.getByText('chat page')).toBeInTheDocument();
  });
});

describe('SoftphoneHome, compact', () => {
  it('switches between recent calls and the keypad, and a call link brings up the keypad with its number', () => {
    viewport.setWidth(500);
    renderHome();
    expect(screen.getByRole('tab', { name: 'Recentes' })).toHaveAttribute('aria-selected', 'true');
    expect(recents()).not.toBeNull();
    expect(dialer()).toBeNull();

    act(() => useSessionStore.getState().setPendingDial('11987654321'));
    expect(screen.getByRole('tab', { name: 'Teclado' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByRole('textbox', { name: 'Número' })).toHaveValue('11987654321');
    expect(useSessionStore.getState().pendingDial).toBeNull();
    expect(sip.call).not.toHaveBeenCalled();
  });

  it('shows the keypad alone, without tabs, for a softphone-only user', () => {
    viewport.setWidth(500);
    useSessionStore.setState({ features: ['softphone'] });
    renderHome();
    expect(screen.queryByRole('tablist')).toBeNull();
    expect(dialer()).not.toBeNull();
    expect(panel()).toBeNull();
  });
});
