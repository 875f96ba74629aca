import { clsx, type ClassValue } from 'clsx';
import { twMerge } from 'tailwind-merge';

/** Joins class names; of two conflicting utilities the later one wins, so callers can override a widget's own. */
export function cn(...parts: ClassValue[]): string {
  return twMerge(clsx(parts));
}
