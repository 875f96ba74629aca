import { HostCallError, type EventHandler, type HostEvent, type HostTransport } from './transport';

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
    __QLM_WINDOW__?: { label: string };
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

  const bridge = new Promise<QtBridgeObject>((resolve) => {
    const Ctor = window.QWebChannel as QWebChannelCtor;
    new Ctor(window.qt!.webChannelTransport, (channel) => {
      const obj = channel.objects.qlmBridge;
      obj.reply.connect((json) => {
        const reply = JSON.parse(json) as Reply;
        const entry = pending.get(reply.id);
        if (!entry) return;
        pending.delete(reply.id);
        if (reply.ok) entry.resolve(reply.value ?? null);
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
    windowLabel: window.__QLM_WINDOW__?.label ?? 'main',
    call(name, args) {
      const id = nextId++;
      let request: string;
      try {
        request = JSON.stringify({ id, name, args });
      } catch (e) {
        // A cycle, a BigInt or nesting too deep for the engine: no answer could ever come back.
        return Promise.reject(
          new HostCallError(
            `invalid arguments for ${String(name)}: ${e instanceof Error ? e.message : String(e)}`,
          ),
        );
      }
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        void bridge.then((obj) => obj.call(request));
      });
    },
    subscribe(handler) {
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
  };
}
