import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { DialogFrame } from './DialogFrame';
import { Modal } from './Modal';
import { Popover } from './Popover';

function DialogWithPopover({ onPageKey }: { onPageKey: () => void }) {
  const [dialog, setDialog] = useState(true);
  const [popover, setPopover] = useState(true);
  return (
    <>
      <input aria-label="página" onKeyDown={onPageKey} />
      <DialogFrame open={dialog} onClose={() => setDialog(false)} title="Transferir">
        <div className="relative">
          <button type="button">gatilho</button>
          <Popover open={popover} onClose={() => setPopover(false)}>
            <button type="button">dentro do popover</button>
          </Popover>
        </div>
        <p>corpo</p>
      </DialogFrame>
      {popover && <span>popover aberto</span>}
    </>
  );
}

describe('overlays', () => {
  afterEach(cleanup);

  it('closes every open popover and dialog on one Escape, which the page never sees', () => {
    const onPageKey = vi.fn();
    render(<DialogWithPopover onPageKey={onPageKey} />);
    const pageField = screen.getByRole('textbox', { name: 'página' });
    fireEvent.keyDown(pageField, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.queryByText('popover aberto')).not.toBeInTheDocument();
    expect(onPageKey).not.toHaveBeenCalled();
    fireEvent.keyDown(pageField, { key: 'a' });
    expect(onPageKey).toHaveBeenCalledTimes(1);
  });

  it('closes a popover on a press outside its parent, even inside a dialog, but not on one inside', () => {
    render(<DialogWithPopover onPageKey={() => {}} />);
    fireEvent.mouseDown(screen.getByRole('button', { name: 'dentro do popover' }));
    fireEvent.mouseDown(screen.getByRole('button', { name: 'gatilho' }));
    expect(screen.getByText('popover aberto')).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByText('corpo'));
    expect(screen.queryByText('popover aberto')).not.toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: 'Transferir' })).toBeInTheDocument();
  });

  it('closes a dialog on a press on the darkened layer only, not on a drag out of the panel', () => {
    const onClose = vi.fn();
    render(
      <DialogFrame open onClose={onClose} title="Editar">
        <p>texto</p>
      </DialogFrame>,
    );
    const panel = screen.getByRole('dialog', { name: 'Editar' });
    const layer = panel.parentElement!;
    fireEvent.mouseDown(screen.getByText('texto'));
    fireEvent.mouseUp(layer);
    fireEvent.click(layer);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(layer);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('focuses the marked element, else the first field past the close button, and gives the focus back', async () => {
    function Harness({ marked }: { marked: boolean }) {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            abrir
          </button>
          <DialogFrame
            open={open}
            onClose={() => setOpen(false)}
            title="Nota"
            footer={<button type="button">Salvar</button>}
          >
            <input type="checkbox" aria-label="marcar" />
            <input aria-label="assunto" />
            <textarea aria-label="nota" data-autofocus={marked ? '' : undefined} />
          </DialogFrame>
        </>
      );
    }
    const user = userEvent.setup();
    const { unmount } = render(<Harness marked={false} />);
    await user.click(screen.getByRole('button', { name: 'abrir' }));
    expect(screen.getByRole('textbox', { name: 'assunto' })).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.getByRole('button', { name: 'abrir' })).toHaveFocus();
    unmount();

    render(<Harness marked />);
    await user.click(screen.getByRole('button', { name: 'abrir' }));
    expect(screen.getByRole('textbox', { name: 'nota' })).toHaveFocus();
  });

  it('closes a bottom sheet on a click on the layer, not on one inside the sheet', () => {
    const onClose = vi.fn();
    render(
      <Modal open onClose={onClose} title="Opções">
        <p>conteúdo</p>
      </Modal>,
    );
    fireEvent.click(screen.getByText('conteúdo'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('conteúdo').closest('.fixed')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('renders nothing and listens to nothing while closed', () => {
    const onClose = vi.fn();
    const { container } = render(
      <>
        <Popover open={false} onClose={onClose} />
        <Modal open={false} onClose={onClose} />
        <DialogFrame open={false} onClose={onClose} />
      </>,
    );
    expect(container).toBeEmptyDOMElement();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.mouseDown(document.body);
    expect(onClose).not.toHaveBeenCalled();
  });
});
