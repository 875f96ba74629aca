/**
 * Live data that outlives the unmounting of a page, for one signed-in user only: the key is rebuilt from
 * the session at each read and write, so a change of server, user or agent number finds nothing.
 */
import { useSessionStore } from '../../session/sessionStore';

export interface SessionMemo<T> {
  read(): T | null;
  write(value: T): void;
}

function currentKey(): string {
  const s = useSessionStore.getState();
  return [s.apiBaseUrl ?? '', s.userEmail ?? '', s.agentNumber == null ? '' : String(s.agentNumber)].join(
    '|',
  );
}

export function createSessionMemo<T>(): SessionMemo<T> {
  let stored: { key: string; value: T } | null = null;
  return {
    read: () => (stored && stored.key === currentKey() ? stored.value : null),
    write: (value) => {
      stored = { key: currentKey(), value };
    },
  };
}
