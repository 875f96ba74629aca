// Message lists hold server messages (id above 0, growing with time) and pending copies (id 0 or below).
// Ids alone order them; `created_at` never does, since clocks differ.
import type { ChatMessage } from '../../session/records/chat';

type Identified = Pick<ChatMessage, 'id'>;

function isServer(m: Identified): boolean {
  return m.id > 0;
}

function byId(a: Identified, b: Identified): number {
  return a.id - b.id;
}

/** Server messages by id ascending, then the pending ones in their existing order. */
export function orderMessages<M extends Identified>(list: readonly M[]): M[] {
  const server = list.filter(isServer).sort(byId);
  return server.concat(list.filter((m) => !isServer(m)));
}

/** The pending copies alone, in their order. */
export function pendingOnly<M extends Identified>(list: M[]): M[] {
  return list.filter((m) => !isServer(m));
}

export function oldestServerId(list: readonly Identified[]): number | null {
  let oldest: number | null = null;
  for (const m of list) if (isServer(m) && (oldest === null || m.id < oldest)) oldest = m.id;
  return oldest;
}

/**
 * Joins the newest page (ascending) to the cache. Older cached messages stay only when the page is not the
 * conversation's start and the cache reaches into the page, so no gap opens; newer ones stay because they
 * arrived while the page was loading.
 */
export function mergeLatestPage<M extends Identified>(
  cached: M[],
  page: readonly M[],
  pageComplete: boolean,
): M[] {
  const pending = cached.filter((m) => !isServer(m));
  // A message the page brings unchanged keeps the object held, so that what draws it can skip it.
  const held = new Map(cached.map((m) => [m.id, m]));
  const fresh = page
    .filter(isServer)
    .sort(byId)
    .map((m) => {
      const known = held.get(m.id);
      return known && JSON.stringify(known) === JSON.stringify(m) ? known : m;
    });
  if (fresh.length === 0) return pending;
  const first = fresh[0].id;
  const last = fresh[fresh.length - 1].id;
  const cachedServer = cached.filter(isServer);
  const joins = !pageComplete && cachedServer.some((m) => m.id >= first);
  const older = joins ? cachedServer.filter((m) => m.id < first).sort(byId) : [];
  const newer = cachedServer.filter((m) => m.id > last).sort(byId);
  const merged = [...older, ...fresh, ...newer, ...pending];
  // The list held, when nothing changed: a store can skip the update.
  return merged.length === cached.length && merged.every((m, i) => m === cached[i]) ? cached : merged;
}

/** Adds an older page; hands back the cached list itself when nothing is new, so a store can skip the update. */
export function mergeOlderPage<M extends Identified>(cached: M[], page: readonly M[]): M[] {
  const known = new Set(cached.map((m) => m.id));
  const added: M[] = [];
  for (const m of page) {
    if (isServer(m) && !known.has(m.id)) {
      known.add(m.id);
      added.push(m);
    }
  }
  if (added.length === 0) return cached;
  return orderMessages([...cached, ...added]);
}

/** Keeps the newest server messages (in list order) and every pending one; the same list when within the limit. */
/**
 * A conversation's newest page: what it opens on, and all an off-screen conversation keeps of its
 * messages, so that over a shift its hub messages do not pile up for good.
 */
export const MESSAGES_PAGE_SIZE = 50;

export function trimToLatest<M extends Identified>(list: M[], keep: number): M[] {
  const server = list.filter(isServer);
  if (server.length <= keep) return list;
  return [...server.slice(server.length - keep), ...list.filter((m) => !isServer(m))];
}
