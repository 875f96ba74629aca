/** Pure rules of the call history: order, cursors, merging, filters, search, labels, error kinds. */
import { sanitizeCallerName } from '../engine/callerName';

export type CallHistoryStatus =
  'answered' | 'missed' | 'rejected' | 'answered_elsewhere' | 'no_answer' | 'busy' | 'failed';

export interface CallHistoryEntry {
  id: number;
  started_at: string;
  status: CallHistoryStatus | string;
  direction: 'inbound' | 'outbound' | string;
  remote_number: string;
  remote_name: string;
  remote_extension_number?: string;
  via_kind?: string;
  via_name?: string;
  via_number?: string;
  talk_seconds: number;
}

export interface CallHistoryPage {
  entries?: CallHistoryEntry[];
  has_more?: boolean;
  missed_seen_at?: string | null;
  missed_unseen?: number;
  cleared_before?: string | null;
  filters_applied?: boolean;
}

export type CallHistoryFilter = 'all' | 'missed' | 'inbound' | 'outbound';

export interface HistoryCursor {
  before: string;
  before_id: number;
}

export const HISTORY_CACHE_MAX = 100;
export const HISTORY_CACHE_VERSION = 1;
export const HISTORY_REFRESH_MIN_MS = 5000;
export const HISTORY_SEARCH_MAX = 80;

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

export function compareCallHistoryEntries(a: CallHistoryEntry, b: CallHistoryEntry): number {
  const sa = str(a.started_at);
  const sb = str(b.started_at);
  if (sa === sb) return b.id - a.id;
  return sa < sb ? 1 : -1;
}

export function normalizeHistoryEntry(entry: CallHistoryEntry): CallHistoryEntry {
  const name = sanitizeCallerName(entry.remote_name);
  return name === entry.remote_name ? entry : { ...entry, remote_name: name };
}

export function mergeCallHistory(
  base: readonly CallHistoryEntry[],
  incoming: readonly CallHistoryEntry[],
  keep: (e: CallHistoryEntry) => boolean = () => true,
): CallHistoryEntry[] {
  const byId = new Map<number, CallHistoryEntry>();
  for (const e of base) byId.set(e.id, e);
  for (const e of incoming) byId.set(e.id, e);
  return [...byId.values()].filter(keep).sort(compareCallHistoryEntries);
}

export function historyCursor(list: readonly CallHistoryEntry[]): HistoryCursor | null {
  if (!list.length) return null;
  const oldest = [...list].sort(compareCallHistoryEntries)[list.length - 1];
  return { before: oldest.started_at, before_id: oldest.id };
}

export function isOlderThanCursor(entry: CallHistoryEntry, cursor: HistoryCursor): boolean {
  const s = str(entry.started_at);
  return s < cursor.before || (s === cursor.before && entry.id < cursor.before_id);
}

/** A fresh first page against what is loaded: keep the older loaded entries only when the page reaches them. */
export function reconcileHistoryPage(
  loaded: readonly CallHistoryEntry[],
  page: readonly CallHistoryEntry[],
  hasMore: boolean,
): { entries: CallHistoryEntry[]; keptOlder: boolean } {
  const fresh = mergeCallHistory([], page);
  if (!fresh.length || !hasMore || !loaded.length) return { entries: fresh, keptOlder: false };
  const oldestFresh = fresh[fresh.length - 1].started_at;
  const latestLoaded = loaded.reduce((m, e) => (e.started_at > m ? e.started_at : m), '');
  if (oldestFresh > latestLoaded) return { entries: fresh, keptOlder: false };
  const cursor = historyCursor(fresh) as HistoryCursor;
  const older = loaded.filter((e) => isOlderThanCursor(e, cursor));
  return { entries: mergeCallHistory(older, fresh), keptOlder: older.length > 0 };
}

export function matchesHistoryFilter(
  entry: CallHistoryEntry,
  filter: CallHistoryFilter,
  showElsewhere: boolean,
): boolean {
  if (entry.status === 'answered_elsewhere' && !showElsewhere) return false;
  switch (filter) {
    case 'missed':
      return entry.status === 'missed' || entry.status === 'rejected';
    case 'inbound':
      return entry.direction === 'inbound' && entry.status === 'answered';
    case 'outbound':
      return entry.direction === 'outbound';
    default:
      return true;
  }
}
export const isHistoryEntryListed = matchesHistoryFilter;

export function matchesHistoryText(entry: CallHistoryEntry, text: string, contactName?: string): boolean {
  const wanted = text.trim().toLowerCase();
  if (!wanted) return true;
  return [
    entry.remote_name,
    contactName,
    entry.remote_number,
    entry.remote_extension_number,
    entry.via_name,
  ].some((v) => str(v).toLowerCase().includes(wanted));
}

export function needsHistoryView(filter: CallHistoryFilter, text: string): boolean {
  return filter !== 'all' || text.trim() !== '';
}

export function historyFilterParams(filter: CallHistoryFilter, text: string): { kind?: string; q?: string } {
  const params: { kind?: string; q?: string } = {};
  if (filter !== 'all') params.kind = filter;
  const q = text.trim().slice(0, HISTORY_SEARCH_MAX);
  if (q) params.q = q;
  return params;
}

export function historyViewKey(filter: CallHistoryFilter, text: string, showElsewhere: boolean): string {
  return `${filter}|${text.trim().toLowerCase()}|${showElsewhere ? '1' : '0'}`;
}

export function isUnseenMissed(entry: CallHistoryEntry, seenAt: string | null): boolean {
  return entry.status === 'missed' && (!seenAt || str(entry.started_at) > seenAt);
}

export function countMissedSince(list: readonly CallHistoryEntry[], seenAt: string | null): number {
  return list.filter((e) => isUnseenMissed(e, seenAt)).length;
}

export type CallKind =
  'missed' | 'rejected' | 'inbound' | 'outbound' | 'no_answer' | 'busy' | 'failed' | 'elsewhere';

export function callKind(entry: CallHistoryEntry): CallKind {
  switch (entry.status) {
    case 'missed':
    case 'rejected':
    case 'no_answer':
    case 'busy':
    case 'failed':
      return entry.status;
    case 'answered_elsewhere':
      return 'elsewhere';
    default:
      return entry.direction === 'inbound' ? 'inbound' : 'outbound';
  }
}

export const CALL_KIND_LABELS: Record<CallKind, string> = {
  missed: 'Perdida',
  rejected: 'Recusada',
  inbound: 'Recebida',
  outbound: 'Realizada',
  no_answer: 'Não atendida',
  busy: 'Ocupado',
  failed: 'Falhou',
  elsewhere: 'Atendida em outro ramal',
};

export const CALL_KIND_TITLES: Record<CallKind, string> = {
  missed: 'Chamada perdida',
  rejected: 'Chamada recusada',
  inbound: 'Chamada recebida',
  outbound: 'Chamada realizada',
  no_answer: 'Chamada não atendida',
  busy: 'Destino ocupado',
  failed: 'Chamada falhou',
  elsewhere: 'Atendida em outro ramal',
};

export function viaLabel(entry: CallHistoryEntry): string {
  const name = str(entry.via_name) || str(entry.via_number);
  const withName = (base: string) => (name ? `${base} ${name}` : base);
  switch (entry.via_kind) {
    case 'queue':
      return withName('via Fila');
    case 'ring_group':
      return withName('via Grupo');
    case 'ivr':
      return 'via URA';
    case 'flow':
      return 'via Fluxo';
    case 'transfer':
      return 'via Transferência';
    default:
      return '';
  }
}

export function historyContactNumber(entry: CallHistoryEntry): string {
  return str(entry.remote_extension_number) || str(entry.remote_number);
}

export function historyDisplayName(entry: CallHistoryEntry, contactName?: string): string {
  return str(entry.remote_name) || str(contactName) || str(entry.remote_number) || 'Desconhecido';
}

export type HistoryErrorKind = 'unsupported' | 'network';

export function classifyHistoryError(error: unknown): HistoryErrorKind {
  // The REST client's own errors carry the status themselves; others may carry it under `response`.
  const e = error as { status?: unknown; response?: { status?: unknown } } | null;
  const status = typeof e?.status === 'number' ? e.status : e?.response?.status;
  return status === 404 || status === 501 ? 'unsupported' : 'network';
}
