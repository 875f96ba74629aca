/** Light: shade 100 background, 700 text. Dark: shade 900 at 60 % behind 200 text. */
export const AVATAR_PALETTE = [
  'bg-blue-100 text-blue-700 dark:bg-blue-900/60 dark:text-blue-200',
  'bg-emerald-100 text-emerald-700 dark:bg-emerald-900/60 dark:text-emerald-200',
  'bg-violet-100 text-violet-700 dark:bg-violet-900/60 dark:text-violet-200',
  'bg-orange-100 text-orange-700 dark:bg-orange-900/60 dark:text-orange-200',
  'bg-pink-100 text-pink-700 dark:bg-pink-900/60 dark:text-pink-200',
  'bg-teal-100 text-teal-700 dark:bg-teal-900/60 dark:text-teal-200',
  'bg-indigo-100 text-indigo-700 dark:bg-indigo-900/60 dark:text-indigo-200',
  'bg-rose-100 text-rose-700 dark:bg-rose-900/60 dark:text-rose-200',
] as const;

/**
 * A stable colour per name. Only the shifted term wraps to 32 bits; the running value does not,
 * which is what keeps the colours of existing contacts where users have learnt them.
 */
export function avatarColorFor(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i += 1) {
    h = name.charCodeAt(i) + (h << 5) - h;
  }
  return AVATAR_PALETTE[Math.abs(h) % AVATAR_PALETTE.length];
}

const PHONE_LIKE = /^[+\d\s()-]+$/;

/** Up to two letters for a name; "#" for a telephone number; "?" for nothing. */
export function avatarInitials(name: string | null | undefined): string {
  const trimmed = (name ?? '').trim();
  if (trimmed === '') return '?';
  if (PHONE_LIKE.test(trimmed)) return '#';
  const words = trimmed.split(/\s+/);
  const first = Array.from(words[0])[0];
  const last = words.length > 1 ? Array.from(words[words.length - 1])[0] : '';
  return (first + last).toUpperCase();
}
