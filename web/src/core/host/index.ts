/**
 * The one way the UI reaches the native host. Nothing outside this folder knows which transport is
 * underneath: the Qt web channel inside the desktop host, or the browser stand-in elsewhere.
 */
import { BrowserTransport } from './browserTransport';
import { createQtTransport, qtAvailable } from './qtTransport';
import type { EventHandler, HostTransport } from './transport';

export { HostCallError } from './transport';
export type { HostEvent, HostTransport } from './transport';

let transport: HostTransport | null = null;

function current(): HostTransport {
  if (!transport) transport = qtAvailable() ? createQtTransport() : new BrowserTransport();
  return transport;
}

/** Replaces the transport (tests). */
export function setHostTransport(next: HostTransport): void {
  transport = next;
}

export function isDesktopHost(): boolean {
  return current().kind === 'qt';
}

/** Calls one of the host's commands; rejects with the command's error text. */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return current().call(command, args) as Promise<T>;
}

/** Calls one operation of a host plug-in (checked by the host against the window's rights). */
export function pluginCall<T = unknown>(
  plugin: string,
  op: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  return current().call(`plugin:${plugin}|${op}`, args) as Promise<T>;
}

/** Listens to one event of the bus (from the host or any window); returns the unlisten function. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): () => void {
  return current().subscribe((e) => {
    if (e.event === event) handler(e as Parameters<EventHandler<T>>[0]);
  });
}

/** Emits an event to every window, this one included. */
export function emit(event: string, payload: unknown = null): Promise<void> {
  return pluginCall<void>('event', 'emit', { event, payload });
}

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
}

export interface HostWindow {
  readonly label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  close(): Promise<void>;
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  setFocus(): Promise<void>;
  startDragging(): Promise<void>;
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
    minimize: op('minimize'),
    maximize: op('maximize'),
    unmaximize: op('unmaximize'),
    toggleMaximize: op('toggle_maximize'),
    isMaximized: op<boolean>('is_maximized'),
    setFocus: op('set_focus'),
    startDragging: op('start_dragging'),
  };
}

export function getCurrentWindow(): HostWindow {
  return windowByLabel(current().windowLabel);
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
  window.__qlmHost = { invoke, pluginCall, listen, emit, kind: () => current().kind };
}

export async function createWindow(label: string, options: WindowOptions): Promise<HostWindow> {
  await pluginCall('webview', 'create_webview_window', { label, ...options });
  return windowByLabel(label);
}
