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
