/** Names that carriers put in place of a withheld caller; shown as no name at all. */
export const UNKNOWN_CALLER_PATTERN = /^<?\s*(unknown|anonymous|restricted|unavailable|private)\s*>?$/i;

export function sanitizeCallerName(value: unknown): string {
  if (typeof value !== 'string') return '';
  const trimmed = value.trim();
  return UNKNOWN_CALLER_PATTERN.test(trimmed) ? '' : trimmed;
}

export function isSameNumber(a: string, b: string): boolean {
  const left = (a ?? '').replace(/\D/g, '');
  return left !== '' && left === (b ?? '').replace(/\D/g, '');
}
