/**
 * Stand-in for the recent-calls store until the phone subsystem's own lands: loads the list from the
 * server and forgets it at sign-out; no cache, no view, and hub events are not applied yet.
 */
import { create } from 'zustand';
import { portalApi } from '../auth/portalApi';
import { setBuiltinHubHandlers } from '../realtime/builtinHandlers';
import { useSessionStore } from '../session/sessionStore';

export const CALL_HISTORY_MIN_INTERVAL_MS = 5_000;

export interface CallHistoryEntry {
  id: string | number;
  [member: string]: unknown;
}

export interface CallHistoryState {
  entries: CallHistoryEntry[];
  view: { entries: CallHistoryEntry[] } | null;
  missedUnseen: number;
  loaded: boolean;
  loading: boolean;
  lastLoadedAt: number;
  hydrate(): Promise<void>;
  refresh(force?: boolean): Promise<void>;
  applyEvent(event: string, data: Record<string, unknown>): void;
}

const initial = { entries: [], view: null, missedUnseen: 0, loaded: false, loading: false, lastLoadedAt: 0 };

export const useCallHistoryStore = create<CallHistoryState>()((set, get) => {
  const load = async () => {
    set({ loading: true });
    try {
      const answer = await portalApi.callHistory();
      const data = answer?.data as { entries?: unknown; missed_unseen?: unknown } | unknown[] | undefined;
      if (Array.isArray(data)) set({ entries: data as CallHistoryEntry[], loaded: true });
      else if (data && Array.isArray(data.entries)) {
        const missed = Number(data.missed_unseen);
        set({
          entries: data.entries as CallHistoryEntry[],
          missedUnseen: Number.isFinite(missed) && missed > 0 ? missed : 0,
          loaded: true,
        });
      }
    } catch {
      // The next refresh tries again.
    } finally {
      set({ loading: false, lastLoadedAt: Date.now() });
    }
  };
  return {
    ...initial,
    hydrate: async () => {
      if (get().loading || get().loaded) return;
      await load();
    },
    refresh: async (force = false) => {
      const s = get();
      if (s.loading) return;
      if (s.loaded && !force && Date.now() - s.lastLoadedAt < CALL_HISTORY_MIN_INTERVAL_MS) return;
      await load();
    },
    applyEvent: () => undefined,
  };
});

let lastToken = useSessionStore.getState().accessToken;
useSessionStore.subscribe((state) => {
  const previous = lastToken;
  lastToken = state.accessToken;
  if (previous && !state.accessToken) useCallHistoryStore.setState({ ...initial });
});

setBuiltinHubHandlers({
  callHistoryEvent: (event, data) => useCallHistoryStore.getState().applyEvent(event, data),
  refreshCallHistory: () => {
    void useCallHistoryStore.getState().refresh();
  },
});
