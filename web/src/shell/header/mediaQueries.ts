import { useSyncExternalStore } from 'react';
import { COMPACT_MEDIA_QUERY } from '../../core/ui/useIsCompact';

export { COMPACT_MEDIA_QUERY };
/** Narrow: side panels stack or hide. */
export const NARROW_MEDIA_QUERY = '(max-width: 1023.98px)';

export interface MediaSource {
  subscribe(notify: () => void): () => void;
  matches(): boolean;
}

/** One media-query list per query, for the life of the document. */
export function createMediaSource(query: string): MediaSource {
  const list =
    typeof window !== 'undefined' && typeof window.matchMedia === 'function'
      ? window.matchMedia(query)
      : null;
  return {
    subscribe: (notify) => {
      if (!list) return () => undefined;
      list.addEventListener('change', notify);
      return () => list.removeEventListener('change', notify);
    },
    matches: () => list?.matches ?? false,
  };
}

const compactSource = createMediaSource(COMPACT_MEDIA_QUERY);
const narrowSource = createMediaSource(NARROW_MEDIA_QUERY);

const never = () => false;

/** The compact layout: the window is at most 767.98 px wide. */
export function useIsCompact(): boolean {
  return useSyncExternalStore(compactSource.subscribe, compactSource.matches, never);
}

/** At most 1023.98 px wide. */
export function useIsNarrow(): boolean {
  return useSyncExternalStore(narrowSource.subscribe, narrowSource.matches, never);
}

export function isNarrowNow(): boolean {
  return narrowSource.matches();
}
