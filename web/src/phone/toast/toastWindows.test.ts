import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowserTransport } from '../../core/host/browserTransport';
import type { HostMonitor } from '../../core/host/index';

const fullHd: HostMonitor = {
  name: 'screen-1',
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
};

/**
 * A host with windows by label: creating a taken label fails as the real host does, and shows and
 * destroys are recorded in order.
 */
function scriptedHost(label = 'main') {
  const transport = new BrowserTransport(label);
  const windows = new Map<string, { url: string; options: Record<string, unknown> }>();
  const log: string[] = [];
  const state = {
    current: fullHd as HostMonitor | null,
    primary: fullHd as HostMonitor | null,
    seen: false as boolean | Error,
    focusSubscribeFails: false,
  };
  transport.handle('plugin:window|get_all_windows', () => ['main', ...windows.keys()]);
  transport.handle('plugin:webview|create_webview_window', (args) => {
    const l = String(args.label);
    if (windows.has(l)) throw new Error(`a window with the label ${l} already exists`);
    windows.set(l, { url: String(args.url), options: args });
    log.push(`create ${l}`);
    return null;
  });
  transport.handle('plugin:window|destroy', (args) => {
    windows.delete(String(args.label));
    log.push(`destroy ${String(args.label)}`);
    return null;
  });
  for (const op of ['show', 'unminimize', 'set_focus'])
    transport.handle(`plugin:window|${op}`, (args) => {
      log.push(`${op} ${String(args.label)}`);
      return null;
    });
  transport.handle('plugin:window|current_monitor', () => state.current);
  transport.handle('plugin:window|primary_monitor', () => state.primary);
  transport.handle('main_window_seen', () => {
    if (state.seen instanceof Error) throw state.seen;
    return state.seen;
  });
  return { transport, windows, log, state };
}

let active = false;

async function load(label = 'main') {
  vi.resetModules();
  const hostModule = await import('../../core/host/index');
  const host = scriptedHost(label);
  hostModule.setHostTransport(host.transport);
  const toast = await import('./toastWindows');
  const { useSessionStore } = await import('../../session/sessionStore');
  return { host, toast, useSessionStore };
}

beforeEach(() => {
  vi.useFakeTimers();
  active = false;
  vi.spyOn(document, 'hasFocus').mockImplementation(() => active);
  vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('toastPosition', () => {
  it.each([
    ['one monitor at scale 1', fullHd, { x: 1568, y: 940 }],
    [
      'the same pixels at scale 2: logical pixels',
      { ...fullHd, size: { width: 3840, height: 2160 }, scaleFactor: 2 },
      { x: 1568, y: 940 },
    ],
    [
      'a monitor to the right of another, at scale 1.25',
      { name: null, position: { x: 2400, y: 0 }, size: { width: 2400, height: 1350 }, scaleFactor: 1.25 },
      { x: 1920 + 1920 - 352, y: 1080 - 140 },
    ],
    [
      'a monitor above the first (negative top)',
      { name: null, position: { x: 0, y: -1080 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 },
      { x: 1568, y: -140 },
    ],
  ])('%s', async (_name, monitor, expected) => {
    const { toast } = await load();
    expect(toast.toastPosition(monitor)).toEqual(expected);
  });
});

describe('showToastWindow', () => {
  it('opens a hidden, borderless, always-on-top toast at the bottom right and shows it 200 ms after creation', async () => {
    const { host, toast, useSessionStore } = await load();
    useSessionStore.getState().setTheme('dark');
    await toast.showToastWindow({ title: 'Chat', body: 'Oi', queueLabel: '' });
    expect([...host.windows.keys()]).toEqual(['toast-1']);
    const { url, options } = host.windows.get('toast-1')!;
    expect(url).toBe('/toast?title=Chat&body=Oi&type=chat&theme=dark');
    expect(options).toEqual({
      label: 'toast-1',
      url,
      title: '',
      width: 340,
      height: 80,
      x: 1568,
      y: 940,
      resizable: false,
      decorations: false,
      alwaysOnTop: true,
      focus: true,
      skipTaskbar: true,
      visible: false,
      loadTimeout: 8000,
    });
    await vi.advanceTimersByTimeAsync(199);
    expect(host.log).toEqual(['create toast-1']);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.log).toEqual(['create toast-1', 'show toast-1']);
  });

  it.each([
    ['after the host answered the creation', false],
    ['before the host answered it', true],
  ])('shows a toast as soon as its page says it listens, %s, and only once', async (_name, early) => {
    const { host, toast } = await load();
    host.transport.handle('plugin:webview|create_webview_window', (args) => {
      host.windows.set(String(args.label), { url: String(args.url), options: args });
      host.log.push(`create ${String(args.label)}`);
      if (early) host.transport.emitFromHost('toast-ready', { label: String(args.label) });
      return null;
    });
    await toast.showToastWindow({ title: 'Chamada Recebida', body: 'Ana', type: 'call' });
    if (!early) host.transport.emitFromHost('toast-ready', { label: 'toast-call' });
    await vi.advanceTimersByTimeAsync(0);
    expect(host.log).toEqual(['create toast-call', 'show toast-call']);
    host.transport.emitFromHost('toast-ready', { label: 'toast-call' });
    await vi.advanceTimersByTimeAsync(300);
    expect(host.log).toEqual(['create toast-call', 'show toast-call']);
  });

  it('numbers other toasts from 1 and keeps every one of them open', async () => {
    const { host, toast } = await load();
    await toast.showToastWindow({ title: 'a', body: '', type: 'voicemail' });
    await toast.showToastWindow({ title: 'b', body: '' });
    await toast.showToastWindow({ title: 'c', body: '', type: 'wfm' });
    expect([...host.windows.keys()]).toEqual(['toast-1', 'toast-2', 'toast-3']);
  });

  it('shows no toast but a call while this window is active', async () => {
    const { host, toast } = await load();
    active = true;
    await toast.showToastWindow({ title: 'a', body: '' });
    await toast.showToastWindow({ title: 'b', body: '', type: 'survey' });
    expect(host.windows.size).toBe(0);
    expect(host.transport.calls.map((c) => c.name)).not.toContain('main_window_seen');
  });

  it.each([
    ['the host reports the main window seen', true, false],
    ['the host reports it not seen', false, true],
    ['the host cannot tell', new Error('no display'), true],
  ])('a call toast while the window is not active and %s', async (_name, seen, opened) => {
    const { host, toast } = await load();
    host.state.seen = seen;
    await toast.showToastWindow({ title: 'Chamada Recebida', body: '100', type: 'call' });
    expect(host.windows.has('toast-call')).toBe(opened);
  });

  it('does not ask the host about a call while this window is active', async () => {
    const { host, toast } = await load();
    active = true;
    await toast.showToastWindow({ title: 'Chamada Recebida', body: '100', type: 'call' });
    expect(host.windows.size).toBe(0);
    expect(host.transport.calls.map((c) => c.name)).not.toContain('main_window_seen');
  });

  it('replaces an older call toast, so only the newer call is open, and always makes it persistent', async () => {
    const { host, toast, useSessionStore } = await load();
    useSessionStore.getState().setTheme('light');
    await toast.showToastWindow({ title: 'Chamada Recebida', body: 'Ana — 100', type: 'call' });
    await toast.showToastWindow({
      title: 'Chamada Recebida',
      body: 'Bia — 200',
      type: 'call',
      queueLabel: 'Suporte N1',
    });
    expect([...host.windows.keys()]).toEqual(['toast-call']);
    expect(host.windows.get('toast-call')!.url).toBe(
      '/toast?title=Chamada+Recebida&body=Bia+%E2%80%94+200&type=call&theme=light&persistent=1&queue=Suporte+N1',
    );
    expect(host.log).toEqual(['create toast-call', 'destroy toast-call', 'create toast-call']);
  });

  it('destroys a toast whose reason went away within 200 ms without ever showing it', async () => {
    const { host, toast } = await load();
    let ringing = true;
    await toast.showToastWindow({ title: 'c', body: '', type: 'call', stillWanted: () => ringing });
    await vi.advanceTimersByTimeAsync(100);
    ringing = false;
    await vi.advanceTimersByTimeAsync(100);
    expect(host.log).toEqual(['create toast-call', 'destroy toast-call']);
  });

  it('creates nothing when the reason is gone before creation, or there is no monitor at all', async () => {
    const { host, toast } = await load();
    await toast.showToastWindow({ title: 'a', body: '', stillWanted: () => false });
    host.state.current = null;
    host.state.primary = null;
    await toast.showToastWindow({ title: 'b', body: '' });
    expect(host.windows.size).toBe(0);
  });

  it('places the toast on the primary monitor when the window is on none', async () => {
    const { host, toast } = await load();
    host.state.current = null;
    host.state.primary = {
      name: null,
      position: { x: 0, y: 0 },
      size: { width: 2560, height: 1440 },
      scaleFactor: 2,
    };
    await toast.showToastWindow({ title: 'a', body: '' });
    expect(host.windows.get('toast-1')!.options).toMatchObject({ x: 1280 - 352, y: 720 - 140 });
  });

  it('tells the console, never the caller, when opening fails; a refused creation is silent', async () => {
    const { host, toast } = await load();
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.transport.handle('plugin:window|current_monitor', () => {
      throw new Error('monitor probe failed');
    });
    await expect(toast.showToastWindow({ title: 'a', body: '' })).resolves.toBeUndefined();
    expect(consoleError).toHaveBeenCalledWith(
      '[Toast] Error:',
      expect.objectContaining({ message: 'monitor probe failed' }),
    );

    consoleError.mockClear();
    host.transport.handle('plugin:window|current_monitor', () => fullHd);
    host.transport.handle('plugin:webview|create_webview_window', () => {
      throw new Error('no more windows');
    });
    await expect(toast.showToastWindow({ title: 'b', body: '' })).resolves.toBeUndefined();
    await vi.advanceTimersByTimeAsync(300);
    expect(consoleError).not.toHaveBeenCalled();
    expect(host.log).toEqual([]);
  });
});

describe('the bound on toasts', () => {
  /** What the raising window emitted on the bus, as [event, payload]. */
  const emitted = (host: ReturnType<typeof scriptedHost>) =>
    host.transport.calls
      .filter((c) => c.name === 'plugin:event|emit')
      .map((c) => [c.args.event, c.args.payload]);

  it('keeps at most three message toasts open under a burst, closing the oldest, and never the call toast', async () => {
    const { host, toast } = await load();
    await toast.showToastWindow({ title: 'Chamada Recebida', body: '100', type: 'call' });
    let most = 0;
    host.transport.handle('plugin:webview|create_webview_window', (args) => {
      host.windows.set(String(args.label), { url: String(args.url), options: args });
      most = Math.max(most, [...host.windows.keys()].filter((l) => l !== 'toast-call').length);
      return null;
    });
    // Raised together, as the hub delivers a burst: none waits for another.
    await Promise.all(
      Array.from({ length: 10 }, (_, i) =>
        toast.showToastWindow({ title: `c${i}`, body: 'Oi', key: `chat:${i}` }),
      ),
    );
    expect(most).toBe(3);
    expect([...host.windows.keys()].sort()).toEqual(['toast-10', 'toast-8', 'toast-9', 'toast-call']);
    await toast.showToastWindow({ title: 'Chamada Recebida', body: '200', type: 'call' });
    expect(host.windows.get('toast-call')!.url).toContain('body=200');
    expect(host.windows.size).toBe(4);
  });

  it('replaces the content of the open toast with the same key and makes it the newest', async () => {
    const { host, toast, useSessionStore } = await load();
    useSessionStore.getState().setTheme('dark');
    await toast.showToastWindow({ title: 'Ana — Mensagem', body: 'um', key: 'chat:7' });
    await toast.showToastWindow({ title: 'Bia — Mensagem', body: 'x', key: 'chat:8' });
    await toast.showToastWindow({ title: 'Ana — Mensagem', body: 'dois', key: 'chat:7' });
    expect([...host.windows.keys()]).toEqual(['toast-1', 'toast-2']);
    expect(emitted(host)).toEqual([
      [
        'toast-update',
        { label: 'toast-1', url: '/toast?title=Ana+%E2%80%94+Mensagem&body=dois&type=chat&theme=dark' },
      ],
    ]);
    // toast-1 now counts as the newest: the next two toasts close toast-2 first.
    await toast.showToastWindow({ title: 'c', body: '', key: 'chat:9' });
    await toast.showToastWindow({ title: 'd', body: '', key: 'chat:10' });
    expect([...host.windows.keys()]).toEqual(['toast-1', 'toast-3', 'toast-4']);
  });

  it('sends the newest content again to a replaced toast that starts listening late, and only to it', async () => {
    const { host, toast, useSessionStore } = await load();
    useSessionStore.getState().setTheme('dark');
    await toast.showToastWindow({ title: 'a', body: 'um', key: 'chat:1' });
    await toast.showToastWindow({ title: 'b', body: 'x', key: 'chat:2' });
    await toast.showToastWindow({ title: 'a', body: 'dois', key: 'chat:1' });
    await toast.showToastWindow({ title: 'a', body: 'três', key: 'chat:1' });
    const before = emitted(host).length;
    host.transport.emitFromHost('toast-ready', { label: 'toast-2' });
    host.transport.emitFromHost('toast-ready', { label: 'toast-1' });
    await vi.advanceTimersByTimeAsync(0);
    expect(emitted(host).slice(before)).toEqual([
      ['toast-update', { label: 'toast-1', url: '/toast?title=a&body=tr%C3%AAs&type=chat&theme=dark' }],
    ]);
  });

  it('opens a new window for a key whose toast closed itself, and counts only toasts still open', async () => {
    const { host, toast } = await load();
    for (const key of ['chat:1', 'chat:2', 'chat:3'])
      await toast.showToastWindow({ title: key, body: '', key });
    // toast-1 timed out, or the host closed it because its page never loaded.
    host.windows.delete('toast-1');
    await toast.showToastWindow({ title: 'again', body: '', key: 'chat:1' });
    expect([...host.windows.keys()]).toEqual(['toast-2', 'toast-3', 'toast-4']);
    expect(host.log.filter((l) => l.startsWith('destroy'))).toEqual([]);
  });

  it('opens message toasts above a ringing call toast, and at the bottom spot again once it is gone', async () => {
    const { host, toast } = await load();
    const y = (label: string) => host.windows.get(label)!.options.y;
    await toast.showToastWindow({ title: 'antes', body: '', key: 'chat:1' });
    await toast.showToastWindow({ title: 'Chamada Recebida', body: '100', type: 'call' });
    await toast.showToastWindow({ title: 'durante', body: '', key: 'chat:2' });
    // The call toast lies over the older message, and the newer one leaves its buttons free.
    expect([y('toast-1'), y('toast-call'), y('toast-2')]).toEqual([940, 940, 848]);
    await toast.closeToastWindow('toast-call');
    await toast.showToastWindow({ title: 'depois', body: '', key: 'chat:3' });
    expect(y('toast-3')).toBe(940);
  });

  it('toasts without a key never replace one another', async () => {
    const { host, toast } = await load();
    await toast.showToastWindow({ title: 'Correio de Voz', body: '1', type: 'voicemail' });
    await toast.showToastWindow({ title: 'Correio de Voz', body: '2', type: 'voicemail' });
    expect([...host.windows.keys()]).toEqual(['toast-1', 'toast-2']);
  });
});

describe('call toast auto close', () => {
  it('closes the call toast when this window gains the focus, with one listener however many calls ring', async () => {
    const { host, toast } = await load();
    await toast.showToastWindow({ title: 'c1', body: '', type: 'call' });
    await toast.showToastWindow({ title: 'c2', body: '', type: 'call' });
    await toast.showToastWindow({ title: 'chat', body: '' });
    host.transport.emitFromHost('window://focus-changed', { focused: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(host.windows.has('toast-call')).toBe(true);
    host.transport.emitFromHost('window://focus-changed', { focused: true });
    await vi.advanceTimersByTimeAsync(0);
    expect([...host.windows.keys()]).toEqual(['toast-1']);
    expect(host.log.filter((l) => l === 'destroy toast-call')).toHaveLength(2);
  });

  it('ignores focus events another window sent over the bus', async () => {
    const { host, toast } = await load();
    await toast.showToastWindow({ title: 'c1', body: '', type: 'call' });
    const hostModule = await import('../../core/host/index');
    await hostModule.emit('window://focus-changed', { focused: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(host.windows.has('toast-call')).toBe(true);
  });
});

describe('focusMainWindow and closeToastWindow', () => {
  it('falls back to un-minimising, showing and focusing this window, in that order, when the host command fails', async () => {
    const { host, toast } = await load();
    host.transport.handle('show_main_window', () => {
      throw new Error('not here');
    });
    host.transport.handle('plugin:window|show', () => {
      throw new Error('show refused');
    });
    toast.focusMainWindow();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.log).toEqual(['unminimize main', 'set_focus main']);
    expect(host.transport.calls.map((c) => c.name)).toEqual([
      'show_main_window',
      'plugin:window|unminimize',
      'plugin:window|show',
      'plugin:window|set_focus',
    ]);
  });

  it('uses the host command alone when it works', async () => {
    const { host, toast } = await load();
    toast.focusMainWindow();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.transport.calls.map((c) => c.name)).toEqual(['show_main_window']);
  });

  it('closes only the window with that label, and shrugs off a host that cannot list windows', async () => {
    const { host, toast } = await load();
    await toast.showToastWindow({ title: 'a', body: '' });
    await toast.showToastWindow({ title: 'b', body: '' });
    await toast.closeToastWindow('toast-1');
    await toast.closeToastWindow('toast-9');
    expect([...host.windows.keys()]).toEqual(['toast-2']);
    host.transport.handle('plugin:window|get_all_windows', () => {
      throw new Error('gone');
    });
    await expect(toast.closeToastWindow('toast-2')).resolves.toBeUndefined();
  });
});
