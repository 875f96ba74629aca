/** The directory as the contacts page shows it: presence groups, search folding, filters, counts, dates. */
import type { ChipTone } from '../../core/ui/Chip';
import { normalizePresence, type PresenceState } from '../../core/ui/presence';
import type { Contact } from '../../session/records/contact';

export type PresenceGroup = 'online' | 'away' | 'offline';
export type PresenceFilter = 'all' | PresenceGroup;
export type ContactsViewMode = 'grid' | 'list';

export const CONTACTS_VIEW_KEY = 'qlm:contacts:view';
export const ALL_DEPARTMENTS = '';
export const CONTACT_HISTORY_LIMIT = 5;

export const PRESENCE_TONES: Record<PresenceState, ChipTone> = {
  available: 'ok',
  busy: 'danger',
  away: 'warn',
  offline: 'neutral',
};

export const PRESENCE_FILTERS: ReadonlyArray<{ key: PresenceFilter; label: string }> = [
  { key: 'all', label: 'Todos' },
  { key: 'online', label: 'Online' },
  { key: 'away', label: 'Ausentes' },
  { key: 'offline', label: 'Offline' },
];

export function presenceGroup(presence: PresenceState): PresenceGroup {
  if (presence === 'available' || presence === 'busy') return 'online';
  return presence === 'away' ? 'away' : 'offline';
}

export function readViewMode(): ContactsViewMode {
  try {
    return localStorage.getItem(CONTACTS_VIEW_KEY) === 'list' ? 'list' : 'grid';
  } catch {
    return 'grid';
  }
}

export function writeViewMode(mode: ContactsViewMode): void {
  try {
    localStorage.setItem(CONTACTS_VIEW_KEY, mode);
  } catch {
    // Without storage the choice lasts as long as the page.
  }
}

export function foldContactText(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

const collator = new Intl.Collator('pt-BR', { sensitivity: 'base' });
export function compareContactsByName(a: Contact, b: Contact): number {
  return collator.compare(String(a.display_name ?? ''), String(b.display_name ?? ''));
}

export interface ShownContact extends Contact {
  presence: PresenceState;
}

export interface ContactsView {
  all: ShownContact[];
  departments: string[];
  /** The department filter in force: the chosen one, or all when it left the directory. */
  department: string;
  filtered: ShownContact[];
  counts: Record<PresenceFilter, number>;
  shown: ShownContact[];
  onlineTotal: number;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : v == null ? '' : String(v));

export function buildContactsView(
  contacts: readonly Contact[],
  presenceMap: Readonly<Record<string, string>>,
  search: string,
  department: string,
  filter: PresenceFilter,
): ContactsView {
  const all = contacts
    .filter((c) => c && typeof c === 'object')
    .map((c) => ({ ...c, presence: normalizePresence(presenceMap[str(c.extension_number)]) }))
    .sort(compareContactsByName);
  const departments = Array.from(
    new Set(all.map((c) => str(c.department_name)).filter((d) => d !== '')),
  ).sort((a, b) => collator.compare(a, b));
  const dept =
    department !== ALL_DEPARTMENTS && departments.includes(department) ? department : ALL_DEPARTMENTS;
  const query = foldContactText(search.trim());
  const filtered = all.filter((c) => {
    if (dept && str(c.department_name) !== dept) return false;
    if (!query) return true;
    const depName = str(c.department_name);
    return (
      foldContactText(str(c.display_name)).includes(query) ||
      str(c.extension_number).includes(query) ||
      (depName !== '' && foldContactText(depName).includes(query))
    );
  });
  const counts: Record<PresenceFilter, number> = { all: filtered.length, online: 0, away: 0, offline: 0 };
  for (const c of filtered) counts[presenceGroup(c.presence)] += 1;
  const shown = filter === 'all' ? filtered : filtered.filter((c) => presenceGroup(c.presence) === filter);
  const onlineTotal = all.filter((c) => presenceGroup(c.presence) === 'online').length;
  return { all, departments, department: dept, filtered, counts, shown, onlineTotal };
}

export function contactsCountText(total: number, online: number): string {
  return `${total} ${total === 1 ? 'contato' : 'contatos'} · ${online} online`;
}

const two = (n: number) => String(n).padStart(2, '0');
const DAY_MS = 86_400_000;
const midnight = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

export function formatTimeOfDay(at: Date): string {
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function contactDaysAgo(at: Date, now: Date = new Date()): number {
  return Math.round((midnight(now) - midnight(at)) / DAY_MS);
}

export function contactDayLabel(at: Date, now: Date = new Date()): string {
  const days = contactDaysAgo(at, now);
  if (days === 0) return 'Hoje';
  if (days === 1) return 'Ontem';
  if (days >= 2 && days <= 6) {
    const name = at.toLocaleDateString('pt-BR', { weekday: 'short' }).replace(/\.$/, '');
    return name.charAt(0).toUpperCase() + name.slice(1);
  }
  const dm = `${two(at.getDate())}/${two(at.getMonth() + 1)}`;
  return at.getFullYear() === now.getFullYear() && days > 0 ? dm : `${dm}/${at.getFullYear()}`;
}

export function contactDayTime(at: Date, now: Date = new Date()): string {
  return `${contactDayLabel(at, now)} ${formatTimeOfDay(at)}`;
}

export function formatSince(at: Date, now: Date = new Date()): string {
  return contactDaysAgo(at, now) === 0 ? formatTimeOfDay(at) : contactDayTime(at, now);
}

export function firstName(name: string): string {
  const trimmed = name.trim();
  return trimmed.split(/\s+/)[0] || name;
}
