/**
 * The host's commands and event bus over the one transport of this page. The seam's other modules (files,
 * windows, credentials) call through here, so none of them needs the seam's index, which gathers them all.
 */
import { BrowserTransport } from './browserTransport';
import { createQtTransport, qtAvailable } from './qtTransport';
import type { EventHandler, HostTransport } from './transport';

let transport: HostTransport | null = null;

export function currentTransport(): HostTransport {
  if (!transport) {
    if (qtAvailable()) transport = createQtTransport();
    else {
      // A page the host serves always has its channel: one without it cannot answer a call or close its
      // own window, and the host's log is the only place that can still say so (the page's console goes
      // there).
      if (typeof location !== 'undefined' && location.protocol === 'app:')
        console.error(`host_channel_missing: ${location.pathname}`);
      transport = new BrowserTransport();
    }
  }
  return transport;
}

/** Replaces the transport (tests). */
export function setHostTransport(next: HostTransport): void {
  transport = next;
}

export function isDesktopHost(): boolean {
  return currentTransport().kind === 'qt';
}

/** Calls one of the host's commands; rejects with the command's error text. */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return currentTransport().call(command, args) as Promise<T>;
}

/** Calls one operation of a host plug-in (checked by the host against the window's rights). */
export function pluginCall<T = unknown>(
  plugin: string,
  op: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  return currentTransport().call(`plugin:${plugin}|${op}`, args) as Promise<T>;
}

/** Listens to one event of the bus (from the host or any window); returns the unlisten function. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): () => void {
  return currentTransport().subscribe((e) => {
    if (e.event === event) handler(e as Parameters<EventHandler<T>>[0]);
  });
}

/** Emits an event to every window, this one included. */
export function emit(event: string, payload: unknown = null): Promise<void> {
  return pluginCall<void>('event', 'emit', { event, payload });
}
