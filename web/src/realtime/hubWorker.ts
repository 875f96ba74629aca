/**
 * The hub's socket on a worker of its own: the engine receives and decodes a message, and later hands its
 * receive buffers back, on the worker's thread, and a message over the bound never reaches the page (a 10 MB
 * one held the page for a few hundred milliseconds). The worker runs this same script file, the only one the
 * build makes and the page's policy allows; main.tsx starts the relay there and nothing else.
 *
 * Page to worker: ['o', id, url, protocols], ['s', id, text], ['c', id, code, reason]. Worker to page:
 * [id, type, event], the socket's own event of that type ('open', 'error', 'close'), 'frames' with a message
 * read (split, parsed and checked, its texts cut) or 'oversized' with what the log may tell of a message over
 * the bound.
 */
import type { HubLogger, HubSocket, HubSocketFactory } from './coordinationClient';
import { MAX_MESSAGE_CHARS, oversizedNote, readHubMessage } from './hubBound';

/** The side of a worker the page talks to, and the worker's own scope: each posts to the other. */
export interface Port {
  onmessage: ((ev: { data: unknown[] }) => void) | null;
  postMessage(message: unknown[]): void;
}

type SocketClass = new (url: string, protocols: string[]) => WebSocket;

export function startHubRelay(scope = self as unknown as Port, Socket: SocketClass = WebSocket): void {
  const sockets = new Map<number, WebSocket>();
  scope.onmessage = ({ data }) => {
    const [op, id, a, b] = data as [string, number, never, never];
    if (op !== 'o') {
      const socket = sockets.get(id);
      if (op === 's') socket?.send(a);
      else socket?.close(a, b);
      return;
    }
    const post = (type: string, ev: object = {}) => scope.postMessage([id, type, ev]);
    let socket: WebSocket;
    try {
      socket = new Socket(a, b);
    } catch {
      // An address the engine refuses outright: the page hears a socket that never opened.
      post('error');
      post('close', { code: 1006, reason: '' });
      return;
    }
    sockets.set(id, socket);
    socket.onopen = () => post('open');
    socket.onerror = () => post('error');
    socket.onclose = ({ code, reason }) => {
      sockets.delete(id);
      post('close', { code, reason });
    };
    socket.onmessage = ({ data }) => {
      if (typeof data === 'string')
        if (data.length > MAX_MESSAGE_CHARS) post('oversized', oversizedNote(data));
        else {
          // Read here, off the page's thread: the page gets the frames it keeps, with their texts cut.
          const read = readHubMessage(data);
          if (read.frames.length > 0 || read.notes.length > 0) post('frames', read);
        }
    };
  };
}

/**
 * Sockets on one worker for the app's life, made at the first connection. When no worker can be made, or
 * it fails to start, the page's own WebSocket serves from then on (a socket the failed worker held closes
 * as a dropped connection, and the client's reconnection opens the page's own).
 */
export function workerSockets(
  log: HubLogger,
  makeWorker = (): Port & { onerror: ((ev: unknown) => void) | null } =>
    new Worker(import.meta.url, { type: 'module' }) as unknown as Port & { onerror: null },
): HubSocketFactory {
  let worker: Port | null | undefined;
  let count = 0;
  const sockets = new Map<number, HubSocket & { readyState: number }>();
  const hear = (id: number, type: string, ev: unknown) => {
    const socket = sockets.get(id) as unknown as Record<string, ((ev: unknown) => void) | null | number>;
    if (!socket) return;
    if (type === 'open') socket.readyState = 1;
    if (type === 'close') {
      socket.readyState = 3;
      sockets.delete(id);
    }
    (socket[`on${type}`] as ((ev: unknown) => void) | null)?.(ev);
  };
  const refuse = (why: unknown) => {
    log.warn('hub_worker_unavailable', { message: (why as { message?: string })?.message });
    worker = null;
    for (const id of [...sockets.keys()]) {
      hear(id, 'error', {});
      hear(id, 'close', { code: 1006, reason: '' });
    }
  };
  return (url, protocols) => {
    if (worker === undefined) {
      try {
        const made = makeWorker();
        made.onmessage = ({ data }) => hear(...(data as [number, string, unknown]));
        // The relay itself throws nothing: an error is the worker failing to start.
        made.onerror = (ev) => {
          if (worker === made) refuse(ev);
        };
        worker = made;
      } catch (e) {
        refuse(e);
      }
    }
    if (!worker) return new WebSocket(url, protocols) as unknown as HubSocket;
    const port = worker;
    const id = ++count;
    const socket = {
      readyState: 0,
      send: (text: string) => port.postMessage(['s', id, text]),
      close(code?: number, reason?: string) {
        if (socket.readyState < 2) socket.readyState = 2;
        port.postMessage(['c', id, code, reason]);
      },
    } as HubSocket & { readyState: number };
    sockets.set(id, socket);
    port.postMessage(['o', id, url, protocols]);
    return socket;
  };
}
