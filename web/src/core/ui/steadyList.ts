import { useRef } from 'react';

/**
 * The order of a list that stays open over live data while someone aims at one of its rows (a picker, a
 * dialog's targets, the options of an editor). Live data reorders and grows all the time (a new message
 * moves a conversation to the top, a directory reload brings a contact in the middle); a row that moves
 * between the moment the pointer set off and the press gives the press to another row. So the rows once
 * drawn keep their order, a row that arrives later goes after them, and a row that leaves keeps its place,
 * marked `gone`, with its last data: each list decides how a gone row reads (still usable, or disabled).
 * The order is taken afresh from the live list only when `resetOn` changes: the person's own act, such as a
 * keystroke in the list's search field.
 */
export interface SteadyEntry<T> {
  item: T;
  gone: boolean;
}

/** The entries after `items` arrive, given the entries drawn before (none: the list is drawn afresh). */
export function steadyOrder<T>(
  drawn: readonly SteadyEntry<T>[] | null,
  items: readonly T[],
  keyOf: (item: T) => string,
): SteadyEntry<T>[] {
  const live = new Map<string, T>();
  for (const item of items) live.set(keyOf(item), item);
  const out: SteadyEntry<T>[] = [];
  const placed = new Set<string>();
  for (const entry of drawn ?? []) {
    const key = keyOf(entry.item);
    const now = live.get(key);
    out.push(now === undefined ? { item: entry.item, gone: true } : { item: now, gone: false });
    placed.add(key);
  }
  for (const item of items) {
    const key = keyOf(item);
    if (placed.has(key)) continue;
    placed.add(key);
    out.push({ item, gone: false });
  }
  return out;
}

/** `steadyOrder` kept across renders; the order is taken afresh whenever `resetOn` changes. */
export function useSteadyList<T>(
  items: readonly T[],
  keyOf: (item: T) => string,
  resetOn: unknown,
): SteadyEntry<T>[] {
  const memo = useRef<{ resetOn: unknown; items: readonly T[]; entries: SteadyEntry<T>[] } | null>(null);
  const last = memo.current;
  if (last && Object.is(last.resetOn, resetOn) && last.items === items) return last.entries;
  const fresh = !last || !Object.is(last.resetOn, resetOn);
  // Computing from the previous entries gives the same answer when a render runs twice.
  const entries = steadyOrder(fresh ? null : last.entries, items, keyOf);
  memo.current = { resetOn, items, entries };
  return entries;
}

export interface SteadyLists {
  /** `steadyOrder` of the list called `name`, kept since the last reset. */
  order<T>(name: string, items: readonly T[], keyOf: (item: T) => string): SteadyEntry<T>[];
  /**
   * The list called `name` split in two: `held`, the entries of its first drawing since the last reset, in
   * their order (gone ones marked); and `late`, what arrived after it, in live order. A view that must not
   * move anything it drew shows `late` after everything else.
   */
  split<T>(
    name: string,
    items: readonly T[],
    keyOf: (item: T) => string,
  ): { held: SteadyEntry<T>[]; late: T[] };
  /** Whether the list called `name` drew an entry under `key` since the last reset. */
  drew(name: string, key: string): boolean;
}

/**
 * Several steady lists of one view by name, all taken afresh when `resetOn` changes: for a view whose lists
 * come and go with its own choices, where one hook per list cannot be called.
 */
export function useSteadyLists(resetOn: unknown): SteadyLists {
  type Kept = { entries: SteadyEntry<unknown>[]; keyOf: (item: unknown) => string; first: number };
  const memo = useRef<{ resetOn: unknown; lists: Map<string, Kept> } | null>(null);
  if (!memo.current || !Object.is(memo.current.resetOn, resetOn))
    memo.current = { resetOn, lists: new Map() };
  const lists = memo.current.lists;
  const order = <T>(name: string, items: readonly T[], keyOf: (item: T) => string) => {
    const kept = lists.get(name);
    const entries = steadyOrder((kept?.entries as SteadyEntry<T>[] | undefined) ?? null, items, keyOf);
    lists.set(name, { entries, keyOf, first: kept?.first ?? entries.length } as unknown as Kept);
    return entries;
  };
  return {
    order,
    split<T>(name: string, items: readonly T[], keyOf: (item: T) => string) {
      const entries = order(name, items, keyOf);
      const first = lists.get(name)!.first;
      return {
        held: entries.slice(0, first),
        late: entries
          .slice(first)
          .filter((e) => !e.gone)
          .map((e) => e.item),
      };
    },
    drew(name: string, key: string) {
      const kept = lists.get(name);
      return !!kept && kept.entries.some((e) => kept.keyOf(e.item) === key);
    },
  };
}
