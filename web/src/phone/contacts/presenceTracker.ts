/**
 * When each extension's present presence began, for the life of the window. A presence already in place
 * when it was first seen has no known start, so nobody is shown as "desde" the moment the app opened.
 */
import { normalizePresence, type PresenceState } from '../../core/ui/presence';
import { useSessionStore } from '../../session/sessionStore';

interface PresenceSince {
  presence: PresenceState;
  since: number | null;
}

const presenceSince = new Map<string, PresenceSince>();
let stopTracking: (() => void) | null = null;

export function recordPresenceChanges(map: Readonly<Record<string, string>>, now: number = Date.now()): void {
  for (const [extension, raw] of Object.entries(map ?? {})) {
    const presence = normalizePresence(raw);
    const entry = presenceSince.get(extension);
    if (!entry) presenceSince.set(extension, { presence, since: null });
    else if (entry.presence !== presence) presenceSince.set(extension, { presence, since: now });
  }
}

export function presenceSinceOf(extension: string, presence: PresenceState): number | null {
  const entry = presenceSince.get(extension);
  return entry && entry.presence === presence ? entry.since : null;
}

export function startPresenceTracker(): void {
  if (stopTracking) return;
  recordPresenceChanges(useSessionStore.getState().presenceMap);
  stopTracking = useSessionStore.subscribe((state, previous) => {
    if (state.presenceMap !== previous.presenceMap) recordPresenceChanges(state.presenceMap);
  });
}

/** Tests only: forget everything, as a new window would. */
export function resetPresenceTrackerForTests(): void {
  stopTracking?.();
  stopTracking = null;
  presenceSince.clear();
}
