import { cutText, TEXT_LIMITS } from '../../core/guard/shape';

/** Names that carriers put in place of a withheld caller; shown as no name at all. */
export const UNKNOWN_CALLER_PATTERN = /^<?\s*(unknown|anonymous|restricted|unavailable|private)\s*>?$/i;

/** The caller's display name from the SIP request, which the far side writes: a name's length at most. */
export function sanitizeCallerName(value: unknown): string {
  if (typeof value !== 'string') return '';
  const trimmed = value.trim();
  return UNKNOWN_CALLER_PATTERN.test(trimmed) ? '' : cutText(trimmed, TEXT_LIMITS.name);
}

/** The caller's number (the URI's user part), empty when it is no text. */
export function callerNumberOf(value: unknown): string {
  return typeof value === 'string' ? cutText(value, TEXT_LIMITS.code) : '';
}

export function isSameNumber(a: string, b: string): boolean {
  const left = (a ?? '').replace(/\D/g, '');
  return left !== '' && left === (b ?? '').replace(/\D/g, '');
}
