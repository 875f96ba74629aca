/**
 * The call history of the user's extension as the server keeps it: first page and older pages, a server-side
 * view for filters and search, the missed counter, edits made here at once and rolled back when refused,
 * the hub's "call_history." events, and a cache per server and extension that shows at start and offline.
 */
import { create } from 'zustand';
import { portalApi } from '../../auth/portalApi';
import { appLog } from '../../core/log/appLog';
import { setBuiltinHubHandlers } from '../../realtime/builtinHandlers';
import { getServerClockOffset } from '../../session/serverClock';
import { historyEntry } from '../../realtime/hubEventShapes';
import { bool, checkStored, list, num, optional, record, text } from '../../core/guard/shape';
import { useSessionStore } from '../../session/sessionStore';
import { readList } from '../../session/records/restRecords';
import {
  classifyHistoryError,
  countMissedSince,
  historyCursor,
  historyFilterParams,
  historyViewKey,
  HISTORY_CACHE_MAX,
  HISTORY_CACHE_VERSION,
  HISTORY_REFRESH_MIN_MS,
  isUnseenMissed,
  matchesHistoryFilter,
  matchesHistoryText,
  mergeCallHistory,
  needsHistoryView,
  normalizeHistoryEntry,
  reconcileHistoryPage,
  type CallHistoryEntry,
  type CallHistoryFilter,
  type CallHistoryPage,
  type HistoryCursor,
  type HistoryErrorKind,
} from './historyModel';

export * from './historyModel';

export interface CallHistoryView {
  key: string;
  filter: CallHistoryFilter;
  text: string;
  entries: CallHistoryEntry[];
  hasMore: boolean;
  loading: boolean;
  loadingMore: boolean;
  serverSide: boolean;
}

export interface CallHistoryFields {
  entries: CallHistoryEntry[];
  hasMore: boolean;
  loadingMore: boolean;
  view: CallHistoryView | null;
  missedSeenAt: string | null;
  missedUnseen: number;
  showElsewhere: boolean;
  loaded: boolean;
  loading: boolean;
  error: HistoryErrorKind | null;
}

export interface CallHistoryState extends CallHistoryFields {
  hydrate(): Promise<void>;
  refresh(force?: boolean): Promise<void>;
  loadMore(): Promise<void>;
  setView(filter: CallHistoryFilter, text: string): void;
  loadMoreView(): Promise<void>;
  contactHistory(number: string, limit: number): Promise<CallHistoryEntry[] | null>;
  applyEvent(event: string, data: Record<string, unknown>): void;
  markSeen(): Promise<void>;
  remove(id: number): Promise<void>;
  clearAll(): Promise<void>;
  setShowElsewhere(value: boolean): void;
  reset(): void;
}

export const HISTORY_INITIAL_STATE: CallHistoryFields = {
  entries: [],
  hasMore: false,
  loadingMore: false,
  view: null,
  missedSeenAt: null,
  missedUnseen: 0,
  showElsewhere: false,
  loaded: false,
  loading: false,
  error: null,
};

export const HISTORY_CACHE_PREFIX = 'qlm:call-history:';
export const LEGACY_HISTORY_KEYS = ['qev-softphone-call-history', 'qlm:missed-seen-at'];
const CACHE_WRITE_DELAY_MS = 500;

// Module state beside the store, emptied by reset.
let hiddenHistoryIds = new Set<number>();
let clearedBefore: string | null = null;
let lastHistoryFetchAt = 0;
let historyCacheTimer: ReturnType<typeof setTimeout> | null = null;

export function serverNowIso(): string {
  return new Date(Date.now() - getServerClockOffset()).toISOString();
}

export function isAfterClear(entry: CallHistoryEntry): boolean {
  return !clearedBefore || entry.started_at >= clearedBefore;
}
export function isHistoryEntryShown(entry: CallHistoryEntry): boolean {
  return !hiddenHistoryIds.has(entry.id) && isAfterClear(entry);
}
export function isHistoryEntryHidden(entry: CallHistoryEntry): boolean {
  return !isHistoryEntryShown(entry);
}

export function mergeShownHistory(base: readonly CallHistoryEntry[], incoming: readonly CallHistoryEntry[]) {
  return mergeCallHistory(base, incoming.map(normalizeHistoryEntry), isHistoryEntryShown);
}

// ---- cache ----

export function historyCacheKey(apiBaseUrl: string, extension: string): string | null {
  return apiBaseUrl && extension ? `${HISTORY_CACHE_PREFIX}${apiBaseUrl}:${extension}` : null;
}

export function currentHistoryCacheKey(): string | null {
  const s = useSessionStore.getState();
  return historyCacheKey(s.apiBaseUrl, s.sipExtension);
}

export interface CallHistoryCacheRecord {
  v: number;
  entries: CallHistoryEntry[];
  missedSeenAt: string | null;
  missedUnseen: number;
  showElsewhere: boolean;
  savedAt: number;
}

const HISTORY_CACHE_SHAPE = record({
  v: num,
  entries: list(historyEntry),
  missedSeenAt: optional(text('code')),
  missedUnseen: optional(num),
  showElsewhere: optional(bool),
  savedAt: optional(num),
});

export function readHistoryCache(key: string | null): CallHistoryCacheRecord | null {
  if (!key) return null;
  try {
    const text = localStorage.getItem(key);
    if (!text) return null;
    // Written by this client, but read back from a place anything may have changed: the recent-calls list
    // draws every entry, so a record of another shape counts as no cache.
    const checked = checkStored(HISTORY_CACHE_SHAPE, JSON.parse(text));
    if (!checked.ok || checked.value.v !== HISTORY_CACHE_VERSION) return null;
    return checked.value as unknown as CallHistoryCacheRecord;
  } catch {
    return null;
  }
}

export function removeLegacyHistoryKeys(): void {
  for (const key of LEGACY_HISTORY_KEYS) {
    try {
      localStorage.removeItem(key);
    } catch {
      // Storage out of reach: nothing to remove either.
    }
  }
}

function removeKey(key: string | null): void {
  if (!key) return;
  try {
    localStorage.removeItem(key);
  } catch {
    // As above.
  }
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function numericId(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
}

/** The data of a history answer, or a failure with "empty response" for an answer without it. */
function pageOf(answer: unknown): CallHistoryPage {
  const envelope = answer as { success?: unknown; data?: unknown } | null | undefined;
  if (!envelope || !envelope.success || !envelope.data || typeof envelope.data !== 'object') {
    throw new Error('empty response');
  }
  return envelope.data as CallHistoryPage;
}

/** The entries, read as the hub's "call_history." events are: one that lacks what it needs is left out. */
function entriesOf(page: CallHistoryPage): CallHistoryEntry[] {
  return readList<CallHistoryEntry>(historyEntry, page.entries, 'call_history') ?? [];
}

const elsewhereParam = (on: boolean) => (on ? '1' : '0');

export const useCallHistoryStore = create<CallHistoryState>()((set, get) => {
  const fetchHistory = async (merge: boolean) => {
    const session = useSessionStore.getState();
    if (!session.accessToken || !session.sipExtension) return;
    set({ loading: true });
    try {
      const page = pageOf(
        await portalApi.callHistory({ limit: '100', include_elsewhere: elsewhereParam(get().showElsewhere) }),
      );
      clearedBefore = typeof page.cleared_before === 'string' ? page.cleared_before : null;
      hiddenHistoryIds = new Set();
      const fresh = entriesOf(page).map(normalizeHistoryEntry);
      const { entries, keptOlder } = reconcileHistoryPage(
        merge ? get().entries : [],
        fresh,
        page.has_more === true,
      );
      const missed = Number(page.missed_unseen);
      set({
        entries: entries.filter(isAfterClear),
        hasMore: keptOlder ? get().hasMore : page.has_more === true,
        missedSeenAt: typeof page.missed_seen_at === 'string' ? page.missed_seen_at : null,
        missedUnseen: Number.isFinite(missed) && missed > 0 ? Math.floor(missed) : 0,
        loaded: true,
        loading: false,
        error: null,
      });
      lastHistoryFetchAt = Date.now();
    } catch (e) {
      const kind = classifyHistoryError(e);
      appLog.warn('call_history_fetch_failed', { error: kind, message: messageOf(e) });
      set({ loading: false, error: kind });
    }
  };

  const fetchHistoryView = async (key: string, older: boolean) => {
    const view = get().view;
    if (!view || view.key !== key) return;
    const cursor: HistoryCursor | null = older ? historyCursor(view.entries) : null;
    set({ view: { ...view, ...(older ? { loadingMore: true } : { loading: true }) } });
    try {
      const page = pageOf(
        await portalApi.callHistory({
          limit: '100',
          include_elsewhere: elsewhereParam(get().showElsewhere),
          ...historyFilterParams(view.filter, view.text),
          ...(cursor ? { before: cursor.before, before_id: String(cursor.before_id) } : {}),
        }),
      );
      const now = get().view;
      if (!now || now.key !== key) return;
      if (page.filters_applied !== true) {
        set({ view: { ...now, loading: false, loadingMore: false, serverSide: false, hasMore: false } });
        return;
      }
      const fresh = entriesOf(page);
      set({
        view: {
          ...now,
          entries: older ? mergeShownHistory(now.entries, fresh) : mergeShownHistory([], fresh),
          hasMore: page.has_more === true,
          loading: false,
          loadingMore: false,
          serverSide: true,
        },
      });
    } catch (e) {
      appLog.warn('call_history_view_failed', { message: messageOf(e) });
      const now = get().view;
      if (now && now.key === key) set({ view: { ...now, loading: false, loadingMore: false } });
    }
  };

  const refreshMissedBadge = async () => {
    try {
      const page = pageOf(
        await portalApi.callHistory({ limit: '1', include_elsewhere: elsewhereParam(get().showElsewhere) }),
      );
      const missed = Number(page.missed_unseen);
      set({
        missedUnseen: Number.isFinite(missed) && missed > 0 ? Math.floor(missed) : 0,
        ...(page.missed_seen_at !== undefined ? { missedSeenAt: page.missed_seen_at ?? null } : {}),
      });
    } catch (e) {
      appLog.warn('call_history_badge_failed', { message: messageOf(e) });
    }
  };

  const viewMatches = (view: CallHistoryView, entry: CallHistoryEntry) =>
    matchesHistoryFilter(entry, view.filter, get().showElsewhere) && matchesHistoryText(entry, view.text);

  return {
    ...HISTORY_INITIAL_STATE,

    hydrate: async () => {
      if (get().loading) return;
      if (!get().loaded) {
        const cached = readHistoryCache(currentHistoryCacheKey());
        if (cached) {
          const missed = Number(cached.missedUnseen);
          set({
            entries: cached.entries.slice(0, HISTORY_CACHE_MAX).map(normalizeHistoryEntry),
            missedSeenAt: typeof cached.missedSeenAt === 'string' ? cached.missedSeenAt : null,
            missedUnseen: Number.isFinite(missed) && missed > 0 ? Math.floor(missed) : 0,
            showElsewhere: cached.showElsewhere === true,
          });
        }
      }
      removeLegacyHistoryKeys();
      await fetchHistory(false);
    },

    refresh: async (force = false) => {
      if (!get().loaded) {
        await get().hydrate();
        return;
      }
      if (get().loading) return;
      if (!force && Date.now() - lastHistoryFetchAt < HISTORY_REFRESH_MIN_MS) return;
      await fetchHistory(true);
      const view = get().view;
      if (view && view.serverSide) await fetchHistoryView(view.key, false);
    },

    loadMore: async () => {
      const s = get();
      const cursor = historyCursor(s.entries);
      if (!s.loaded || !s.hasMore || s.loadingMore || s.loading || !cursor) return;
      set({ loadingMore: true });
      try {
        const page = pageOf(
          await portalApi.callHistory({
            limit: '100',
            include_elsewhere: elsewhereParam(s.showElsewhere),
            before: cursor.before,
            before_id: String(cursor.before_id),
          }),
        );
        set({
          entries: mergeShownHistory(get().entries, entriesOf(page)),
          hasMore: page.has_more === true,
          loadingMore: false,
        });
      } catch (e) {
        appLog.warn('call_history_more_failed', { message: messageOf(e) });
        set({ loadingMore: false });
      }
    },

    setView: (filter, text) => {
      if (!needsHistoryView(filter, text)) {
        if (get().view) set({ view: null });
        return;
      }
      const key = historyViewKey(filter, text, get().showElsewhere);
      if (get().view?.key === key) return;
      set({
        view: {
          key,
          filter,
          text,
          entries: [],
          hasMore: false,
          loading: true,
          loadingMore: false,
          serverSide: true,
        },
      });
      void fetchHistoryView(key, false);
    },

    loadMoreView: async () => {
      const view = get().view;
      if (!view || !view.serverSide || !view.hasMore || view.loading || view.loadingMore) return;
      await fetchHistoryView(view.key, true);
    },

    contactHistory: async (number, limit) => {
      const wanted = number.trim();
      if (!wanted) return [];
      try {
        const page = pageOf(
          await portalApi.callHistory({
            limit: String(limit),
            include_elsewhere: elsewhereParam(get().showElsewhere),
            number: wanted,
          }),
        );
        if (page.filters_applied !== true) return null;
        return mergeShownHistory([], entriesOf(page));
      } catch (e) {
        appLog.warn('call_history_contact_failed', { message: messageOf(e) });
        return null;
      }
    },

    applyEvent: (event, data) => {
      const s = get();
      if (event === 'call_history.added' || event === 'call_history.updated') {
        const raw = data as Partial<CallHistoryEntry>;
        if (typeof raw.id !== 'number' || !Number.isFinite(raw.id) || typeof raw.started_at !== 'string')
          return;
        const entry = normalizeHistoryEntry(raw as CallHistoryEntry);
        if (hiddenHistoryIds.has(entry.id) || !isAfterClear(entry)) return;
        const previous = s.entries.find((e) => e.id === entry.id);
        const delta =
          (isUnseenMissed(entry, s.missedSeenAt) ? 1 : 0) -
          (previous && isUnseenMissed(previous, s.missedSeenAt) ? 1 : 0);
        const view =
          s.view && viewMatches(s.view, entry)
            ? { ...s.view, entries: mergeShownHistory(s.view.entries, [entry]) }
            : s.view;
        set({
          entries: mergeShownHistory(s.entries, [entry]),
          view,
          missedUnseen: Math.max(0, s.missedUnseen + delta),
        });
        return;
      }
      if (event === 'call_history.hidden') {
        const id = numericId(data.id);
        if (!id) return;
        hiddenHistoryIds.add(id);
        const previous = s.entries.find((e) => e.id === id);
        set({
          entries: s.entries.filter((e) => e.id !== id),
          view: s.view ? { ...s.view, entries: s.view.entries.filter((e) => e.id !== id) } : null,
          missedUnseen: Math.max(
            0,
            s.missedUnseen - (previous && isUnseenMissed(previous, s.missedSeenAt) ? 1 : 0),
          ),
        });
        return;
      }
      if (event === 'call_history.seen') {
        const seenAt = typeof data.missed_seen_at === 'string' ? data.missed_seen_at : serverNowIso();
        set({ missedSeenAt: seenAt, missedUnseen: countMissedSince(s.entries, seenAt) });
        void refreshMissedBadge();
        return;
      }
      if (event === 'call_history.cleared') {
        clearedBefore = typeof data.cleared_before === 'string' ? data.cleared_before : serverNowIso();
        const kept = s.entries.filter(isAfterClear);
        set({
          entries: kept,
          hasMore: false,
          view: s.view ? { ...s.view, entries: s.view.entries.filter(isAfterClear), hasMore: false } : null,
          missedUnseen: countMissedSince(kept, s.missedSeenAt),
        });
        void refreshMissedBadge();
      }
    },

    markSeen: async () => {
      if (!get().loaded) return;
      set({ missedSeenAt: serverNowIso(), missedUnseen: 0 });
      try {
        const answer = (await portalApi.callHistoryMarkSeen()) as
          { data?: { missed_seen_at?: unknown } } | undefined;
        const at = answer?.data?.missed_seen_at;
        if (typeof at === 'string') set({ missedSeenAt: at });
      } catch (e) {
        appLog.warn('call_history_seen_failed', { message: messageOf(e) });
      }
    },

    remove: async (id) => {
      const s = get();
      const entry = s.entries.find((e) => e.id === id) ?? s.view?.entries.find((e) => e.id === id);
      const remembered = { entries: s.entries, view: s.view, missedUnseen: s.missedUnseen };
      hiddenHistoryIds.add(id);
      set({
        entries: s.entries.filter((e) => e.id !== id),
        view: s.view ? { ...s.view, entries: s.view.entries.filter((e) => e.id !== id) } : null,
        missedUnseen: Math.max(0, s.missedUnseen - (entry && isUnseenMissed(entry, s.missedSeenAt) ? 1 : 0)),
      });
      try {
        await portalApi.callHistoryDelete(id);
      } catch (e) {
        if ((e as { response?: { status?: number } })?.response?.status === 404) return;
        hiddenHistoryIds.delete(id);
        set(remembered);
        appLog.warn('call_history_remove_failed', { id, message: messageOf(e) });
      }
    },

    clearAll: async () => {
      const s = get();
      const remembered = {
        entries: s.entries,
        hasMore: s.hasMore,
        view: s.view,
        missedUnseen: s.missedUnseen,
      };
      const rememberedCleared = clearedBefore;
      clearedBefore = serverNowIso();
      set({
        entries: [],
        hasMore: false,
        view: s.view ? { ...s.view, entries: [], hasMore: false } : null,
        missedUnseen: 0,
      });
      try {
        const answer = (await portalApi.callHistoryClear()) as
          { data?: { cleared_before?: unknown } } | undefined;
        const at = answer?.data?.cleared_before;
        if (typeof at === 'string') clearedBefore = at;
      } catch (e) {
        clearedBefore = rememberedCleared;
        set(remembered);
        appLog.warn('call_history_clear_failed', { message: messageOf(e) });
      }
    },

    setShowElsewhere: (value) => {
      const s = get();
      if (s.showElsewhere === value) return;
      const reopen = s.view ? { filter: s.view.filter, text: s.view.text } : null;
      set({ showElsewhere: value, view: null });
      void get().refresh(true);
      if (reopen) get().setView(reopen.filter, reopen.text);
    },

    reset: () => {
      hiddenHistoryIds = new Set();
      clearedBefore = null;
      lastHistoryFetchAt = 0;
      set({ ...HISTORY_INITIAL_STATE });
    },
  };
});

// The cache follows the loaded list, written once things have been quiet for a moment.
useCallHistoryStore.subscribe((state, previous) => {
  if (!state.loaded) return;
  if (
    state.entries === previous.entries &&
    state.missedSeenAt === previous.missedSeenAt &&
    state.missedUnseen === previous.missedUnseen &&
    state.showElsewhere === previous.showElsewhere
  ) {
    return;
  }
  if (historyCacheTimer !== null) clearTimeout(historyCacheTimer);
  historyCacheTimer = setTimeout(() => {
    historyCacheTimer = null;
    const key = currentHistoryCacheKey();
    if (!key) return;
    const now = useCallHistoryStore.getState();
    const record: CallHistoryCacheRecord = {
      v: HISTORY_CACHE_VERSION,
      entries: now.entries.slice(0, HISTORY_CACHE_MAX),
      missedSeenAt: now.missedSeenAt,
      missedUnseen: now.missedUnseen,
      showElsewhere: now.showElsewhere,
      savedAt: Date.now(),
    };
    try {
      localStorage.setItem(key, JSON.stringify(record));
    } catch {
      // A full or blocked storage only loses the cache.
    }
  }, CACHE_WRITE_DELAY_MS);
});

// Sign-out: the signed-in user's cache goes, and so does everything in memory.
let signedIn = {
  token: useSessionStore.getState().accessToken,
  key: currentHistoryCacheKey(),
};
useSessionStore.subscribe((state) => {
  const before = signedIn;
  signedIn = {
    token: state.accessToken,
    key: historyCacheKey(state.apiBaseUrl, state.sipExtension) ?? before.key,
  };
  if (before.token && !state.accessToken) {
    removeKey(before.key);
    removeLegacyHistoryKeys();
    useCallHistoryStore.getState().reset();
    signedIn = { token: state.accessToken, key: null };
  }
});

setBuiltinHubHandlers({
  callHistoryEvent: (event, data) => useCallHistoryStore.getState().applyEvent(event, data),
  refreshCallHistory: () => {
    void useCallHistoryStore.getState().refresh();
  },
});
