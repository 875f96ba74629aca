import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AnchoredMenu } from './AnchoredMenu';
import { MenuItem } from './MenuItem';

function MenuHarness({ focusFirst = true, withItems = true }: { focusFirst?: boolean; withItems?: boolean }) {
  const [open, setOpen] = useState(false);
  const opener = useRef<HTMLButtonElement>(null);
  const field = useRef<HTMLInputElement>(null);
  return (
    <>
      <button ref={opener} type="button" onClick={() => setOpen((o) => !o)}>
        Abrir
      </button>
      <input ref={field} aria-label="fora" />
      {open && (
        <AnchoredMenu
          anchor={{ left: 10, top: 10, width: 60, height: 30 }}
          anchorEl={opener.current}
          onClose={() => setOpen(false)}
          focusFirst={focusFirst}
          label="Ações"
        >
          {withItems && (
            <>
              <MenuItem>Primeiro</MenuItem>
              <MenuItem disabled>Segundo</MenuItem>
              <MenuItem>Terceiro</MenuItem>
              <MenuItem
                onClick={() => {
                  field.current?.focus();
                  setOpen(false);
                }}
              >
                Quarto
              </MenuItem>
            </>
          )}
        </AnchoredMenu>
      )}
    </>
  );
}

const item = (name: string) => screen.getByRole('menuitem', { name });

describe('AnchoredMenu', () => {
  afterEach(cleanup);

  it('moves through the enabled items with the arrow keys, Home and End, wrapping round', async () => {
    const user = userEvent.setup();
    render(<MenuHarness />);
    await user.click(screen.getByRole('button', { name: 'Abrir' }));
    expect(screen.getByRole('menu', { name: 'Ações' })).toBeInTheDocument();
    expect(item('Primeiro')).toHaveFocus();
    await user.keyboard('{ArrowDown}');
    expect(item('Terceiro')).toHaveFocus();
    await user.keyboard('{ArrowDown}{ArrowDown}');
    expect(item('Primeiro')).toHaveFocus();
    await user.keyboard('{ArrowUp}');
    expect(item('Quarto')).toHaveFocus();
    await user.keyboard('{Home}');
    expect(item('Primeiro')).toHaveFocus();
    await user.keyboard('{End}');
    expect(item('Quarto')).toHaveFocus();
  });

  it('keeps the navigation keys from the page, except in a menu without items', () => {
    const onPageKey = vi.fn();
    document.addEventListener('keydown', onPageKey);
    try {
      const { unmount } = render(<MenuHarness />);
      fireEvent.click(screen.getByRole('button', { name: 'Abrir' }));
      fireEvent.keyDown(item('Primeiro'), { key: 'ArrowDown' });
      expect(onPageKey).not.toHaveBeenCalled();
      unmount();

      render(<MenuHarness withItems={false} />);
      fireEvent.click(screen.getByRole('button', { name: 'Abrir' }));
      expect(screen.getByRole('menu')).toHaveFocus();
      fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowDown' });
      expect(onPageKey).toHaveBeenCalledTimes(1);
    } finally {
      document.removeEventListener('keydown', onPageKey);
    }
  });

  it('closes on Escape without the page seeing it and gives the focus back to the opener', async () => {
    const onPageKey = vi.fn();
    document.addEventListener('keydown', onPageKey);
    try {
      const user = userEvent.setup();
      render(<MenuHarness />);
      await user.click(screen.getByRole('button', { name: 'Abrir' }));
      await user.keyboard('{Escape}');
      expect(screen.queryByRole('menu')).not.toBeInTheDocument();
      expect(screen.getByRole('button', { name: 'Abrir' })).toHaveFocus();
      expect(onPageKey).not.toHaveBeenCalled();
    } finally {
      document.removeEventListener('keydown', onPageKey);
    }
  });

  it('closes on a press outside, but leaves presses on the opener to the opener', async () => {
    const user = userEvent.setup();
    render(<MenuHarness />);
    const opener = screen.getByRole('button', { name: 'Abrir' });
    await user.click(opener);
    // The opener toggles the menu itself: the press must not close it first and reopen it.
    await user.click(opener);
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    await user.click(opener);
    await user.click(item('Terceiro'));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    await user.click(screen.getByRole('textbox', { name: 'fora' }));
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
  });

  it('leaves the focus where an item action put it', () => {
    render(<MenuHarness />);
    const opener = screen.getByRole('button', { name: 'Abrir' });
    opener.focus();
    fireEvent.click(opener);
    expect(item('Primeiro')).toHaveFocus();
    fireEvent.click(item('Quarto'));
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'fora' })).toHaveFocus();
  });

  it('closes on Tab, a wheel turn outside, a resize and losing the window focus', () => {
    render(<MenuHarness />);
    const open = () => fireEvent.click(screen.getByRole('button', { name: 'Abrir' }));
    const closers: Array<() => void> = [
      () => fireEvent.keyDown(item('Primeiro'), { key: 'Tab' }),
      () => fireEvent.wheel(screen.getByRole('textbox', { name: 'fora' })),
      () => fireEvent(window, new Event('resize')),
      () => fireEvent(window, new Event('blur')),
    ];
    for (const close of closers) {
      open();
      expect(screen.getByRole('menu')).toBeInTheDocument();
      fireEvent.wheel(item('Primeiro'));
      expect(screen.getByRole('menu')).toBeInTheDocument();
      close();
      expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    }
  });

  it('renders in the document body with the browser menu suppressed', () => {
    render(<MenuHarness />);
    fireEvent.click(screen.getByRole('button', { name: 'Abrir' }));
    const menu = screen.getByRole('menu');
    expect(menu.parentElement).toBe(document.body);
    expect(fireEvent.contextMenu(menu)).toBe(false);
    expect(menu.style.visibility).toBe('');
  });
});
