/**
 * The rules of the transfer and add-participant picker, apart from its drawing: what a typed query may
 * dial, which contacts and recent numbers are offered, what Enter chooses, and when a choice is the party
 * already on the line.
 */
import { normalizePresence } from '../../core/ui/presence';
import type { Contact } from '../../session/records/contact';
import { isSameNumber } from '../engine/callerName';

export const PICKER_CONTACTS_BROWSE = 6;
export const PICKER_CONTACTS_SEARCH = 8;
export const PICKER_RECENT = 4;

const DIALABLE = /^[+\d*#][\d*# -]*$/;

/** A typed number: dial characters, blanks and hyphens, with at least two digits. */
export function isDialableQuery(query: string): boolean {
  const q = query.trim();
  return DIALABLE.test(q) && (q.match(/\d/g)?.length ?? 0) >= 2;
}

/** The number as it is sent: without blanks and hyphens. */
export function cleanPickedNumber(number: string): string {
  return number.trim().replace(/[\s-]/g, '');
}

export function pickerContacts(
  contacts: readonly Contact[],
  presenceMap: Readonly<Record<string, string>>,
  query: string,
): Contact[] {
  const q = query.trim().toLowerCase();
  if (!q) {
    const available = (c: Contact) =>
      normalizePresence(presenceMap[String(c.extension_number)]) === 'available' ? 0 : 1;
    return contacts
      .slice()
      .sort((a, b) => available(a) - available(b) || a.display_name.localeCompare(b.display_name))
      .slice(0, PICKER_CONTACTS_BROWSE);
  }
  return contacts
    .filter(
      (c) =>
        (c.display_name ?? '').toLowerCase().includes(q) ||
        String(c.extension_number ?? '')
          .toLowerCase()
          .includes(q),
    )
    .slice(0, PICKER_CONTACTS_SEARCH);
}

export interface RecentNumber {
  number: string;
  name: string;
}

/** The newest distinct numbers of the history, leaving out the party on the line. */
export function pickerRecentNumbers(
  entries: ReadonlyArray<{ remote_number: string; remote_name?: string | null }>,
  remoteNumber: string,
): RecentNumber[] {
  const taken = new Set<string>();
  const out: RecentNumber[] = [];
  for (const entry of entries) {
    if (out.length >= PICKER_RECENT) break;
    const number = entry.remote_number;
    if (!number || taken.has(number) || isSameNumber(number, remoteNumber)) continue;
    taken.add(number);
    out.push({ number, name: entry.remote_name ?? '' });
  }
  return out;
}

/** What Enter in the search field chooses: the typed number, else the first contact listed, else nothing. */
export function pickerEnterChoice(query: string, listed: readonly Contact[]): string | null {
  if (isDialableQuery(query)) return query.trim();
  if (listed.length) return String(listed[0].extension_number);
  return null;
}

/** The error line for a choice of the party already on the line, or null when the choice may go ahead. */
export function duplicateText(number: string, remoteNumber: string, remoteName: string): string | null {
  if (!isSameNumber(number, remoteNumber)) return null;
  const who = remoteName && remoteName !== remoteNumber ? remoteName : number;
  return `${who} já está na chamada.`;
}

export type PickerIntent = 'transfer' | 'conference';
export type PickerMode = 'direct' | 'warm';

/** Where a chosen number goes: a consultation for additions and supervised transfers, else a direct one. */
export function pickerRoute(intent: PickerIntent, mode: PickerMode): 'attended' | 'blind' {
  return intent === 'conference' || mode === 'warm' ? 'attended' : 'blind';
}

export function pickerFooter(intent: PickerIntent, mode: PickerMode): string {
  if (intent === 'conference') return 'O participante entra na conferência ao atender';
  return mode === 'warm' ? 'Você fala com o destino antes de concluir' : 'A chamada é passada imediatamente';
}
