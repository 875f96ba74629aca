import {
  HostCallError,
  labelFromAddress,
  WINDOW_LABEL_KEY,
  type EventHandler,
  type HostEvent,
  type HostTransport,
} from './transport';

/** One recorded call of the browser stand-in, for tests and for the dev server's console. */
export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>, transport: BrowserTransport) => unknown;

const CHANNEL = 'qlm-host-events';
const FOCUS_EVENT = 'window://focus-changed';
const CREDENTIALS_KEY = 'qlm-stand-in-credentials';

/**
 * The stand-in used in a plain browser (Vite dev server, Playwright, jsdom). It does what a browser can:
 * BroadcastChannel is the event bus between windows, window.open creates windows, the Notification API
 * shows notifications; everything else is recorded and answered with null. It is no security boundary.
 */
export class BrowserTransport implements HostTransport {
  readonly kind = 'browser' as const;
  readonly windowLabel: string;
  readonly calls: RecordedCall[] = [];
  private readonly handlers = new Set<EventHandler>();
  private readonly overrides = new Map<string, Handler>();
  private readonly channel: BroadcastChannel | null;
  private readonly popups = new Map<string, Window>();

  constructor(windowLabel?: string) {
    this.windowLabel =
      windowLabel ?? labelFromAddress() ?? (typeof window !== 'undefined' ? window.name : '') ?? 'main';
    if (!this.windowLabel) this.windowLabel = 'main';
    this.channel = typeof BroadcastChannel !== 'undefined' ? new BroadcastChannel(CHANNEL) : null;
    this.channel?.addEventListener('message', (msg: MessageEvent<HostEvent>) => this.deliver(msg.data));
    // The tab's own focus stands for the window's: only this window hears it, as from the host.
    if (typeof window !== 'undefined') {
      const focusChanged = (focused: boolean) => () =>
        this.deliver({ event: FOCUS_EVENT, payload: { focused }, source: null });
      window.addEventListener('focus', focusChanged(true));
      window.addEventListener('blur', focusChanged(false));
    }
  }

  /** Replaces the answer of one command or plug-in operation (tests, dev tools). */
  handle(name: string, handler: Handler): void {
    this.overrides.set(name, handler);
  }

  /** Emits as the host would: to every window, this one included. */
  emitFromHost(event: string, payload: unknown): void {
    const message: HostEvent = { event, payload, source: null };
    this.channel?.postMessage(message);
    this.deliver(message);
  }

  async call(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    const override = this.overrides.get(name);
    if (override) return override(args, this);
    switch (name) {
      case 'plugin:event|emit': {
        const message: HostEvent = {
          event: String(args.event),
          payload: args.payload ?? null,
          source: this.windowLabel,
        };
        this.channel?.postMessage(message);
        this.deliver(message);
        return null;
      }
      case 'plugin:webview|create_webview_window': {
        const label = String(args.label);
        const url = new URL(String(args.url ?? '/'), location.href);
        url.searchParams.set(WINDOW_LABEL_KEY, label);
        const features = `popup,width=${Number(args.width ?? 400)},height=${Number(args.height ?? 300)}`;
        const popup = window.open(url.toString(), label, features);
        if (!popup) throw new HostCallError('window.open was blocked');
        this.popups.set(label, popup);
        return null;
      }
      case 'plugin:window|get_all_windows':
        return [this.windowLabel, ...this.openPopups()];
      case 'plugin:window|current_monitor':
      case 'plugin:window|primary_monitor':
        return screenAsMonitor();
      case 'plugin:notification|notify': {
        if (typeof Notification !== 'undefined' && Notification.permission === 'granted') {
          new Notification(String(args.title ?? ''), { body: String(args.body ?? '') });
        }
        return null;
      }
      case 'plugin:opener|open_url':
        window.open(String(args.url), '_blank', 'noopener');
        return null;
      case 'plugin:clipboard|write_text':
        await navigator.clipboard?.writeText(String(args.text ?? ''));
        return null;
      case 'plugin:window|close':
      case 'plugin:window|destroy': {
        const label = typeof args.label === 'string' ? args.label : this.windowLabel;
        const popup = this.popups.get(label);
        if (popup) {
          popup.close();
          this.popups.delete(label);
        } else if (label === this.windowLabel && this.windowLabel !== 'main') window.close();
        return null;
      }
      case 'plugin:credentials|get':
      case 'plugin:credentials|set':
      case 'plugin:credentials|delete':
        return this.credential(name.slice(name.indexOf('|') + 1), args);
      case 'get_log_level':
        return 'info';
      case 'take_pending_deep_links':
        return [];
      case 'main_window_seen':
      case 'deep_link_registered':
        return true;
      // A browser window stands in for a desktop with a tray.
      case 'plugin:tray|get_by_id':
        return args.id === 'main' ? 'main' : null;
      default:
        return null;
    }
  }

  /**
   * A stand-in for the protected credential store, refused to other windows as the host does. Kept in
   * session storage so that a reload of the tab behaves like a restart; it protects nothing.
   */
  private credential(op: string, args: Record<string, unknown>): unknown {
    if (this.windowLabel !== 'main')
      throw new HostCallError(`credentials.${op} not allowed for window ${this.windowLabel}`);
    const name = String(args.name ?? '');
    if (!name) throw new HostCallError('missing string argument name');
    const key = `${CREDENTIALS_KEY}:${name}`;
    const storage = typeof sessionStorage !== 'undefined' ? sessionStorage : null;
    if (op === 'get') return storage?.getItem(key) ?? null;
    if (op === 'set') storage?.setItem(key, String(args.value ?? ''));
    else storage?.removeItem(key);
    return null;
  }

  private openPopups(): string[] {
    for (const [label, popup] of this.popups) if (popup.closed) this.popups.delete(label);
    return [...this.popups.keys()];
  }

  subscribe(handler: EventHandler): () => void {
    this.handlers.add(handler);
    return () => this.handlers.delete(handler);
  }

  private deliver(event: HostEvent): void {
    for (const handler of [...this.handlers]) handler(event);
  }
}

/** The browser's screen, described as the host describes a monitor (physical pixels). */
function screenAsMonitor(): unknown {
  if (typeof screen === 'undefined') return null;
  const ratio = typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const left = (screen as Screen & { availLeft?: number }).availLeft ?? 0;
  const top = (screen as Screen & { availTop?: number }).availTop ?? 0;
  return {
    name: null,
    position: { x: left * ratio, y: top * ratio },
    size: { width: screen.width * ratio, height: screen.height * ratio },
    scaleFactor: ratio,
  };
}
