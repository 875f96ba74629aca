import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { portalApi } from '../../auth/portalApi';
import { useSessionStore } from '../../session/sessionStore';
import { useShortcutsStore } from '../../phone/call-ui/shortcuts';
import type { SipControls } from '../../phone/engine/sipControls';
import { installHostStub } from '../../test/hostStub';
import { GlobalSearch } from './GlobalSearch';

installHostStub();

function Where() {
  const { pathname, search } = useLocation();
  return <div data-testid="where">{pathname + search}</div>;
}

function phone(registered: boolean) {
  return { isConnected: registered, call: vi.fn(() => Promise.resolve()) } as unknown as SipControls & {
    call: ReturnType<typeof vi.fn>;
  };
}

function renderSearch(sip: SipControls, props: { compact?: boolean; onClose?: () => void } = {}) {
  render(
    <MemoryRouter initialEntries={['/']}>
      <Routes>
        <Route
          path="*"
          element={
            <>
              <GlobalSearch sip={sip} {...props} />
              <Where />
            </>
          }
        />
      </Routes>
    </MemoryRouter>,
  );
  return screen.getByRole('combobox');
}

const contacts = Array.from({ length: 9 }, (_, i) => ({
  id: 100 + i,
  display_name: `Equipe Suporte ${i}`,
  extension_number: `20${i}`,
  department_name: i === 0 ? 'Suporte' : '',
}));

beforeEach(() => {
  useSessionStore.setState({
    features: ['softphone', 'chat'],
    contacts: [{ id: 1, display_name: 'Paulo Mendes', extension_number: '1012' }, ...contacts],
    presenceMap: { '1012': 'inuse' },
  });
  useShortcutsStore.setState({ enabled: false });
});

describe('GlobalSearch', () => {
  it('offers "Ligar para 12" with the matching extensions, and Enter dials and clears', () => {
    const sip = phone(true);
    const input = renderSearch(sip);
    fireEvent.change(input, { target: { value: ' 12 ' } });
    expect(screen.getByText('Ligar para 12')).toBeInTheDocument();
    expect(screen.getByText('Enter para discar')).toBeInTheDocument();
    expect(screen.getByText('Paulo Mendes')).toBeInTheDocument();
    expect(screen.getByText('Ocupado')).toBeInTheDocument();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(sip.call).toHaveBeenCalledWith('12');
    expect(input).toHaveValue('');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('dials a written-out number without its blanks and dash', () => {
    const sip = phone(true);
    const input = renderSearch(sip);
    fireEvent.change(input, { target: { value: '+55 11 98765-4321' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(sip.call).toHaveBeenCalledWith('+5511987654321');
  });

  it('shows at most eight contacts; Enter calls the first', () => {
    const sip = phone(true);
    const input = renderSearch(sip);
    fireEvent.change(input, { target: { value: 'suporte' } });
    expect(document.querySelectorAll('[data-contact-id]')).toHaveLength(8);
    expect(screen.queryByText(/Ligar para/)).toBeNull();
    expect(screen.getByText(/Ramal 200 · Suporte ·/)).toBeInTheDocument();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(sip.call).toHaveBeenCalledWith('200');
  });

  it('without a registered phone: the dial row is disabled, Enter does nothing, a row opens a direct chat', async () => {
    const create = vi
      .spyOn(portalApi, 'chatCreateConversation')
      .mockResolvedValue({ success: true, data: { id: 'c-9' } });
    const sip = phone(false);
    const input = renderSearch(sip);
    fireEvent.change(input, { target: { value: '12' } });
    expect(screen.getByText('Telefonia desconectada')).toBeInTheDocument();
    expect(screen.getByText('Ligar para 12').closest('button')).toBeDisabled();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(sip.call).not.toHaveBeenCalled();

    fireEvent.click(screen.getByText('Paulo Mendes'));
    expect(create).toHaveBeenCalledWith({ type: 'direct', participants: [1] });
    await waitFor(() => expect(screen.getByTestId('where')).toHaveTextContent('/chat?open=c-9'));
    expect(input).toHaveValue('');
  });

  it('still goes to the chat page when the conversation cannot be created', async () => {
    vi.spyOn(portalApi, 'chatCreateConversation').mockRejectedValue(new Error('500'));
    const input = renderSearch(phone(true));
    fireEvent.change(input, { target: { value: 'paulo' } });
    fireEvent.click(screen.getByRole('button', { name: 'Abrir chat' }));
    await waitFor(() => expect(screen.getByTestId('where')).toHaveTextContent(/^\/chat$/));
  });

  it('says so when nothing matches a name', () => {
    const input = renderSearch(phone(true));
    fireEvent.change(input, { target: { value: 'zz' } });
    expect(screen.getByText('Nenhum contato encontrado')).toBeInTheDocument();
  });

  it('first Escape closes the list and keeps the text, the second empties the field', () => {
    const input = renderSearch(phone(true));
    fireEvent.change(input, { target: { value: 'paulo' } });
    expect(screen.getByRole('listbox')).toBeInTheDocument();
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(input).toHaveValue('paulo');
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(input).toHaveValue('');
  });

  it('Ctrl+K focuses and selects the field only while shortcuts are on, and shows the key hint then', () => {
    const input = renderSearch(phone(true)) as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'abc' } });
    input.blur();
    const press = () => fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    press();
    expect(document.activeElement).not.toBe(input);
    expect(screen.queryByText('Ctrl+K')).toBeNull();

    act(() => useShortcutsStore.setState({ enabled: true }));
    press();
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 3]);
    fireEvent.change(input, { target: { value: '' } });
    expect(screen.getByText('Ctrl+K')).toBeInTheDocument();
  });

  it('in the compact header takes the focus at once and closes through its own button', () => {
    const onClose = vi.fn();
    const input = renderSearch(phone(true), { compact: true, onClose });
    expect(document.activeElement).toBe(input);
    fireEvent.click(screen.getByRole('button', { name: 'Fechar a busca' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
