import { pluginCall } from '../host/index';
import { sanitizeLogValue } from './redaction';

export type LogContext = Record<string, unknown>;

/** The numbers the host's log plug-in takes. */
const LEVELS = { trace: 1, debug: 2, info: 3, warn: 4, error: 5 } as const;
type LevelName = keyof typeof LEVELS;

export interface LastErrorEntry {
  ts: string;
  line: string;
}

let lastErrorEntry: LastErrorEntry | null = null;
let hooksInstalled = false;
let resizeLoopNoted = false;

// The browser reports a ResizeObserver whose callback changed a size again within the same frame as an
// error of the window, although nothing failed: it only delivers the rest of the notifications in the next
// frame. Open threads and panels that follow their content's size raise it all day long; as an error it
// would drown the real ones and become the diagnostics' last error.
const RESIZE_OBSERVER_LOOP = /^ResizeObserver loop (limit exceeded|completed with undelivered notifications)/;

export function formatLogLine(event: string, context?: LogContext | null): string {
  if (!context || typeof context !== 'object' || Object.keys(context).length === 0) return event;
  try {
    return `${event} ${JSON.stringify(sanitizeLogValue(context))}`;
  } catch {
    return `${event} [unserializable context]`;
  }
}

function handOver(level: LevelName, line: string): void {
  try {
    pluginCall('log', 'log', { level: LEVELS[level], message: line }).catch(() => undefined);
  } catch {
    // Logging never reaches its caller, not even when the transport itself is broken.
  }
}

function writer(level: LevelName) {
  return (event: string, context?: LogContext | null): void => {
    const line = formatLogLine(event, context);
    if (level === 'error') lastErrorEntry = { ts: new Date().toISOString(), line };
    handOver(level, line);
  };
}

export const appLog = {
  trace: writer('trace'),
  debug: writer('debug'),
  info: writer('info'),
  warn: writer('warn'),
  error: writer('error'),
};

export function getLastError(): LastErrorEntry | null {
  return lastErrorEntry;
}

function errorStack(value: unknown): string | undefined {
  return value instanceof Error && typeof value.stack === 'string' ? value.stack : undefined;
}

function textOf(value: unknown): string {
  try {
    return String(value);
  } catch {
    // A record without a prototype has no text form.
    return Object.prototype.toString.call(value);
  }
}

export function installGlobalErrorHooks(): void {
  if (hooksInstalled) return;
  hooksInstalled = true;
  window.addEventListener('error', (event: ErrorEvent) => {
    if (!event.error && RESIZE_OBSERVER_LOOP.test(String(event.message ?? ''))) {
      if (!resizeLoopNoted) appLog.debug('resize_observer_loop', { message: event.message });
      resizeLoopNoted = true;
      return;
    }
    appLog.error('window_error', {
      message: event.message,
      source: event.filename,
      line: event.lineno,
      col: event.colno,
      stack: errorStack(event.error),
    });
  });
  window.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    const reason: unknown = event.reason;
    appLog.error('unhandled_rejection', {
      message: reason instanceof Error ? reason.message : textOf(reason),
      stack: errorStack(reason),
    });
  });
}
