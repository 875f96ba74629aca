import { create } from 'zustand';

export type MicProblem = 'muted' | 'volume_zero';

export interface MicGuardState {
  problem: MicProblem | null;
  name: string;
  turningOn: boolean;
  setFinding(problem: MicProblem | null, name: string): void;
  setTurningOn(value: boolean): void;
}

export const useMicGuardStore = create<MicGuardState>()((set) => ({
  problem: null,
  name: '',
  turningOn: false,
  setFinding: (problem, name) => set({ problem, name }),
  setTurningOn: (turningOn) => set({ turningOn }),
}));
