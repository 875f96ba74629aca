/**
 * The one way the UI reaches the native host. Nothing outside this folder knows which transport is
 * underneath: the Qt web channel inside the desktop host, or the browser stand-in elsewhere.
 */
import { BrowserTransport } from './browserTransport';
import { currentTransport, emit, invoke, listen, pluginCall } from './calls';
import { writeFailureText, writeFile } from './fs';
import { HostCallError } from './transport';

export { emit, invoke, isDesktopHost, listen, pluginCall, setHostTransport } from './calls';
export { HostCallError } from './transport';
export type { HostEvent, HostTransport } from './transport';

export interface WindowOptions {
  url: string;
  width: number;
  height: number;
  x?: number;
  y?: number;
  alwaysOnTop?: boolean;
  decorations?: boolean;
  skipTaskbar?: boolean;
  focus?: boolean;
  visible?: boolean;
  resizable?: boolean;
  title?: string;
  /** The host destroys the window when its page has not loaded this many ms after creation. */
  loadTimeout?: number;
}

/** A monitor in physical pixels: its whole area, not its work area. */
export interface HostMonitor {
  name: string | null;
  position: { x: number; y: number };
  size: { width: number; height: number };
  scaleFactor: number;
}

/** The host's event, delivered to one window only, when that window gains or loses the focus. */
export const WINDOW_FOCUS_EVENT = 'window://focus-changed';

export interface HostWindow {
  readonly label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  /** A close request, as the title bar's button makes (the host may refuse it, e.g. hide instead). */
  close(): Promise<void>;
  /** Removes the window at once, without a close request. */
  destroy(): Promise<void>;
  unminimize(): Promise<void>;
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  setFocus(): Promise<void>;
  startDragging(): Promise<void>;
  /** The monitor the window is on, or null when it is on none. */
  currentMonitor(): Promise<HostMonitor | null>;
  /**
   * Subscribes to this window's focus changes; the promise answers the unsubscribe function. Only the
   * window itself hears them, so it is meant for `getCurrentWindow()`.
   */
  onFocusChanged(handler: (focused: boolean) => void): Promise<() => void>;
}

export function windowByLabel(label: string): HostWindow {
  const op =
    <T>(name: string) =>
    () =>
      pluginCall<T>('window', name, { label });
  return {
    label,
    show: op('show'),
    hide: op('hide'),
    close: op('close'),
    destroy: op('destroy'),
    unminimize: op('unminimize'),
    minimize: op('minimize'),
    maximize: op('maximize'),
    unmaximize: op('unmaximize'),
    toggleMaximize: op('toggle_maximize'),
    isMaximized: op<boolean>('is_maximized'),
    setFocus: op('set_focus'),
    startDragging: op('start_dragging'),
    currentMonitor: op<HostMonitor | null>('current_monitor'),
    onFocusChanged: (handler) =>
      Promise.resolve(
        listen<{ focused?: unknown }>(WINDOW_FOCUS_EVENT, (e) => {
          if (e.source === null) handler(e.payload?.focused === true);
        }),
      ),
  };
}

/** The monitor the window system calls primary, or null when it knows none. */
export function primaryMonitor(): Promise<HostMonitor | null> {
  return pluginCall<HostMonitor | null>('window', 'primary_monitor');
}

/** Every window of the application. */
export async function allWindows(): Promise<HostWindow[]> {
  const labels = await pluginCall<string[]>('window', 'get_all_windows');
  return (Array.isArray(labels) ? labels : []).map((label) => windowByLabel(String(label)));
}

export function getCurrentWindow(): HostWindow {
  return windowByLabel(currentTransport().windowLabel);
}

// Links the host's page script diverted from the view open in the system's default handler.
if (typeof window !== 'undefined') {
  window.addEventListener('qlm-open-url', (event) => {
    const url = (event as CustomEvent<string>).detail;
    if (typeof url === 'string') void pluginCall('opener', 'open_url', { url }).catch(() => undefined);
  });
}

// The host sets this flag only when started for its own end-to-end checks, which then drive the page's
// seam from outside the process.
declare global {
  interface Window {
    __QLM_E2E__?: boolean;
    __qlmHost?: unknown;
  }
}
if (typeof window !== 'undefined' && window.__QLM_E2E__) {
  window.__qlmHost = {
    invoke,
    pluginCall,
    writeFile,
    // What a report export's flash says of a failed write.
    writeFailureText,
    listen,
    emit,
    kind: () => currentTransport().kind,
    // Browser runs: a fixed answer for one command (a main window the user cannot see, say).
    answer: (name: string, value: unknown) => {
      const transport = currentTransport();
      if (transport instanceof BrowserTransport) transport.handle(name, () => value);
    },
    // Browser runs: one command failing with the given error text (a save dialog that cannot open, say).
    refuse: (name: string, text: string) => {
      const transport = currentTransport();
      if (transport instanceof BrowserTransport)
        transport.handle(name, () => {
          throw new HostCallError(text);
        });
    },
    // Browser runs: what the page asked of the host so far.
    calls: () => {
      const transport = currentTransport();
      return transport instanceof BrowserTransport ? transport.calls.slice() : [];
    },
  };
}

export async function createWindow(label: string, options: WindowOptions): Promise<HostWindow> {
  await pluginCall('webview', 'create_webview_window', { label, ...options });
  return windowByLabel(label);
}
