/** The dial pad's rules: what may be dialled, the contact suggestions and what Enter or "Ligar" does. */
import type { Contact } from '../../session/records/contact';

export const LAST_DIALED_KEY = 'dialpad_last_number';
export const DIAL_KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'] as const;
export const DIAL_KEY_LETTERS: Partial<Record<string, string>> = {
  '2': 'ABC',
  '3': 'DEF',
  '4': 'GHI',
  '5': 'JKL',
  '6': 'MNO',
  '7': 'PQRS',
  '8': 'TUV',
  '9': 'WXYZ',
  '0': '+',
};
export const MAX_SUGGESTIONS = 6;

export function isDialableNumber(text: string): boolean {
  return /^[+\d*#][\d*#]*$/.test(text);
}

export function dialSuggestions(contacts: readonly Contact[], text: string): Contact[] {
  const wanted = text.trim().toLowerCase();
  if (!wanted) return [];
  return contacts
    .filter(
      (c) =>
        String(c.display_name ?? '')
          .toLowerCase()
          .includes(wanted) || String(c.extension_number ?? '').includes(wanted),
    )
    .slice(0, MAX_SUGGESTIONS);
}

export type PrimaryAction =
  { kind: 'recall'; number: string } | { kind: 'dial'; number: string } | { kind: 'none' };

export function primaryAction(
  text: string,
  suggestions: readonly Contact[],
  lastNumber: string,
): PrimaryAction {
  const trimmed = text.trim();
  if (!trimmed) return lastNumber ? { kind: 'recall', number: lastNumber } : { kind: 'none' };
  if (isDialableNumber(trimmed)) return { kind: 'dial', number: trimmed };
  const first = suggestions[0];
  if (first?.extension_number) return { kind: 'dial', number: String(first.extension_number) };
  return { kind: 'none' };
}

export function callButtonTitle(connected: boolean, text: string, lastNumber: string): string {
  if (!connected) return 'Telefonia desconectada';
  if (!text.trim() && lastNumber) return `Preencher com o último número (${lastNumber})`;
  return 'Ligar (Enter)';
}

export function readLastDialed(): string {
  try {
    return localStorage.getItem(LAST_DIALED_KEY) ?? '';
  } catch {
    return '';
  }
}

export function writeLastDialed(number: string): void {
  try {
    localStorage.setItem(LAST_DIALED_KEY, number);
  } catch {
    // Storage out of reach: only the recall is lost.
  }
}
