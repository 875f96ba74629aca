import { act, render } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { installHostStub as InstallHostStub } from './test/hostStub';

vi.mock('./shell/routes/AppRoutes', () => ({ AppRoutes: () => null }));
vi.mock('./shell/tray/TrayLogsActionHandler', () => ({ TrayLogsActionHandler: () => null }));
vi.mock('./agent/session/agentApi', () => ({ agentApi: { logout: vi.fn() } }));

/**
 * Each test gets a fresh module graph: the root takes the host's queued links once per document, and the
 * stores are created when their modules load.
 */
async function load(label = 'main') {
  vi.resetModules();
  const hostModule = await import('./core/host/index');
  const { installHostStub } = (await import('./test/hostStub')) as {
    installHostStub: typeof InstallHostStub;
  };
  const host = installHostStub(label, hostModule.setHostTransport);
  const { App } = await import('./App');
  const { useSessionStore } = await import('./session/sessionStore');
  const { agentApi } = await import('./agent/session/agentApi');
  const exits = () => host.transport.calls.filter((c) => c.name === 'plugin:process|exit');
  const mount = () =>
    render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
  const logout = vi.mocked(agentApi.logout);
  logout.mockReset();
  return { host, App, useSessionStore, logout, exits, mount };
}

beforeEach(() => localStorage.clear());

afterEach(() => {
  vi.useRealTimers();
  document.documentElement.removeAttribute('data-theme');
});

describe('application root: deep links', () => {
  it('listens before it takes the queue, so a link arriving meanwhile is not lost, and handles each link once', async () => {
    const { host, useSessionStore, mount } = await load();
    host.transport.handle('take_pending_deep_links', (_args, transport) => {
      // The host delivers a link directly while the take is on its way.
      transport.emitFromHost('deep-link', ['quilmo://dial?number=222']);
      return ['quilmo://dial?number=111'];
    });
    mount();
    await act(async () => undefined);

    expect(host.transport.calls.filter((c) => c.name === 'take_pending_deep_links')).toHaveLength(1);
    expect(host.find('deep_link')).toHaveLength(2);
    expect(useSessionStore.getState().pendingDial?.number).toBe('111');

    act(() => host.transport.emitFromHost('deep-link', ['quilmo://dial?number=333', 'https://x.example']));
    expect(host.find('deep_link')).toHaveLength(3);
    expect(host.find('deep_link_ignored')).toHaveLength(1);
    expect(useSessionStore.getState().pendingDial?.number).toBe('333');
  });

  it('ignores a failed take and keeps listening', async () => {
    const { host, useSessionStore, mount } = await load();
    host.transport.handle('take_pending_deep_links', () => Promise.reject(new Error('not ready')));
    mount();
    await act(async () => undefined);
    act(() => host.transport.emitFromHost('deep-link', ['quilmo:dial?number=555']));
    expect(useSessionStore.getState().pendingDial?.number).toBe('555');
  });

  it('stops listening when the root goes', async () => {
    const { host, useSessionStore, mount } = await load();
    mount().unmount();
    act(() => host.transport.emitFromHost('deep-link', ['quilmo://dial?number=777']));
    expect(useSessionStore.getState().pendingDial).toBeNull();
  });
});

describe('application root: quit from the tray', () => {
  it('waits at most 3 s for the queue logout of an agent whose server never answers, then exits with 0 once', async () => {
    const { host, useSessionStore, logout, exits, mount } = await load();
    vi.useFakeTimers();
    useSessionStore.setState({ accessToken: 'tok', features: ['agent'] });
    logout.mockReturnValue(new Promise(() => undefined));
    mount();

    act(() => host.transport.emitFromHost('request-quit', null));
    expect(host.find('app_quit_requested').map((l) => l.message)).toEqual([
      'app_quit_requested {"source":"tray"}',
    ]);
    expect(logout).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(2_999));
    expect(exits()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(exits()).toEqual([{ name: 'plugin:process|exit', args: { code: 0 } }]);
  });

  it.each<[string, { accessToken: string | null; features: string[] }, 'resolve' | 'reject' | null]>([
    ['signed out', { accessToken: null, features: ['agent'] }, null],
    ['signed in without the agent feature', { accessToken: 'tok', features: ['softphone'] }, null],
    ['an agent whose logout is refused', { accessToken: 'tok', features: ['agent'] }, 'reject'],
    ['an agent whose logout succeeds', { accessToken: 'tok', features: ['agent'] }, 'resolve'],
  ])('exits with 0 at once for %s', async (_name, session, outcome) => {
    const { host, useSessionStore, logout, exits, mount } = await load();
    useSessionStore.setState(session);
    if (outcome === 'reject') logout.mockRejectedValue(new Error('403'));
    if (outcome === 'resolve') logout.mockResolvedValue({ success: true });
    mount();
    await act(async () => host.transport.emitFromHost('request-quit', null));
    expect(logout).toHaveBeenCalledTimes(outcome ? 1 : 0);
    expect(exits()).toEqual([{ name: 'plugin:process|exit', args: { code: 0 } }]);
  });

  it('leaves the quit and the links to the main window in a toast window', async () => {
    const { host, exits, mount } = await load('toast-3');
    mount();
    await act(async () => host.transport.emitFromHost('request-quit', null));
    act(() => host.transport.emitFromHost('deep-link', ['quilmo://open']));
    expect(exits()).toEqual([]);
    expect(host.find('deep_link')).toEqual([]);
    expect(host.transport.calls.some((c) => c.name === 'take_pending_deep_links')).toBe(false);
  });
});

describe('application root: theme', () => {
  it('puts the session theme on the document element and follows its changes', async () => {
    const { useSessionStore, mount } = await load();
    useSessionStore.setState({ theme: 'dark' });
    mount();
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    act(() => useSessionStore.getState().setTheme('light'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });
});
