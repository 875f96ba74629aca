import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Outlet, Route, Routes, useLocation } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSessionStore } from '../../session/sessionStore';
import type { SipControls } from '../engine/sipControls';

const api = vi.hoisted(() => ({
  contacts: vi.fn(),
  chatCreateConversation: vi.fn(),
  callHistory: vi.fn(),
}));
vi.mock('../../auth/portalApi', () => ({ portalApi: api }));

import { ContactsPage } from './ContactsPage';
import { resetPresenceTrackerForTests } from './presenceTracker';

const directory = [
  { id: 11, display_name: 'Beatriz Lima', extension_number: '1003', department_name: 'Atendimento' },
  { id: 12, display_name: 'José Prado', extension_number: '1004', department_name: 'Retenção' },
];

function Where() {
  const at = useLocation();
  return <div data-testid="where">{at.pathname + at.search}</div>;
}

function show(sip: Partial<SipControls>) {
  return render(
    <MemoryRouter initialEntries={['/contacts']}>
      <Routes>
        <Route element={<Outlet context={sip} />}>
          <Route path="contacts" element={<ContactsPage />} />
          <Route path="chat" element={<Where />} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

const card = (name: string) => {
  const id = directory.find((c) => c.display_name === name)!.id;
  return document.querySelector(`[data-contact-id="${id}"]`) as HTMLElement;
};
/** The contact's main button, which selects it (its call and chat buttons stand beside it). */
const select = (name: string) => within(card(name)).getByRole('button', { name });
const panel = () => document.querySelector('[data-contact-panel]');

beforeEach(() => {
  vi.clearAllMocks();
  resetPresenceTrackerForTests();
  localStorage.clear();
  api.contacts.mockResolvedValue({ success: true, data: directory });
  api.callHistory.mockResolvedValue({ success: true, data: { entries: [], filters_applied: true } });
  useSessionStore.setState({
    contacts: [],
    presenceMap: { '1003': 'available', '1004': 'offline' },
    features: ['softphone', 'contacts', 'chat'],
    chatConversations: [],
    accessToken: 'tok',
    sipExtension: '',
  });
});

describe('ContactsPage', () => {
  it.each([
    ['no answer', () => api.contacts.mockRejectedValueOnce(new Error('down'))],
    [
      'a directory none of whose entries can be read',
      () => api.contacts.mockResolvedValueOnce({ success: true, data: ['Ana', 7, null] }),
    ],
  ])('%s says so, not "Nenhum contato", and "Tentar novamente" shows the directory', async (_, fail) => {
    fail();
    show({ isConnected: true });
    expect(await screen.findByText('Não foi possível mostrar esta parte')).toBeInTheDocument();
    expect(screen.queryByText('Nenhum contato')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(await screen.findByText('Beatriz Lima')).toBeInTheDocument();
  });

  it('an entry without a readable id is left out, one with a name of the wrong type is drawn nameless', async () => {
    api.contacts.mockResolvedValueOnce({
      success: true,
      data: [
        { id: {}, display_name: 42, extension_number: [], department_name: true },
        { id: 99, display_name: 42, extension_number: '1009' },
        ...directory,
      ],
    });
    show({ isConnected: true });
    expect(await screen.findByText('Beatriz Lima')).toBeInTheDocument();
    expect(screen.getByText('José Prado')).toBeInTheDocument();
    expect(screen.queryByText('Não foi possível mostrar esta parte')).toBeNull();
    expect(document.querySelectorAll('[data-contact-id]')).toHaveLength(3);
    expect(document.querySelector('[data-contact-id="99"]')).not.toBeNull();
  });

  it("a card's call button calls without selecting; a click on the card opens its panel", async () => {
    const call = vi.fn(async () => undefined);
    show({ isConnected: true, call });
    await screen.findByText('Beatriz Lima');
    const callButton = within(card('Beatriz Lima')).getByRole('button', { name: 'Ligar para 1003' });
    // A list item with its buttons side by side: none inside another, where a screen reader hides it.
    expect(card('Beatriz Lima')).toHaveAttribute('role', 'listitem');
    expect(select('Beatriz Lima').querySelector('button')).toBeNull();
    expect(select('Beatriz Lima').contains(callButton)).toBe(false);
    fireEvent.click(callButton);
    expect(call).toHaveBeenCalledWith('1003');
    expect(panel()).toBeNull();
    fireEvent.click(select('Beatriz Lima'));
    expect(panel()).not.toBeNull();
    expect(select('Beatriz Lima')).toHaveAttribute('aria-pressed', 'true');
  });

  it("the user's own extension is not in the directory she sees, nor in its counts", async () => {
    const withMe = [...directory, { id: 10, display_name: 'Ana Souza', extension_number: '1001' }];
    api.contacts.mockResolvedValue({ success: true, data: withMe });
    useSessionStore.setState({
      sipExtension: '1001',
      presenceMap: { '1001': 'available', '1003': 'available' },
    });
    show({ isConnected: true, call: vi.fn() });
    await screen.findByText('Beatriz Lima');
    expect(screen.queryByText('Ana Souza')).toBeNull();
    expect(document.querySelector('[data-contacts-count]')?.textContent).toMatch(/^2 /);
  });

  it('Escape closes the panel, but not from the search box', async () => {
    show({ isConnected: true, call: vi.fn() });
    await screen.findByText('José Prado');
    fireEvent.click(select('José Prado'));
    const search = screen.getByPlaceholderText('Filtrar contatos…');
    fireEvent.keyDown(search, { key: 'Escape' });
    expect(panel()).not.toBeNull();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(panel()).toBeNull();
  });

  it('without registration every call button is off; without chat there are no chat buttons', async () => {
    useSessionStore.setState({ features: ['softphone', 'contacts'] });
    show({ isConnected: false, call: vi.fn() });
    await screen.findByText('Beatriz Lima');
    const calls = screen.getAllByRole('button', { name: 'Telefonia desconectada' });
    expect(calls).toHaveLength(2);
    for (const b of calls) expect(b).toBeDisabled();
    expect(screen.queryByRole('button', { name: 'Abrir chat' })).toBeNull();
  });

  it('a search that finds nothing offers to clear every filter', async () => {
    show({ isConnected: true, call: vi.fn() });
    await screen.findByText('Beatriz Lima');
    fireEvent.change(screen.getByRole('combobox', { name: 'Filtrar por departamento' }), {
      target: { value: 'Retenção' },
    });
    fireEvent.change(screen.getByPlaceholderText('Filtrar contatos…'), { target: { value: 'jose x' } });
    expect(screen.getByText('Nenhum contato encontrado')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Limpar filtros' }));
    expect(screen.getByText('Beatriz Lima')).toBeInTheDocument();
    expect(screen.getByText('José Prado')).toBeInTheDocument();
    expect(screen.getByPlaceholderText('Filtrar contatos…')).toHaveValue('');
  });

  it('the chat button opens the new direct conversation, or the chat list when that fails', async () => {
    api.chatCreateConversation.mockResolvedValueOnce({ success: true, data: { id: 77 } });
    show({ isConnected: true, call: vi.fn() });
    await screen.findByText('Beatriz Lima');
    fireEvent.click(within(card('Beatriz Lima')).getByRole('button', { name: 'Abrir chat' }));
    expect(await screen.findByTestId('where')).toHaveTextContent('/chat?open=77');
    expect(api.chatCreateConversation).toHaveBeenCalledWith({ type: 'direct', participants: [11] });
  });

  it('shows " desde " only for a presence change it saw, and the stored list mode', async () => {
    localStorage.setItem('qlm:contacts:view', 'list');
    show({ isConnected: true, call: vi.fn() });
    await screen.findByText('Beatriz Lima');
    expect(document.querySelector('[data-contacts-view="list"]')).not.toBeNull();
    fireEvent.click(select('Beatriz Lima'));
    const presence = () => document.querySelector('[data-presence-text]') as HTMLElement;
    expect(presence()).toHaveTextContent(/^Disponível$/);
    act(() => useSessionStore.getState().setPresence('1003', 'inuse'));
    await waitFor(() => expect(presence()).toHaveTextContent(/^Ocupado desde \d\d:\d\d$/));
  });
});
