import { create } from 'zustand';

export interface WfmCallsRule {
  enforce: boolean;
  inside: boolean;
  next_start_at?: string | null;
  outbound_policy?: string;
  inbound_policy?: string;
}

export interface WfmToday {
  calls?: WfmCallsRule;
  [member: string]: unknown;
}

export type WfmStatus = 'unknown' | 'ready' | 'disabled' | 'none';

export interface WfmTodayState {
  status: WfmStatus;
  today: WfmToday | null;
  set(status: WfmStatus, today?: WfmToday | null): void;
}

export const useWfmTodayStore = create<WfmTodayState>()((set) => ({
  status: 'unknown',
  today: null,
  set: (status, today = null) => set({ status, today }),
}));

export const selectCallsBlocked = (s: Pick<WfmTodayState, 'status' | 'today'>): boolean =>
  s.status === 'ready' && !!s.today && s.today.calls?.enforce === true && s.today.calls?.inside === false;
