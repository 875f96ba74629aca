export type PresenceState = 'available' | 'busy' | 'away' | 'offline';

export const PRESENCE_LABELS: Record<PresenceState, string> = {
  available: 'Disponível',
  busy: 'Ocupado',
  away: 'Ausente',
  offline: 'Offline',
};

export const PRESENCE_DOT_CLASSES: Record<PresenceState, string> = {
  available: 'bg-green-500',
  busy: 'bg-red-500',
  away: 'bg-amber-500',
  offline: 'bg-gray-400 dark:bg-slate-500',
};

export const PRESENCE_TEXT_CLASSES: Record<PresenceState, string> = {
  available: 'text-ok',
  busy: 'text-danger',
  away: 'text-warn',
  offline: 'text-fg-3',
};

const OFFLINE = new Set(['', 'offline', 'unavailable', 'unknown']);
const BUSY = new Set(['inuse', 'busy', 'in_use', 'ringing', 'ringinuse', 'onhold']);
const AWAY = new Set(['away', 'dnd', 'paused']);

/** The hub's raw presence word reduced to the four states the UI draws. */
export function normalizePresence(raw: string | null | undefined): PresenceState {
  const state = (raw ?? '').toLowerCase();
  if (OFFLINE.has(state)) return 'offline';
  if (BUSY.has(state)) return 'busy';
  if (AWAY.has(state)) return 'away';
  return 'available';
}

export function presenceTextClass(state: PresenceState): string {
  return PRESENCE_TEXT_CLASSES[state];
}
