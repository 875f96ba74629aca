/** The bases the user may ask, the chosen ones (remembered per e-mail) and the question-and-answer thread. */
import { create } from 'zustand';
import { HttpError } from '../../session/apiClient';
import { useSessionStore } from '../../session/sessionStore';
import { appLog } from '../../core/log/appLog';
import { useTranscriptStore } from '../transcript/transcriptStore';
import {
  buildAskHistory,
  KB_QUESTION_MAX,
  knowledgeApi,
  readKbSelection,
  reconcileKbSelection,
  toAssistantReply,
  toggleKbSelection,
  writeKbSelection,
  type KnowledgeBase,
  type ThreadEntry,
} from './knowledgeModel';

export type { KnowledgeBase, KnowledgeSource, ThreadEntry } from './knowledgeModel';

export interface KnowledgeFields {
  loaded: boolean;
  disabled: boolean;
  bases: KnowledgeBase[];
  selected: number[] | null;
  thread: ThreadEntry[];
  busy: boolean;
}

export interface KnowledgeState extends KnowledgeFields {
  setBases(bases: KnowledgeBase[]): void;
  setDisabled(): void;
  toggleBase(id: number): void;
  selectAll(): void;
  ask(text: string): Promise<void>;
  clear(): void;
  reset(): void;
}

const initial = (): KnowledgeFields => ({
  loaded: false,
  disabled: false,
  bases: [],
  selected: null,
  thread: [],
  busy: false,
});

// Ids stay unique for the life of the page, so an answer can never land on an entry of a later thread.
let threadEntrySeq = 1;

const email = () => useSessionStore.getState().userEmail;

function failureCode(e: unknown): { code: string; status: number | null } {
  if (e instanceof HttpError && e.status > 0) return { code: e.error?.code || 'error', status: e.status };
  return { code: 'network', status: null };
}

export const useKnowledgeStore = create<KnowledgeState>()((set, get) => ({
  ...initial(),
  setBases: (bases) => {
    const s = get();
    const source = s.loaded ? s.selected : readKbSelection(email());
    set({ bases, loaded: true, disabled: false, selected: reconcileKbSelection(source, bases) });
  },
  setDisabled: () => set({ loaded: true, disabled: true, bases: [], selected: null }),
  toggleBase: (id) => {
    const s = get();
    const next = toggleKbSelection(s.selected, s.bases, id);
    if (next === s.selected) return;
    writeKbSelection(email(), next);
    set({ selected: next });
  },
  selectAll: () => {
    writeKbSelection(email(), null);
    set({ selected: null });
  },
  ask: async (text) => {
    const question = text.trim().slice(0, KB_QUESTION_MAX);
    const s = get();
    if (!question || s.busy || s.bases.length === 0) return;
    const history = buildAskHistory(s.thread);
    const n = threadEntrySeq;
    threadEntrySeq += 2;
    const now = new Date().toISOString();
    set({
      busy: true,
      thread: [
        ...s.thread,
        { id: n, role: 'user', text: question, at: now },
        { id: n + 1, role: 'assistant', text: '', at: now, pending: true },
      ],
    });
    const session = useTranscriptStore.getState().session;
    const linkedId = session && !session.ended ? session.linkedId : '';
    let outcome: Pick<ThreadEntry, 'text' | 'found' | 'sources' | 'error'>;
    try {
      const answer = await knowledgeApi.ask({
        question,
        base_ids: s.selected ?? [],
        history,
        ...(linkedId ? { linked_id: linkedId } : {}),
      });
      outcome =
        answer?.success && answer.data != null
          ? toAssistantReply(answer.data)
          : { text: '', error: answer?.error?.code || 'error' };
    } catch (e) {
      const { code, status } = failureCode(e);
      appLog.warn('kb_ask_failed', { code, status });
      outcome = { text: '', error: code };
    }
    const at = new Date().toISOString();
    set((cur) => {
      const thread = cur.thread.map((e) => (e.id === n + 1 ? { ...e, ...outcome, pending: false, at } : e));
      // After a clear a newer question may be in flight: its wait is not over.
      return { thread, busy: thread.some((e) => e.pending) };
    });
  },
  clear: () => set({ thread: [] }),
  reset: () => set(initial()),
}));

export const hasKnowledgeBases = (s: Pick<KnowledgeState, 'bases'>): boolean => s.bases.length > 0;
