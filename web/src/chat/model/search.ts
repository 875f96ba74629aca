import type { ChatMessage } from '../../session/records/chat';

/** Joins a page of search results to those shown, newest first; a repeated id keeps the page's copy. */
export function mergeSearchResults<M extends Pick<ChatMessage, 'id'>>(
  soFar: readonly M[],
  page: readonly M[],
  pageSize: number,
): { results: M[]; hasMore: boolean } {
  const byId = new Map<number, M>();
  for (const m of soFar) byId.set(m.id, m);
  for (const m of page) byId.set(m.id, m);
  const results = [...byId.values()].sort((a, b) => b.id - a.id);
  return { results, hasMore: page.length >= pageSize };
}
