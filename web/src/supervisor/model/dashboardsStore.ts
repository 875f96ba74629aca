/**
 * Every user's dashboards document, kept in local storage under the user key so one browser profile can
 * hold the documents of several servers and users side by side. Readers validate; the store never does.
 */
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { useSessionStore } from '../../session/sessionStore';
import type { DashboardsModel } from './dashboardModel';

export const DASHBOARDS_STORAGE_KEY = 'quilmo-dashboards';

export interface DashboardsState {
  byUser: Record<string, DashboardsModel>;
  /**
   * User keys whose stored document has changes the server has not confirmed. Kept with the documents so
   * a write lost at unmount or by closing the program is still made at the next read.
   */
  unsaved: Record<string, true>;
  presentation: boolean;
  save(userKey: string, model: DashboardsModel): void;
  setUnsaved(userKey: string, unsaved: boolean): void;
  setPresentation(value: boolean): void;
}

export const useDashboardsStore = create<DashboardsState>()(
  persist(
    (set) => ({
      byUser: {},
      unsaved: {},
      presentation: false,
      save: (userKey, model) => set((s) => ({ byUser: { ...s.byUser, [userKey]: model } })),
      setUnsaved: (userKey, unsaved) =>
        set((s) => {
          if (!!s.unsaved[userKey] === unsaved) return s;
          const next = { ...s.unsaved };
          if (unsaved) next[userKey] = true;
          else delete next[userKey];
          return { unsaved: next };
        }),
      setPresentation: (presentation) => set({ presentation }),
    }),
    {
      name: DASHBOARDS_STORAGE_KEY,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ byUser: s.byUser, unsaved: s.unsaved }),
    },
  ),
);

export function dashboardsUserKey(apiBaseUrl: string, userEmail: string): string {
  return `${apiBaseUrl}|${userEmail}`.toLowerCase();
}

export function useDashboardsUserKey(): string {
  return useSessionStore((s) => dashboardsUserKey(s.apiBaseUrl ?? '', s.userEmail ?? ''));
}
