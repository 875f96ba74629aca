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

/** The query key that carries a window's label in the address of its page (the main window's is absent). */
export const WINDOW_LABEL_KEY = 'qlmWindow';

/** The label this page's address gives its window, or null where it gives none. */
export function labelFromAddress(): string | null {
  if (typeof location === 'undefined') return null;
  return new URLSearchParams(location.search).get(WINDOW_LABEL_KEY) || null;
}
