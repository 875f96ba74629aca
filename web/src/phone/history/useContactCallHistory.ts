import { useEffect, useMemo, useState } from 'react';
import { isHistoryEntryShown, useCallHistoryStore } from './callHistoryStore';
import { mergeCallHistory, type CallHistoryEntry } from './historyModel';

/**
 * The calls with one party, newest first: what the server holds for the number merged with what is loaded
 * here (which is fresher), hidden and cleared calls left out.
 */
export function useContactCallHistory(
  number: string,
  limit: number,
  match: (entry: CallHistoryEntry) => boolean,
): CallHistoryEntry[] {
  const [server, setServer] = useState<{ key: string; entries: CallHistoryEntry[] } | null>(null);
  const entries = useCallHistoryStore((s) => s.entries);
  const key = `${number}|${limit}`;

  useEffect(() => {
    setServer(null);
    if (!number.trim()) return undefined;
    let current = true;
    useCallHistoryStore
      .getState()
      .contactHistory(number, limit)
      .then((list) => {
        if (current) setServer({ key, entries: list ?? [] });
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [number, limit, key]);

  const serverEntries = server && server.key === key ? server.entries : [];
  return useMemo(() => {
    const loaded = (Array.isArray(entries) ? entries : []).filter(match);
    return mergeCallHistory(serverEntries, loaded, isHistoryEntryShown).slice(0, limit);
    // The match test is a fresh function at every render of its caller; the number stands for it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entries, serverEntries, limit, number]);
}
