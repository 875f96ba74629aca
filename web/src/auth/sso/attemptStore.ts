import { create } from 'zustand';
import { isAttemptAnswer, type SsoAttempt, type SsoReturnLink } from './attempt';

export interface SsoAttemptState {
  attempt: SsoAttempt | null;
  answer: SsoReturnLink | null;
  /** Makes `attempt` the running one, dropping any earlier attempt and answer. */
  begin(attempt: SsoAttempt): void;
  /** Keeps the link as the answer when it belongs to the running attempt and none is held yet. */
  deliver(link: SsoReturnLink, now?: number): boolean;
  /** Hands out the attempt with its answer and empties the store; null until an answer is held. */
  take(): { attempt: SsoAttempt; link: SsoReturnLink } | null;
  cancel(): void;
}

/** In memory only: closing the application ends every attempt. */
export const useSsoAttemptStore = create<SsoAttemptState>()((set, get) => ({
  attempt: null,
  answer: null,
  begin: (attempt) => set({ attempt, answer: null }),
  deliver: (link, now = Date.now()) => {
    const { attempt, answer } = get();
    if (answer !== null || !isAttemptAnswer(attempt, link, now)) return false;
    set({ answer: link });
    return true;
  },
  take: () => {
    const { attempt, answer } = get();
    if (attempt === null || answer === null) return null;
    set({ attempt: null, answer: null });
    return { attempt, link: answer };
  },
  cancel: () => set({ attempt: null, answer: null }),
}));
