import type { CallHistoryEntry } from './callHistoryStore';
import type { Contact } from '../session/records/contact';

function text(value: unknown): string {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

/** The number under which the other party is looked up among the contacts. */
export function historyContactNumber(entry: CallHistoryEntry): string {
  return text(entry.remote_extension_number) || text(entry.remote_number);
}

export function historyDisplayName(entry: CallHistoryEntry, contactName?: string): string {
  return text(entry.remote_name) || contactName || text(entry.remote_number) || 'Desconhecido';
}

export function contactForEntry(entry: CallHistoryEntry, contacts: readonly Contact[]): Contact | undefined {
  const number = historyContactNumber(entry);
  if (!number) return undefined;
  return contacts.find((c) => String(c?.extension_number ?? '') === number);
}
