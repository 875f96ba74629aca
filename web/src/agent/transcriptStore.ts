/**
 * The live transcript of the current call and whether its drawer is shown. The agent workspace fills the
 * session from the hub's transcript events; the call panel only reads it and opens or closes the drawer.
 */
import { create } from 'zustand';

export interface TranscriptLine {
  speaker: string;
  text: string;
}

export interface TranscriptSession {
  callId: string;
  lines: TranscriptLine[];
  summary?: string;
}

export interface TranscriptState {
  session: TranscriptSession | null;
  open: boolean;
  setSession(session: TranscriptSession | null): void;
  setOpen(open: boolean): void;
  toggle(): void;
}

export const useTranscriptStore = create<TranscriptState>()((set) => ({
  session: null,
  open: false,
  setSession: (session) => set({ session }),
  setOpen: (open) => set({ open }),
  toggle: () => set((s) => ({ open: !s.open })),
}));
