/** The one live transcript the signed-in user sees, and whether the call UI shows it (users without "agent"). */
import { create } from 'zustand';
import { reduceTranscript, toggleSummaryItem, type TranscriptSession } from './transcriptModel';

export type { TranscriptSession } from './transcriptModel';

export interface TranscriptState {
  session: TranscriptSession | null;
  open: boolean;
  apply(event: string, data: unknown): void;
  setOpen(open: boolean): void;
  toggle(): void;
  /** Merges into the held session; with `linkedId`, only while that call's session is held. */
  patch(fields: Partial<TranscriptSession>, linkedId?: string): void;
  toggleItem(index: number): void;
  reset(): void;
}

export const useTranscriptStore = create<TranscriptState>()((set, get) => ({
  session: null,
  open: false,
  apply: (event, data) => {
    const prev = get().session;
    const next = reduceTranscript(prev, event, data);
    if (next === prev) return;
    const newCall = next != null && (prev == null || prev.linkedId !== next.linkedId);
    set(newCall ? { session: next, open: next.showToAgent } : { session: next });
  },
  setOpen: (open) => set({ open }),
  toggle: () => set((s) => ({ open: !s.open })),
  patch: (fields, linkedId) => {
    const session = get().session;
    if (session && (linkedId === undefined || session.linkedId === linkedId))
      set({ session: { ...session, ...fields } });
  },
  toggleItem: (index) => {
    const session = get().session;
    if (session) set({ session: toggleSummaryItem(session, index) });
  },
  reset: () => set({ session: null, open: false }),
}));
