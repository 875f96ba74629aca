import { create } from 'zustand';

export type AgentPageTab = 'painel' | 'atendimento' | 'escala';

/** The agent page's tab, which the call panel also sets to lead the agent to the call's transcript. */
export interface AgentPageTabState {
  tab: AgentPageTab;
  setTab(tab: AgentPageTab): void;
}

export const useAgentPageTabStore = create<AgentPageTabState>()((set) => ({
  tab: 'painel',
  setTab: (tab) => set({ tab }),
}));
