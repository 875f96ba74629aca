import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { appLog } from '../log/appLog';
import { DialogFrame } from './DialogFrame';
import { Modal } from './Modal';
import { RenderBoundary } from './RenderBoundary';

let broken = true;

/** Draws a server text; an object where a text belongs is what a malformed record gives. */
function Fragile() {
  const value: unknown = broken ? { name: 'x' } : 'Ana Souza';
  return <span>{value as string}</span>;
}

function quietly() {
  // React reports the caught error on the console as well; the log line is what this system writes.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  return vi.spyOn(appLog, 'error');
}

afterEach(() => {
  broken = true;
  vi.restoreAllMocks();
});

describe('a part that fails to draw', () => {
  it('shows the notice in its place, logs its name, keeps its siblings and draws again on request', async () => {
    const log = quietly();
    render(
      <div>
        <button type="button">Desligar</button>
        <RenderBoundary name="CallStatus">
          <Fragile />
        </RenderBoundary>
      </div>,
    );
    expect(screen.getByText('Não foi possível mostrar esta parte')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Desligar' })).toBeInTheDocument();
    expect(log).toHaveBeenCalledWith('ui_render_failed', {
      component: 'CallStatus',
      error: expect.stringContaining('Objects are not valid as a React child'),
    });

    broken = false;
    await userEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(screen.getByText('Ana Souza')).toBeInTheDocument();
    expect(screen.queryByText('Não foi possível mostrar esta parte')).not.toBeInTheDocument();
  });

  it.each([
    ['a dialog', 'DialogFrame: Transferir', DialogFrame],
    ['a sheet', 'Modal: Transferir', Modal],
  ])('inside %s keeps the frame, its title and its close button', async (_, name, Frame) => {
    const log = quietly();
    const onClose = vi.fn();
    render(
      <Frame open onClose={onClose} title="Transferir">
        <Fragile />
      </Frame>,
    );
    expect(screen.getByText('Transferir')).toBeInTheDocument();
    expect(screen.getByText('Não foi possível mostrar esta parte')).toBeInTheDocument();
    expect(log).toHaveBeenCalledWith('ui_render_failed', expect.objectContaining({ component: name }));
    await userEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(onClose).toHaveBeenCalled();
  });
});
