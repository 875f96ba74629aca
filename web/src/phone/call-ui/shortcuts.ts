/** Keyboard shortcuts: the switch, the bindings, the catalogue of actions, and the key-event matching. */
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { bool, checkShape, dict, optional, record, text } from '../../core/guard/shape';

export const SHORTCUTS_STORAGE_KEY = 'qev-uc-shortcuts';

export type ShortcutAction =
  | 'answer'
  | 'reject'
  | 'hangup'
  | 'mute'
  | 'hold'
  | 'transfer'
  | 'addParticipant'
  | 'dtmf'
  | 'swap'
  | 'completeTransfer'
  | 'transcript'
  | 'globalSearch';

export interface ShortcutActionInfo {
  action: ShortcutAction;
  label: string;
  hint?: string;
  group: string;
}

export const SHORTCUT_ACTIONS: readonly ShortcutActionInfo[] = [
  { action: 'answer', label: 'Atender chamada', hint: 'enquanto toca', group: 'Chamada' },
  { action: 'reject', label: 'Recusar chamada', hint: 'enquanto toca', group: 'Chamada' },
  { action: 'hangup', label: 'Desligar', hint: 'ou cancelar a consulta', group: 'Chamada' },
  { action: 'mute', label: 'Mudo / ativar microfone', group: 'Chamada' },
  { action: 'hold', label: 'Espera / retomar', group: 'Chamada' },
  { action: 'transfer', label: 'Transferir', group: 'Chamada' },
  { action: 'addParticipant', label: 'Adicionar participante', group: 'Chamada' },
  { action: 'dtmf', label: 'Abrir teclado DTMF', group: 'Chamada' },
  { action: 'swap', label: 'Trocar de participante', hint: 'na consulta', group: 'Chamada' },
  { action: 'completeTransfer', label: 'Concluir transferência', hint: 'na consulta', group: 'Chamada' },
  {
    action: 'transcript',
    label: 'Abrir o atendimento (transcrição ao vivo e resumo)',
    hint: 'Tandu em Tempo Real',
    group: 'Chamada',
  },
  { action: 'globalSearch', label: 'Buscar no Quilmo', group: 'Geral' },
];

export const DEFAULT_SHORTCUTS: Readonly<Record<ShortcutAction, string>> = {
  answer: 'Enter',
  reject: 'Escape',
  hangup: 'Ctrl+D',
  mute: 'M',
  hold: 'H',
  transfer: 'T',
  addParticipant: 'A',
  dtmf: 'K',
  swap: 'S',
  completeTransfer: 'Ctrl+Enter',
  transcript: 'L',
  globalSearch: 'Ctrl+K',
};

export interface ShortcutsState {
  enabled: boolean;
  bindings: Record<ShortcutAction, string>;
  setEnabled(value: boolean): void;
  setBinding(action: ShortcutAction, combination: string): void;
  resetBindings(): void;
}

const STORED_SHORTCUTS = record({ enabled: optional(bool), bindings: optional(dict(text('code'))) });

export const useShortcutsStore = create<ShortcutsState>()(
  persist(
    (set) => ({
      enabled: false,
      bindings: { ...DEFAULT_SHORTCUTS },
      setEnabled: (enabled) => set({ enabled }),
      setBinding: (action, combination) =>
        set((s) => ({ bindings: { ...s.bindings, [action]: combination } })),
      resetBindings: () => set({ bindings: { ...DEFAULT_SHORTCUTS } }),
    }),
    {
      name: SHORTCUTS_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ enabled: s.enabled, bindings: s.bindings }),
      // An action added after the record was written keeps its default; a stored binding always wins. A
      // record of another shape (written by hand, or damaged) counts as none.
      merge: (persisted, current) => {
        const checked = checkShape(STORED_SHORTCUTS, persisted ?? {});
        const stored = (checked.ok ? checked.value : {}) as Partial<ShortcutsState>;
        return {
          ...current,
          ...(typeof stored.enabled === 'boolean' ? { enabled: stored.enabled } : {}),
          bindings: { ...DEFAULT_SHORTCUTS, ...(stored.bindings ?? {}) },
        };
      },
    },
  ),
);

const NOT_A_KEY = new Set([
  'Control',
  'Shift',
  'Alt',
  'Meta',
  'AltGraph',
  'CapsLock',
  'Unidentified',
  'Dead',
]);

export function normalizeKeyName(key: string): string {
  if (key === ' ') return 'Space';
  return key.length === 1 ? key.toUpperCase() : key;
}

type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

export function shortcutFromEvent(event: KeyPress): string | null {
  if (NOT_A_KEY.has(event.key)) return null;
  const parts: string[] = [];
  if (event.ctrlKey || event.metaKey) parts.push('Ctrl');
  if (event.altKey) parts.push('Alt');
  if (event.shiftKey) parts.push('Shift');
  parts.push(normalizeKeyName(event.key));
  return parts.join('+');
}

export function matchesShortcut(event: KeyPress, combination: string | null | undefined): boolean {
  if (!combination) return false;
  const pieces = combination.split('+');
  const key = pieces[pieces.length - 1];
  const modifiers = new Set(pieces.slice(0, -1));
  if (modifiers.has('Ctrl') !== (event.ctrlKey || event.metaKey)) return false;
  if (modifiers.has('Alt') !== event.altKey) return false;
  if (modifiers.has('Shift') !== event.shiftKey) return false;
  return normalizeKeyName(event.key) === key;
}

export function isTypingTarget(event: Pick<Event, 'target'>): boolean {
  const target = event.target;
  if (!(target instanceof HTMLElement)) return false;
  return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable === true;
}
