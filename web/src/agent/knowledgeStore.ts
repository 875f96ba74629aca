import { create } from 'zustand';

export interface KnowledgeBase {
  id: string | number;
  [member: string]: unknown;
}

export interface KnowledgeState {
  /** An answer arrived (or the tenant's refusal is known). */
  loaded: boolean;
  disabled: boolean;
  bases: KnowledgeBase[];
  setBases(bases: KnowledgeBase[]): void;
  setDisabled(): void;
  reset(): void;
}

export const useKnowledgeStore = create<KnowledgeState>()((set) => ({
  loaded: false,
  disabled: false,
  bases: [],
  setBases: (bases) => set({ bases, loaded: true, disabled: false }),
  setDisabled: () => set({ bases: [], loaded: true, disabled: true }),
  reset: () => set({ bases: [], loaded: false, disabled: false }),
}));

export const hasKnowledgeBases = (s: Pick<KnowledgeState, 'bases'>): boolean => s.bases.length > 0;
