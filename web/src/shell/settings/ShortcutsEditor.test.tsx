import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { DEFAULT_SHORTCUTS, useShortcutsStore } from '../../phone/call-ui/shortcuts';
import { ShortcutsEditor } from './ShortcutsEditor';

const row = (action: string) => document.querySelector(`[data-shortcut="${action}"]`) as HTMLElement;
const keyButton = (action: string) => within(row(action)).getByRole('button');

function capture(action: string) {
  const button = keyButton(action);
  button.focus();
  fireEvent.click(button);
  return button;
}

beforeEach(() => {
  localStorage.clear();
  useShortcutsStore.setState({ enabled: true, bindings: { ...DEFAULT_SHORTCUTS } });
});

describe('ShortcutsEditor', () => {
  it('with the shortcuts off shows only the switch and the note', () => {
    useShortcutsStore.setState({ enabled: false });
    render(<ShortcutsEditor />);
    expect(screen.getByRole('switch', { name: 'Habilitar atalhos de teclado' })).toHaveAttribute(
      'aria-checked',
      'false',
    );
    expect(screen.getByText(/Os atalhos não disparam enquanto você digita/)).toBeInTheDocument();
    expect(screen.queryByText('Desligar')).toBeNull();
    expect(screen.queryByRole('heading')).toBeNull();

    fireEvent.click(screen.getByRole('switch'));
    expect(useShortcutsStore.getState().enabled).toBe(true);
    expect(screen.getAllByRole('heading').map((h) => h.textContent)).toEqual(['Chamada', 'Geral']);
    expect(row('hangup')).toHaveTextContent('Desligar · ou cancelar a consulta');
    expect(row('hangup')).toHaveTextContent('Ctrl+D');
  });

  it('names the action that already holds the combination and keeps capturing', () => {
    render(<ShortcutsEditor />);
    const button = capture('hangup');
    expect(button).toHaveTextContent('Pressione as teclas…');
    expect(button).toHaveAttribute('title', 'Pressione a nova combinação (Esc cancela)');

    const event = new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true });
    let reachedPage = false;
    const onPage = () => (reachedPage = true);
    document.addEventListener('keydown', onPage);
    act(() => {
      button.dispatchEvent(event);
    });
    document.removeEventListener('keydown', onPage);

    expect(screen.getByRole('alert')).toHaveTextContent('Ctrl+K já é usado por "Buscar no Quilmo".');
    expect(event.defaultPrevented).toBe(true);
    expect(reachedPage).toBe(false);
    expect(useShortcutsStore.getState().bindings.hangup).toBe('Ctrl+D');
    expect(button).toHaveTextContent('Pressione as teclas…');

    // The next free combination is taken and ends the capture with the message.
    fireEvent.keyDown(button, { key: 'q', ctrlKey: true });
    expect(useShortcutsStore.getState().bindings.hangup).toBe('Ctrl+Q');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(button).toHaveTextContent('Ctrl+Q');
    expect(button).toHaveAttribute('title', 'Clique para alterar');
  });

  it('quotes the label of the holder for the default Ctrl+D', () => {
    render(<ShortcutsEditor />);
    fireEvent.keyDown(capture('globalSearch'), { key: 'd', metaKey: true });
    expect(screen.getByRole('alert')).toHaveTextContent('Ctrl+D já é usado por "Desligar".');
  });

  it('waits past a lone modifier, cancels on Escape, and takes Shift+Escape as a combination', () => {
    render(<ShortcutsEditor />);
    const button = capture('mute');
    fireEvent.keyDown(button, { key: 'Shift', shiftKey: true });
    expect(button).toHaveTextContent('Pressione as teclas…');
    expect(useShortcutsStore.getState().bindings.mute).toBe('M');

    fireEvent.keyDown(button, { key: 'Escape' });
    expect(button).toHaveTextContent('M');
    expect(useShortcutsStore.getState().bindings.mute).toBe('M');

    capture('mute');
    fireEvent.keyDown(button, { key: 'Escape', shiftKey: true });
    expect(useShortcutsStore.getState().bindings.mute).toBe('Shift+Escape');
  });

  it('stops capturing on blur and on a second press, and clears the message', () => {
    render(<ShortcutsEditor />);
    const button = capture('hold');
    fireEvent.keyDown(button, { key: 'm' });
    expect(screen.getByRole('alert')).toHaveTextContent('M já é usado por "Mudo / ativar microfone".');
    fireEvent.blur(button);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(button).toHaveTextContent('H');
    // Keys pressed after the capture has ended change nothing.
    fireEvent.keyDown(button, { key: 'x' });
    expect(useShortcutsStore.getState().bindings.hold).toBe('H');

    capture('hold');
    fireEvent.click(button);
    expect(button).toHaveTextContent('H');
  });

  it('offers "Restaurar padrão" only while a binding differs, and it resets them', () => {
    render(<ShortcutsEditor />);
    expect(screen.queryByRole('button', { name: 'Restaurar padrão' })).toBeNull();
    fireEvent.keyDown(capture('transfer'), { key: 'F2' });
    expect(useShortcutsStore.getState().bindings.transfer).toBe('F2');

    fireEvent.click(screen.getByRole('button', { name: 'Restaurar padrão' }));
    expect(useShortcutsStore.getState().bindings).toEqual(DEFAULT_SHORTCUTS);
    expect(screen.queryByRole('button', { name: 'Restaurar padrão' })).toBeNull();
    expect(JSON.parse(localStorage.getItem('qev-uc-shortcuts') ?? '{}').state.bindings.transfer).toBe('T');
  });
});
