/**
 * The operating system's protected credential store of the signed-in user, reached through the host.
 * The host answers these operations for the main window only; other windows get a refusal.
 */
import { pluginCall } from './calls';

/** The entries this application keeps. */
export const CREDENTIAL_NAMES = {
  savedPassword: 'saved-password',
  refreshToken: 'refresh-token',
} as const;

export type CredentialName = (typeof CREDENTIAL_NAMES)[keyof typeof CREDENTIAL_NAMES];

// The host runs each operation as its own job; chaining per entry keeps a quick write-then-delete (or two
// token rotations) from landing in the wrong order.
const queues = new Map<string, Promise<unknown>>();

function queued<T>(name: string, op: () => Promise<T>): Promise<T> {
  const previous = queues.get(name) ?? Promise.resolve();
  const next = previous.then(op, op);
  const settled = next.catch(() => undefined);
  queues.set(name, settled);
  void settled.then(() => {
    if (queues.get(name) === settled) queues.delete(name);
  });
  return next;
}

/** The stored secret, or null when there is none; rejects when the store cannot be read. */
export function readCredential(name: CredentialName): Promise<string | null> {
  return queued(name, async () => {
    const value = await pluginCall<unknown>('credentials', 'get', { name });
    return typeof value === 'string' && value !== '' ? value : null;
  });
}

export function writeCredential(name: CredentialName, value: string): Promise<void> {
  return queued(name, async () => {
    await pluginCall('credentials', 'set', { name, value });
  });
}

/** Removing an entry that does not exist succeeds. */
export function deleteCredential(name: CredentialName): Promise<void> {
  return queued(name, async () => {
    await pluginCall('credentials', 'delete', { name });
  });
}
