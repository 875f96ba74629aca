import { decodeBytes, encodeBytes } from './bytes';
import {
  HostCallError,
  labelFromAddress,
  type EventHandler,
  type HostEvent,
  type HostTransport,
} from './transport';

interface QtBridgeObject {
  call(request: string): void;
  reply: { connect(cb: (json: string) => void): void };
  event: { connect(cb: (json: string) => void): void };
}

interface QWebChannelCtor {
  new (transport: unknown, ready: (channel: { objects: { qlmBridge: QtBridgeObject } }) => void): unknown;
}

declare global {
  interface Window {
    qt?: { webChannelTransport?: unknown };
    QWebChannel?: QWebChannelCtor;
  }
}

interface Reply {
  id: number;
  ok: boolean;
  value?: unknown;
  error?: string;
}

export function qtAvailable(): boolean {
  return typeof window !== 'undefined' && !!window.qt?.webChannelTransport && !!window.QWebChannel;
}

/** Talks to the host through the web channel object "qlmBridge"; JSON travels as text both ways. */
export function createQtTransport(): HostTransport {
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  const handlers = new Set<EventHandler>();
  let nextId = 1;
  let queue: Promise<unknown> = Promise.resolve();

  const bridge = new Promise<QtBridgeObject>((resolve) => {
    const Ctor = window.QWebChannel as QWebChannelCtor;
    new Ctor(window.qt!.webChannelTransport, (channel) => {
      const obj = channel.objects.qlmBridge;
      obj.reply.connect((json) => {
        const reply = JSON.parse(json) as Reply;
        const entry = pending.get(reply.id);
        if (!entry) return;
        pending.delete(reply.id);
        if (reply.ok) entry.resolve(decodeBytes(reply.value ?? null));
        else entry.reject(new HostCallError(reply.error ?? 'unknown error'));
      });
      obj.event.connect((json) => {
        const event = JSON.parse(json) as HostEvent;
        for (const handler of [...handlers]) handler(event);
      });
      resolve(obj);
    });
  });

  return {
    kind: 'qt',
    windowLabel: labelFromAddress() ?? 'main',
    call(name, args) {
      const id = nextId++;
      const request = encodeBytes(args).then((encoded) => {
        try {
          return JSON.stringify({ id, name, args: encoded });
        } catch (e) {
          // A cycle, a BigInt or nesting too deep for the engine: no answer could ever come back.
          throw new HostCallError(
            `invalid arguments for ${String(name)}: ${e instanceof Error ? e.message : String(e)}`,
          );
        }
      });
      // Its refusal reaches the caller through `sent`; while an earlier call still holds the queue, nothing
      // else listens yet, and the engine would report it as an unhandled rejection.
      request.catch(() => undefined);
      // Sent in the order they were made, even while a large file's bytes are still being encoded.
      const sent = queue.then(() => request).then((text) => bridge.then((obj) => obj.call(text)));
      queue = sent.catch(() => undefined);
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        sent.catch((e: unknown) => {
          pending.delete(id);
          reject(e instanceof Error ? e : new HostCallError(String(e)));
        });
      });
    },
    subscribe(handler) {
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
  };
}
