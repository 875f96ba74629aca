import { useMediaQuery } from './useMediaQuery';

/** The compact (phone-width) layout. */
export const COMPACT_MEDIA_QUERY = '(max-width: 767.98px)';

export function useIsCompact(): boolean {
  return useMediaQuery(COMPACT_MEDIA_QUERY);
}
