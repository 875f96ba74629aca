/** The knowledge assistant's records, its two calls and the pure rules of the selection and the history. */
import { apiClient, type RestEnvelope } from '../../session/apiClient';
import { withTimeLimit } from '../../core/timeLimit';
import { isRecord } from '../../core/guard/shape';

export interface KnowledgeBase {
  id: number;
  name: string;
  ready: boolean;
  sources_count: number;
  description?: string;
}

export interface KnowledgeSource {
  source_id: number | string;
  title?: string;
  url?: string;
  kind: string;
  base_name?: string;
  page_start?: number;
  page_end?: number;
}

export interface ThreadEntry {
  id: number;
  role: 'user' | 'assistant';
  text: string;
  at: string;
  pending?: boolean;
  found?: boolean;
  sources?: KnowledgeSource[];
  error?: string;
}

export interface AskHistoryItem {
  role: 'user' | 'assistant';
  content: string;
}

export interface AskBody {
  question: string;
  base_ids: number[];
  history: AskHistoryItem[];
  linked_id?: string;
}

export const KB_QUESTION_MAX = 1000;
export const KB_HISTORY_CHARS = 3000;
export const KB_HISTORY_ITEMS = 6;
export const KB_ASK_TIMEOUT_MS = 125_000;
export const KB_BASES_POLL_MS = 60_000;
export const KB_SELECTION_KEY = 'quilmo.kb.selected';

export const knowledgeApi = {
  myBases: (): Promise<RestEnvelope> => apiClient.get('/v1/knowledge/bases/mine'),
  // An answer can take the AI provider a long while, but a lost one must not leave the thread waiting.
  ask: (body: AskBody): Promise<RestEnvelope> =>
    withTimeLimit(apiClient.post('/v1/knowledge/ask', { ...body, client: 'quilmo' }), KB_ASK_TIMEOUT_MS),
};

export function kbSelectionStorageKey(email: string): string {
  return `${KB_SELECTION_KEY}.${email || 'anon'}`;
}

export function readKbSelection(email: string): number[] | null {
  try {
    const raw = localStorage.getItem(kbSelectionStorageKey(email));
    if (!raw) return null;
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return null;
    return parsed.filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
  } catch {
    return null;
  }
}

export function writeKbSelection(email: string, selection: number[] | null): void {
  try {
    const key = kbSelectionStorageKey(email);
    if (selection === null) localStorage.removeItem(key);
    else localStorage.setItem(key, JSON.stringify(selection));
  } catch {
    // A full or refused storage only costs the remembered choice.
  }
}

/** The saved choice narrowed to the bases offered now; null (all bases) when nothing or everything is left. */
export function reconcileKbSelection(saved: number[] | null, bases: KnowledgeBase[]): number[] | null {
  if (!saved) return null;
  const offered = new Set(bases.map((b) => b.id));
  const kept = saved.filter((id) => offered.has(id));
  if (kept.length === 0 || kept.length === bases.length) return null;
  return kept;
}

/** The selection after toggling `id`; the same `selected` back when the last chosen base is clicked. */
export function toggleKbSelection(
  selected: number[] | null,
  bases: KnowledgeBase[],
  id: number,
): number[] | null {
  const all = bases.map((b) => b.id);
  const effective = selected ?? all;
  let next: number[];
  if (effective.includes(id)) {
    if (effective.length === 1) return selected;
    next = effective.filter((x) => x !== id);
  } else {
    next = all.filter((x) => x === id || effective.includes(x));
  }
  return next.length === all.length ? null : next;
}

/** What the server is told of the thread so far: the last usable questions and answers, cut to size. */
export function buildAskHistory(thread: ThreadEntry[]): AskHistoryItem[] {
  return thread
    .filter((e) => e.text !== '' && !e.pending && !e.error)
    .slice(-KB_HISTORY_ITEMS)
    .map((e) => ({ role: e.role, content: e.text.slice(0, KB_HISTORY_CHARS) }));
}

export function toAssistantReply(data: unknown): Pick<ThreadEntry, 'text' | 'found' | 'sources' | 'error'> {
  const d = isRecord(data) ? data : {};
  return {
    text: typeof d.answer === 'string' ? d.answer : '',
    found: d.found === true,
    sources: Array.isArray(d.sources) ? (d.sources.filter(isRecord) as unknown as KnowledgeSource[]) : [],
    error: '',
  };
}

/** Bases as the server lists them; entries without a numeric id cannot be chosen and are left out. */
export function parseKnowledgeBases(data: unknown): KnowledgeBase[] | null {
  if (!Array.isArray(data)) return null;
  return data
    .filter((b): b is Record<string, unknown> => isRecord(b) && typeof b.id === 'number')
    .map((b) => ({
      id: b.id as number,
      name: typeof b.name === 'string' ? b.name : '',
      ready: b.ready === true,
      sources_count: typeof b.sources_count === 'number' ? b.sources_count : 0,
      description: typeof b.description === 'string' ? b.description : '',
    }));
}
