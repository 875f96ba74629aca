import { useRef, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { DialogFrame } from './DialogFrame';
import { onRadioKeyDown } from './radioGroupKeys';
import { useDialogFocus } from './useDialogFocus';

/** A drawer of the page's own making (not the kit's frame) that opens a kit dialog from inside. */
function DrawerWithDialog() {
  const [drawer, setDrawer] = useState(false);
  const [dialog, setDialog] = useState(false);
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, drawer);
  return (
    <>
      <button type="button" onClick={() => setDrawer(true)}>
        abrir gaveta
      </button>
      <button type="button">atrás</button>
      {drawer && (
        <div ref={panelRef} role="dialog" aria-label="Gaveta">
          <button type="button" data-dialog-close onClick={() => setDrawer(false)}>
            fechar gaveta
          </button>
          <input aria-label="nome" />
          <button type="button" onClick={() => setDialog(true)}>
            confirmar
          </button>
        </div>
      )}
      <DialogFrame open={dialog} onClose={() => setDialog(false)} title="Tem certeza?">
        <button type="button">sim</button>
      </DialogFrame>
    </>
  );
}

describe('dialog focus', () => {
  afterEach(cleanup);

  it('moves in, keeps Tab inside the topmost panel both ways, and gives the focus back to each opener', async () => {
    const user = userEvent.setup();
    render(<DrawerWithDialog />);
    const opener = screen.getByRole('button', { name: 'abrir gaveta' });
    await user.click(opener);
    const name = screen.getByRole('textbox', { name: 'nome' });
    expect(name).toHaveFocus();
    await user.tab();
    expect(screen.getByRole('button', { name: 'confirmar' })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole('button', { name: 'fechar gaveta' })).toHaveFocus();
    await user.tab({ shift: true });
    expect(screen.getByRole('button', { name: 'confirmar' })).toHaveFocus();

    await user.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'sim' })).toHaveFocus();
    // The dialog on top holds Tab: the drawer under it is not reached.
    for (let i = 0; i < 3; i++) {
      await user.tab();
      expect(screen.getByRole('dialog', { name: 'Tem certeza?' })).toContainElement(
        document.activeElement as HTMLElement,
      );
    }
    await user.keyboard('{Escape}');
    expect(screen.getByRole('button', { name: 'confirmar' })).toHaveFocus();
    await user.tab();
    expect(screen.getByRole('button', { name: 'fechar gaveta' })).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(opener).toHaveFocus();
  });
});

function Steps() {
  const [step, setStep] = useState(1);
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);
  return (
    <div ref={panelRef} role="dialog" aria-label="Passos">
      <p>passo {step}</p>
      {step === 1 ? (
        <button type="button" onClick={() => setStep(2)}>
          seguir
        </button>
      ) : (
        <button type="button">motivo</button>
      )}
    </div>
  );
}

describe('dialog focus between steps', () => {
  afterEach(cleanup);

  it('keeps the focus in the panel when the control that had it gives way to the next step', async () => {
    const user = userEvent.setup();
    render(<Steps />);
    expect(screen.getByRole('button', { name: 'seguir' })).toHaveFocus();
    await user.keyboard('{Enter}');
    await waitFor(() => expect(screen.getByRole('button', { name: 'motivo' })).toHaveFocus());
  });
});

function Choices({ disabled = '' }: { disabled?: string }) {
  const [value, setValue] = useState('b');
  return (
    <div role="radiogroup" aria-label="Formato">
      {['a', 'b', 'c', 'd'].map((v) => (
        <button
          key={v}
          type="button"
          role="radio"
          aria-checked={v === value}
          disabled={v === disabled}
          tabIndex={v === value ? 0 : -1}
          onKeyDown={onRadioKeyDown}
          onClick={() => setValue(v)}
        >
          {v}
        </button>
      ))}
    </div>
  );
}

describe('radio group keys', () => {
  afterEach(cleanup);

  it.each([
    ['{ArrowRight}', 'c'],
    ['{ArrowDown}', 'c'],
    ['{ArrowLeft}', 'a'],
    ['{ArrowUp}', 'a'],
    ['{Home}', 'a'],
    ['{End}', 'd'],
    ['{ArrowRight}{ArrowRight}{ArrowRight}', 'a'],
    ['{ArrowLeft}{ArrowLeft}', 'd'],
  ])('%s from the chosen "b" chooses "%s" and holds the focus there', async (keys, chosen) => {
    const user = userEvent.setup();
    render(<Choices />);
    await user.tab();
    expect(screen.getByRole('radio', { name: 'b' })).toHaveFocus();
    await user.keyboard(keys);
    const radio = screen.getByRole('radio', { name: chosen });
    expect(radio).toHaveFocus();
    expect(radio).toHaveAttribute('aria-checked', 'true');
    expect(screen.getAllByRole('radio', { checked: true })).toHaveLength(1);
  });

  it('passes over a disabled choice, and the group is one stop for Tab', async () => {
    const user = userEvent.setup();
    render(
      <>
        <Choices disabled="c" />
        <button type="button">depois</button>
      </>,
    );
    await user.tab();
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('radio', { name: 'd' })).toHaveAttribute('aria-checked', 'true');
    await user.tab();
    expect(screen.getByRole('button', { name: 'depois' })).toHaveFocus();
  });
});
