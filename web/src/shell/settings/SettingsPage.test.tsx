import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { delay, http, HttpResponse } from 'msw';
import { MemoryRouter, Route, Routes } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const viewport = await vi.hoisted(async () => {
  const { installViewport } = await import('../../test/viewport');
  return installViewport(1280);
});

import { useSessionStore } from '../../session/sessionStore';
import { CoordinationContext, type CoordinationContextValue } from '../../realtime/CoordinationProvider';
import { installHostStub } from '../../test/hostStub';
import { mockNetwork } from '../../test/mockNetwork';
import { initialUpdaterFields, useUpdaterStore } from '../updater/updaterStore';
import { SettingsPage } from './SettingsPage';

const BASE = 'https://pbx.quilmo.test:8443';
const server = mockNetwork();
let host = installHostStub();
const { setTabOrder: storeTabOrder } = useSessionStore.getState();

beforeEach(() => {
  localStorage.clear();
  viewport.setWidth(1280);
  host = installHostStub();
  host.transport.handle('plugin:autostart|is_enabled', () => false);
  useSessionStore.setState({
    apiBaseUrl: BASE,
    accessToken: 'tok',
    refreshToken: 'ref',
    userName: 'Ana Souza',
    userEmail: 'ana@demo.test',
    sipExtension: '1001',
    features: ['softphone', 'voicemail', 'chat', 'contacts', 'settings'],
    tabOrder: [],
    teamsAllowed: false,
    updateChannel: 'stable',
    theme: 'light',
    focusOnCall: false,
    focusOnChat: false,
    setTabOrder: storeTabOrder,
  });
  useUpdaterStore.setState(initialUpdaterFields());
});

function renderPage(connected = false) {
  const hub = { connected } as CoordinationContextValue;
  return render(
    <CoordinationContext.Provider value={hub}>
      <MemoryRouter initialEntries={['/settings']}>
        <Routes>
          <Route path="/settings" element={<SettingsPage />} />
          <Route path="/login" element={<div>login page</div>} />
        </Routes>
      </MemoryRouter>
    </CoordinationContext.Provider>,
  );
}

const sectionButtons = () =>
  within(screen.getByRole('navigation', { name: 'Seções de configurações' })).queryAllByRole('button');
const contentHeading = () => screen.getByRole('heading', { level: 2 }).textContent;
const search = () => screen.getByPlaceholderText('Localizar em Configurações');
const open = (label: string) => fireEvent.click(screen.getByRole('button', { name: label }));

describe('SettingsPage search and layout', () => {
  it('filters the sections, keeps a section shown when nothing matches, and clears', () => {
    renderPage();
    expect(screen.getByRole('heading', { name: 'Configurações' })).toBeInTheDocument();
    expect(sectionButtons().map((b) => b.textContent)).toHaveLength(8);
    expect(screen.queryByTitle('Limpar')).toBeNull();

    open('Conta');
    expect(contentHeading()).toBe('Conta');
    fireEvent.change(search(), { target: { value: 'TEMA' } });
    // The chosen section no longer matches: the first matching one is shown.
    expect(sectionButtons().map((b) => b.textContent)).toEqual(['Aparência']);
    expect(contentHeading()).toBe('Aparência');

    fireEvent.change(search(), { target: { value: 'xyz' } });
    expect(sectionButtons()).toHaveLength(0);
    expect(screen.getByText('Nada encontrado.')).toBeInTheDocument();
    expect(contentHeading()).toBe('Geral');

    fireEvent.click(screen.getByTitle('Limpar'));
    expect(search()).toHaveValue('');
    expect(sectionButtons()).toHaveLength(8);
    // The choice made before the search comes back once it matches again.
    expect(contentHeading()).toBe('Conta');
  });

  it('in the compact layout the list and the content take turns, without the shortcuts', () => {
    viewport.setWidth(600);
    renderPage();
    expect(screen.queryByRole('heading', { name: 'Configurações' })).toBeNull();
    expect(sectionButtons().map((b) => b.textContent)).not.toContain('Atalhos');
    expect(sectionButtons().some((b) => b.getAttribute('aria-current'))).toBe(false);

    open('Sobre');
    expect(screen.queryByPlaceholderText('Localizar em Configurações')).toBeNull();
    expect(screen.getByRole('heading', { level: 1, name: 'Sobre' })).toBeInTheDocument();
    expect(screen.getByText('Quilmo Desktop v3.43.2')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Voltar' }));
    expect(search()).toBeInTheDocument();
  });
});

describe('SettingsPage "Geral"', () => {
  it('stores the focus switches and never lets the Teams switch turn', () => {
    renderPage();
    fireEvent.click(screen.getByRole('switch', { name: 'Trazer janela ao receber ligação' }));
    expect(useSessionStore.getState().focusOnCall).toBe(true);
    fireEvent.click(screen.getByRole('switch', { name: 'Trazer janela ao receber chat' }));
    expect(useSessionStore.getState().focusOnChat).toBe(true);

    const teams = screen.getByRole('switch', { name: 'Permitir controle pelo Quilmo no Microsoft Teams' });
    expect(teams).toBeDisabled();
    expect(teams).toHaveAccessibleDescription(/^Não liberado para o seu usuário\./);
    fireEvent.click(teams);
    expect(useSessionStore.getState().teamsAllowed).toBe(false);

    act(() => useSessionStore.setState({ teamsAllowed: true }));
    expect(teams).toHaveAttribute('aria-checked', 'true');
    expect(teams).toHaveAccessibleDescription(
      'Liberado para o seu usuário: a aba do Quilmo no Teams comanda este Quilmo Desktop.',
    );
    fireEvent.click(teams);
    expect(useSessionStore.getState().teamsAllowed).toBe(true);
    expect(teams).toHaveAttribute('aria-checked', 'true');
  });

  it("shows the host's start-with-session state and puts a refused change back silently", async () => {
    host.transport.handle('plugin:autostart|is_enabled', () => true);
    let refuse = false;
    host.transport.handle('plugin:autostart|disable', () => {
      if (refuse) throw new Error('access denied');
      return null;
    });
    renderPage();
    const toggle = screen.getByRole('switch', { name: 'Iniciar com o Windows' });
    await waitFor(() => expect(toggle).toHaveAttribute('aria-checked', 'true'));

    refuse = true;
    fireEvent.click(toggle);
    expect(toggle).toHaveAttribute('aria-checked', 'false');
    await waitFor(() => expect(toggle).toHaveAttribute('aria-checked', 'true'));
    expect(screen.queryByRole('alert')).toBeNull();

    refuse = false;
    fireEvent.click(toggle);
    await waitFor(() =>
      expect(host.transport.calls.filter((c) => c.name === 'plugin:autostart|disable')).toHaveLength(2),
    );
    expect(toggle).toHaveAttribute('aria-checked', 'false');
  });

  it('shows off when the host cannot tell', async () => {
    host.transport.handle('plugin:autostart|is_enabled', () => {
      throw new Error('no autostart folder');
    });
    renderPage();
    await waitFor(() =>
      expect(host.transport.calls.map((c) => c.name)).toContain('plugin:autostart|is_enabled'),
    );
    expect(screen.getByRole('switch', { name: 'Iniciar com o Windows' })).toHaveAttribute(
      'aria-checked',
      'false',
    );
  });
});

describe('SettingsPage theme, account, connection and version', () => {
  it('marks the current theme card and stores the chosen one', () => {
    renderPage();
    open('Aparência');
    const light = screen.getByRole('button', { name: 'Claro' });
    const dark = screen.getByRole('button', { name: 'Escuro' });
    expect(light).toHaveAttribute('aria-pressed', 'true');
    expect(dark).toHaveAttribute('aria-pressed', 'false');
    fireEvent.click(dark);
    expect(useSessionStore.getState().theme).toBe('dark');
    expect(dark).toHaveAttribute('aria-pressed', 'true');
  });

  it('shows the account rows, "-" for what is missing, and the server\'s host name', () => {
    useSessionStore.setState({ sipExtension: '', apiBaseUrl: '' });
    const { unmount } = renderPage();
    open('Conta');
    const rows = () => screen.getByText('Nome').closest('section')?.textContent ?? '';
    expect(rows()).toContain('NomeAna Souza');
    expect(rows()).toContain('Ramal-');
    expect(rows()).toContain('Servidor-');
    unmount();

    useSessionStore.setState({ apiBaseUrl: BASE });
    renderPage();
    open('Conta');
    expect(rows()).toContain('Servidorpbx.quilmo.test');
  });

  it('"Sair da conta" clears the session before the server answers and lands on "/login"', async () => {
    let logoutCalls = 0;
    server.use(
      http.post(`${BASE}/api/v1/auth/logout`, async () => {
        logoutCalls += 1;
        await delay('infinite');
        return HttpResponse.json({});
      }),
    );
    renderPage();
    open('Conta');
    fireEvent.click(screen.getByRole('button', { name: 'Sair da conta' }));
    expect(useSessionStore.getState().accessToken).toBeNull();
    expect(await screen.findByText('login page')).toBeInTheDocument();
    await waitFor(() => expect(logoutCalls).toBe(1));
    expect(host.find('app_logout')[0]?.message).toContain('settings_button');
  });

  it('leaves for "/login" only once the sign-out of an agent, queue logout included, has finished', async () => {
    let queueLogouts = 0;
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    server.use(
      http.post(`${BASE}/api/v1/portal/agent/logout`, async () => {
        queueLogouts += 1;
        await held;
        return HttpResponse.json({ success: true });
      }),
      http.post(`${BASE}/api/v1/auth/logout`, () => HttpResponse.json({ success: true })),
    );
    useSessionStore.setState({ accessToken: 'agent-tok', features: ['softphone', 'agent', 'settings'] });
    renderPage();
    open('Conta');
    fireEvent.click(screen.getByRole('button', { name: 'Sair da conta' }));

    await waitFor(() => expect(queueLogouts).toBe(1));
    await act(async () => undefined);
    expect(useSessionStore.getState().accessToken).toBe('agent-tok');
    expect(screen.queryByText('login page')).toBeNull();

    release();
    expect(await screen.findByText('login page')).toBeInTheDocument();
    expect(useSessionStore.getState().accessToken).toBeNull();
    expect(queueLogouts).toBe(1);
  });

  it('shows the hub state and the update channel', () => {
    renderPage(true);
    open('Conexão');
    expect(screen.getByText('Status Coordenação').parentElement).toHaveTextContent('Conectado');
    expect(screen.getByText('Status SIP').parentElement).toHaveTextContent('Desconectado');

    open('Sobre');
    expect(screen.getByText('Canal de atualização').parentElement).toHaveTextContent('Estável');
    act(() => useSessionStore.setState({ updateChannel: 'beta' }));
    expect(screen.getByText('Canal de atualização').parentElement).toHaveTextContent(
      'Beta — recebe as versões de teste antes',
    );
  });

  it("the update row tells the updater's state and asks for a manual check", () => {
    const check = vi.fn(async () => undefined);
    useUpdaterStore.setState({ status: 'error', error: 'timeout', check });
    renderPage();
    open('Sobre');
    expect(screen.getByTestId('update-status')).toHaveTextContent('Não foi possível verificar (timeout).');
    fireEvent.click(screen.getByRole('button', { name: 'Verificar atualizações' }));
    expect(check).toHaveBeenCalledWith(true);

    act(() => useUpdaterStore.setState({ status: 'error', error: null }));
    expect(screen.getByTestId('update-status')).toHaveTextContent('Não foi possível verificar (erro).');
    act(() => useUpdaterStore.setState({ status: 'available', version: '3.44.0' }));
    expect(screen.getByTestId('update-status')).toHaveTextContent('Versão 3.44.0 disponível.');
    act(() => useUpdaterStore.setState({ status: 'checking' }));
    const busy = screen.getByRole('button', { name: 'Verificando...' });
    expect(busy).toBeDisabled();
    expect(screen.getByTestId('update-status')).toHaveTextContent('');
  });
});

describe('RailOrderEditor', () => {
  const rows = () =>
    Array.from(document.querySelectorAll<HTMLElement>('[data-rail-key]')).map((r) => r.dataset.railKey);
  const rowOf = (key: string) => document.querySelector(`[data-rail-key="${key}"]`) as HTMLElement;

  function drag(from: string, to: string) {
    fireEvent.pointerDown(rowOf(from), { button: 0, pointerId: 1 });
    fireEvent.pointerMove(rowOf(to), { pointerId: 1 });
    fireEvent.pointerUp(document, { pointerId: 1 });
  }

  it('moves the dragged row to the target, stores the visible keys, and restores the default', () => {
    renderPage();
    open('Navegação');
    expect(rows()).toEqual(['softphone', 'voicemail', 'chat', 'chat_external', 'contacts']);
    expect(screen.queryByRole('button', { name: 'Restaurar padrão' })).toBeNull();

    drag('chat', 'softphone');
    expect(useSessionStore.getState().tabOrder).toEqual([
      'chat',
      'softphone',
      'voicemail',
      'chat_external',
      'contacts',
    ]);
    expect(rows()).toEqual(['chat', 'softphone', 'voicemail', 'chat_external', 'contacts']);

    fireEvent.click(screen.getByRole('button', { name: 'Restaurar padrão' }));
    expect(useSessionStore.getState().tabOrder).toEqual([]);
    expect(screen.queryByRole('button', { name: 'Restaurar padrão' })).toBeNull();
  });

  it('stores nothing when released over the dragged row itself or without a target', () => {
    renderPage();
    open('Navegação');
    const setTabOrder = vi.fn();
    useSessionStore.setState({ setTabOrder });
    drag('voicemail', 'voicemail');
    fireEvent.pointerDown(rowOf('contacts'), { button: 0, pointerId: 1 });
    expect(rowOf('contacts').className).toContain('opacity-40');
    fireEvent.pointerUp(document, { pointerId: 1 });
    expect(rowOf('contacts').className).not.toContain('opacity-40');
    expect(setTabOrder).not.toHaveBeenCalled();
  });

  it('leaves hidden entries out of the stored order', () => {
    useSessionStore.setState({ tabOrder: ['agent', 'contacts', 'chat'] });
    renderPage();
    open('Navegação');
    expect(rows()).toEqual(['contacts', 'chat', 'softphone', 'voicemail', 'chat_external']);
    drag('voicemail', 'contacts');
    expect(useSessionStore.getState().tabOrder).toEqual([
      'voicemail',
      'contacts',
      'chat',
      'softphone',
      'chat_external',
    ]);
  });
});
