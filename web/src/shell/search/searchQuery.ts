import type { Contact } from '../../session/records/contact';

/** The most contact rows the palette shows. */
export const SEARCH_CONTACT_LIMIT = 8;

const NUMBER_START = /^[0-9+*#]/;
const NUMBER_REST = /^[0-9*# -]*$/;

/**
 * Whether the query reads as something to dial: it starts with a digit, "+", "*" or "#", goes on with
 * digits, "*", "#", blanks and dashes only, and holds at least two digits.
 */
export function isNumberQuery(query: string): boolean {
  if (!NUMBER_START.test(query) || !NUMBER_REST.test(query.slice(1))) return false;
  return (query.match(/[0-9]/g)?.length ?? 0) >= 2;
}

/** The number as it is dialled: without the blanks and dashes people type for reading. */
export function dialableNumber(query: string): string {
  return query.replace(/[\s-]/g, '');
}

/** Contacts whose name or extension contains the query, in directory order, at most the limit. */
export function contactHits(contacts: readonly Contact[], query: string): Contact[] {
  if (query === '') return [];
  const needle = query.toLowerCase();
  const hits: Contact[] = [];
  for (const contact of contacts) {
    const name = String(contact?.display_name ?? '').toLowerCase();
    const extension = String(contact?.extension_number ?? '').toLowerCase();
    if (name.includes(needle) || extension.includes(needle)) {
      hits.push(contact);
      if (hits.length === SEARCH_CONTACT_LIMIT) break;
    }
  }
  return hits;
}
