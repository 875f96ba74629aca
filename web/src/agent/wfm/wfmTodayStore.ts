/** Today's schedule of the signed-in user, measured on the server's clock through its own skew. */
import { create } from 'zustand';

export interface WfmCallsRule {
  enforce: boolean;
  inside: boolean;
  next_start_at?: string | null;
  next_end_at?: string | null;
  outbound_policy?: string;
  inbound_policy?: string;
}

export interface WfmException {
  kind: string;
  label?: string;
  status?: string;
}

export interface WfmBreak {
  id: string | number;
  name: string;
  required: boolean;
  start: string;
  duration_min: number;
  window_min: number;
  status?: string;
}

export interface WfmShift {
  start: string;
  end: string;
}

export interface WfmToday {
  server_time: string;
  is_agent: boolean;
  schedule: { name: string };
  shift: WfmShift | null;
  segment_now: string;
  exception: WfmException | null;
  next_event: { kind: string; at: string } | null;
  adherence: { pct: number; scheduled_sec: number; adherent_sec: number } | null;
  breaks: WfmBreak[];
  calls: WfmCallsRule;
}

export type WfmStatus = 'unknown' | 'ready' | 'disabled' | 'none';

export interface WfmTodayState {
  status: WfmStatus;
  today: WfmToday | null;
  clockSkewMs: number;
  setToday(today: WfmToday): void;
  setDisabled(): void;
  setNone(): void;
  reset(): void;
}

export const useWfmTodayStore = create<WfmTodayState>()((set) => ({
  status: 'unknown',
  today: null,
  clockSkewMs: 0,
  setToday: (today) => {
    const server = Date.parse(today.server_time);
    set({ status: 'ready', today, clockSkewMs: Number.isFinite(server) ? Date.now() - server : 0 });
  },
  setDisabled: () => set({ status: 'disabled', today: null }),
  setNone: () => set({ status: 'none', today: null }),
  reset: () => set({ status: 'unknown', today: null, clockSkewMs: 0 }),
}));

export const selectCallsBlocked = (s: Pick<WfmTodayState, 'status' | 'today'>): boolean =>
  s.status === 'ready' && !!s.today && s.today.calls?.enforce === true && s.today.calls?.inside === false;

/** The server's now: the local clock less the skew taken at the last load. */
export const serverNowMs = (clockSkewMs: number): number => Date.now() - clockSkewMs;
