import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowserTransport } from '../../core/host/browserTransport';
import { setHostTransport } from '../../core/host/index';
import { renderRouted } from '../../test/renderRouted';
import { toastUrl, type ToastRequest } from './toastQuery';
import { ToastWindowPage } from './ToastWindowPage';

/** The toast window's own host: what it asked for, in order, and what it emitted. */
function toastHost(label = 'toast-call') {
  const transport = new BrowserTransport(label);
  const steps: string[] = [];
  const ready: unknown[] = [];
  const record = (name: string) => (args: Record<string, unknown>) => {
    steps.push(args.label ? `${name} ${String(args.label)}` : name);
    return null;
  };
  transport.handle('show_main_window', record('show_main_window'));
  for (const op of ['destroy', 'show', 'unminimize', 'set_focus'])
    transport.handle(`plugin:window|${op}`, record(op));
  transport.handle('plugin:event|emit', (args) => {
    if (args.event === 'toast-ready') ready.push(args.payload);
    else steps.push(`emit ${String(args.event)}`);
    return null;
  });
  setHostTransport(transport);
  return { transport, steps, ready };
}

const open = (request: ToastRequest, theme = 'dark') =>
  renderRouted(<ToastWindowPage />, toastUrl(request, theme));
const settle = () => act(async () => vi.advanceTimersByTimeAsync(0));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  setHostTransport(new BrowserTransport('main'));
});

describe('ToastWindowPage', () => {
  it('answers: emits, brings the main window forward, then closes itself; the click goes no further', async () => {
    const host = toastHost();
    open({ title: 'Chamada Recebida', body: 'Ana — 100', type: 'call', queueLabel: 'Suporte' });
    expect(screen.getByText('Fila: Suporte')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Atender'));
    await settle();
    expect(host.steps).toEqual(['emit toast-answer', 'show_main_window', 'destroy toast-call']);
  });

  it('rejects: emits and closes itself without bringing the main window forward', async () => {
    const host = toastHost();
    open({ title: 'Chamada Recebida', body: '100', type: 'call' });
    fireEvent.click(screen.getByTitle('Recusar'));
    await settle();
    expect(host.steps).toEqual(['emit toast-reject', 'destroy toast-call']);
  });

  it.each([
    ['Atender', 'toast-answer'],
    ['Recusar', 'toast-reject'],
  ])('stays open when %s cannot reach the main window', async (button) => {
    const host = toastHost();
    host.transport.handle('plugin:event|emit', () => {
      throw new Error('bus down');
    });
    open({ title: 'c', body: '', type: 'call' });
    fireEvent.click(screen.getByTitle(button));
    await settle();
    expect(host.steps).toEqual([]);
  });

  it('a click elsewhere brings the main window forward and closes the toast, by the window label when the command fails', async () => {
    const host = toastHost('toast-4');
    host.transport.handle('show_main_window', () => {
      throw new Error('no such command');
    });
    open({ title: 'Nova mensagem', body: 'Oi' });
    fireEvent.click(screen.getByText('Nova mensagem'));
    await settle();
    expect(host.steps).toEqual(['unminimize main', 'show main', 'set_focus main', 'destroy toast-4']);
  });

  it('the close button closes the toast alone', async () => {
    const host = toastHost('toast-2');
    open({ title: 'Correio de Voz', body: 'Você tem 1 mensagem nova', type: 'voicemail' });
    expect(screen.queryByTitle('Atender')).toBeNull();
    fireEvent.click(screen.getByTestId('toast-close'));
    await settle();
    expect(host.steps).toEqual(['destroy toast-2']);
  });

  it('closes itself after 8 s unless persistent, and not after it is gone', async () => {
    const host = toastHost('toast-1');
    const view = open({ title: 'a', body: '' });
    await act(async () => vi.advanceTimersByTimeAsync(7999));
    expect(host.steps).toEqual([]);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(host.steps).toEqual(['destroy toast-1']);
    view.unmount();

    host.steps.length = 0;
    open({ title: 'c', body: '', type: 'call' }).unmount();
    open({ title: 'p', body: '', persistent: true });
    await act(async () => vi.advanceTimersByTimeAsync(60000));
    expect(host.steps).toEqual([]);
  });

  it('takes newer content for its own window from the bus and gives it a full 8 s again', async () => {
    const host = toastHost('toast-3');
    open({ title: 'Ana — Mensagem', body: 'um' });
    expect(host.ready).toEqual([{ label: 'toast-3' }]);
    await act(async () => vi.advanceTimersByTimeAsync(6000));
    const update = (label: string, body: string) =>
      act(() =>
        host.transport.emitFromHost('toast-update', {
          label,
          url: toastUrl({ title: 'Ana — Mensagem', body }, 'light'),
        }),
      );
    update('toast-9', 'não é comigo');
    update('toast-3', 'dois');
    expect(screen.getByText('dois')).toBeInTheDocument();
    expect(screen.getByTestId('toast-window')).toHaveAttribute('data-theme', 'light');
    await act(async () => vi.advanceTimersByTimeAsync(7999));
    expect(host.steps).toEqual([]);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(host.steps).toEqual(['destroy toast-3']);
  });

  it.each([
    ['a chat toast in the light theme', { type: 'chat' as const }, 'light', '#3b82f615', 'light'],
    ['a call toast in the dark theme', { type: 'call' as const }, 'dark', '#22c55e20', 'dark'],
    ['a voicemail toast with no theme', { type: 'voicemail' as const }, '', '#f59e0b20', 'dark'],
  ])('%s', (_name, request, theme, tile, drawn) => {
    toastHost();
    open({ title: 't', body: 'b', ...request }, theme);
    expect(screen.getByTestId('toast-window')).toHaveAttribute('data-theme', drawn);
    expect(screen.getByTestId('toast-icon')).toHaveStyle({ backgroundColor: tile });
  });

  it('shows "Notificação", the chat look and a close button for a URL without title and with an unknown type', () => {
    toastHost();
    renderRouted(<ToastWindowPage />, '/toast?type=constructor&theme=light');
    expect(screen.getByText('Notificação')).toBeInTheDocument();
    expect(screen.getByTestId('toast-icon')).toHaveStyle({ backgroundColor: '#3b82f615' });
    expect(screen.getByTestId('toast-close')).toBeInTheDocument();
    expect(screen.queryByText(/Fila:/)).toBeNull();
  });
});
