/** What the UI needs from whatever carries its calls to the native host. */
export type EventHandler<T = unknown> = (event: HostEvent<T>) => void;

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
  /** Label of the window that emitted it, or null when the host did. */
  source: string | null;
}

export interface HostTransport {
  readonly kind: 'qt' | 'browser';
  /** Label of the window this document runs in ("main", "toast-call", ...). */
  readonly windowLabel: string;
  call(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** Delivers every event of the bus to `handler`; returns the unsubscribe function. */
  subscribe(handler: EventHandler): () => void;
}

export class HostCallError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'HostCallError';
  }
}
