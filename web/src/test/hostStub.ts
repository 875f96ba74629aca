import { BrowserTransport } from '../core/host/browserTransport';
import { setHostTransport } from '../core/host/index';

export interface LoggedLine {
  level: number;
  message: string;
}

/**
 * Installs a browser stand-in for the given window that keeps the log lines the page hands to the host.
 * Pass the `setHostTransport` of a freshly imported module graph when the test resets modules.
 */
export function installHostStub(label = 'main', install: typeof setHostTransport = setHostTransport) {
  const transport = new BrowserTransport(label);
  const lines: LoggedLine[] = [];
  transport.handle('plugin:log|log', (args) => {
    lines.push({ level: Number(args.level), message: String(args.message) });
    return null;
  });
  install(transport);
  return {
    transport,
    lines,
    /** The messages whose first word is `event`. */
    find: (event: string) => lines.filter((l) => l.message === event || l.message.startsWith(`${event} `)),
  };
}
