import { create } from 'zustand';

export type FlashTone = 'info' | 'error';

export const FLASH_DURATIONS_MS: Record<FlashTone, number> = { info: 2500, error: 5000 };

export interface FlashItem {
  id: number;
  text: string;
  tone: FlashTone;
}

interface FlashState {
  items: FlashItem[];
  flash: (text: string, tone?: FlashTone) => void;
  dismiss: (id: number) => void;
}

// Ids only ever grow, so the timer of a replaced message cannot remove its successor.
let lastId = 0;

export const useFlashStore = create<FlashState>()((set, get) => ({
  items: [],
  flash: (text, tone = 'info') => {
    lastId += 1;
    const id = lastId;
    const others = get().items.filter((item) => item.text !== text);
    set({ items: [...others.slice(-2), { id, text, tone }] });
    setTimeout(() => get().dismiss(id), FLASH_DURATIONS_MS[tone]);
  },
  dismiss: (id) => {
    const items = get().items;
    if (items.some((item) => item.id === id)) set({ items: items.filter((item) => item.id !== id) });
  },
}));

/** A short message at the bottom of the window that goes away by itself. */
export function showFlash(text: string, tone: FlashTone = 'info'): void {
  useFlashStore.getState().flash(text, tone);
}
