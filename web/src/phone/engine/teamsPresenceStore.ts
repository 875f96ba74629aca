import { create } from 'zustand';

/** Whether the Teams companion is online; while it is, the companion rather than this window handles ringing. */
export interface TeamsPresenceState {
  teamsOnline: boolean;
  setTeamsOnline(value: boolean): void;
}

export const useTeamsPresenceStore = create<TeamsPresenceState>()((set) => ({
  teamsOnline: false,
  setTeamsOnline: (teamsOnline) => set({ teamsOnline }),
}));
