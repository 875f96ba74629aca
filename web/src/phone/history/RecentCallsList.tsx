/**
 * The recent calls: filter pills and a server search, rows grouped by day (wide rows with columns or narrow
 * ones), the row actions, older pages as the list scrolls, missed calls marked seen while the user looks,
 * and the options menu with the clear confirmation.
 */
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode, type UIEvent } from 'react';
import { Check, History, MoreVertical, Search, Trash2, WifiOff } from 'lucide-react';
import { copyToClipboard } from '../../core/ui/copyToClipboard';
import { AnchoredMenu } from '../../core/ui/AnchoredMenu';
import { Button } from '../../core/ui/Button';
import { EmptyState } from '../../core/ui/EmptyState';
import { FilterInput } from '../../core/ui/FilterInput';
import { IconButton } from '../../core/ui/IconButton';
import { MenuDivider } from '../../core/ui/MenuDivider';
import { MenuItem } from '../../core/ui/MenuItem';
import { cn } from '../../core/ui/cn';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { useMediaQuery } from '../../core/ui/useMediaQuery';
import type { Contact } from '../../session/records/contact';
import { useSessionStore } from '../../session/sessionStore';
import { isHistoryEntryShown, useCallHistoryStore, type CallHistoryView } from './callHistoryStore';
import { formatDayHeading, historyDayKey } from './historyDates';
import {
  historyContactNumber,
  historyViewKey,
  isHistoryEntryListed,
  matchesHistoryText,
  mergeCallHistory,
  type CallHistoryEntry,
  type CallHistoryFilter,
} from './historyModel';
import { HISTORY_GRID_COLUMNS, HistoryRow } from './HistoryRow';

export const NARROW_MEDIA_QUERY = '(max-width: 1023.98px)';
const SEARCH_DELAY_MS = 300;
const COPIED_MS = 1500;
const LOAD_MORE_WITHIN_PX = 240;
const NARROW_LIST_PX = 720;

const FILTERS: ReadonlyArray<{ key: CallHistoryFilter; label: string }> = [
  { key: 'all', label: 'Todas' },
  { key: 'missed', label: 'Perdidas' },
  { key: 'inbound', label: 'Recebidas' },
  { key: 'outbound', label: 'Realizadas' },
];

export interface RecentCallsListProps {
  onCall: (number: string) => void;
  onChat?: (contactId: string | number) => void;
  selectedId?: string | number | null;
  onSelect: (entry: CallHistoryEntry) => void;
  title?: string;
}

export function contactIndex(contacts: readonly Contact[]): Map<string, Contact> {
  const index = new Map<string, Contact>();
  for (const c of contacts) if (c && c.extension_number != null) index.set(String(c.extension_number), c);
  return index;
}

/** The rows: loaded entries that pass, with the server view's entries for the same question beside them. */
export function listedRows(
  entries: readonly CallHistoryEntry[],
  view: CallHistoryView | null,
  filter: CallHistoryFilter,
  text: string,
  showElsewhere: boolean,
  contacts: Map<string, Contact>,
): CallHistoryEntry[] {
  const local = entries.filter(
    (e) =>
      isHistoryEntryListed(e, filter, showElsewhere) &&
      matchesHistoryText(e, text, contacts.get(historyContactNumber(e))?.display_name),
  );
  const sameQuestion = view !== null && view.key === historyViewKey(filter, text, showElsewhere);
  if (!view || !view.serverSide || !sameQuestion) return local;
  return mergeCallHistory(view.entries, local, isHistoryEntryShown);
}

export function groupByDay(
  rows: readonly CallHistoryEntry[],
): Array<{ key: string; rows: CallHistoryEntry[] }> {
  const groups: Array<{ key: string; rows: CallHistoryEntry[] }> = [];
  for (const row of rows) {
    const key = historyDayKey(row.started_at);
    const last = groups[groups.length - 1];
    if (last && last.key === key) last.rows.push(row);
    else groups.push({ key, rows: [row] });
  }
  return groups;
}

function useMeasuredWidth<T extends HTMLElement>(): [React.RefObject<T | null>, number] {
  const ref = useRef<T | null>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver((items) => {
      const box = items[0]?.contentRect;
      if (box) setWidth(Math.round(box.width));
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return [ref, width];
}

export function RecentCallsList({
  onCall,
  onChat,
  selectedId = null,
  onSelect,
  title = 'Chamadas recentes',
}: RecentCallsListProps) {
  const store = useCallHistoryStore();
  const contacts = useSessionStore((s) => s.contacts);
  const compact = useIsCompact();
  const narrowWindow = useMediaQuery(NARROW_MEDIA_QUERY);
  const [sectionRef, width] = useMeasuredWidth<HTMLElement>();
  const [filter, setFilter] = useState<CallHistoryFilter>('all');
  const [text, setText] = useState('');
  const [menuOpen, setMenuOpen] = useState(false);
  const [confirmClear, setConfirmClear] = useState(false);
  const [copiedId, setCopiedId] = useState<number | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const narrow = narrowWindow || (width > 0 && width < NARROW_LIST_PX);
  const index = useMemo(() => contactIndex(Array.isArray(contacts) ? contacts : []), [contacts]);

  // A typed search asks the server once typing pauses; a pill, or an emptied search, asks at once.
  useEffect(() => {
    const delay = text.trim() !== '' ? SEARCH_DELAY_MS : 0;
    const timer = setTimeout(() => useCallHistoryStore.getState().setView(filter, text), delay);
    return () => clearTimeout(timer);
  }, [filter, text]);
  useEffect(
    () => () => {
      useCallHistoryStore.getState().setView('all', '');
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
    },
    [],
  );

  // Missed calls count as seen only while the user can see them.
  const { loaded, missedUnseen } = store;
  useEffect(() => {
    if (!loaded || missedUnseen === 0) return undefined;
    const look = () => {
      if (document.visibilityState === 'visible' && document.hasFocus()) {
        void useCallHistoryStore.getState().markSeen();
      }
    };
    look();
    window.addEventListener('focus', look);
    document.addEventListener('visibilitychange', look);
    return () => {
      window.removeEventListener('focus', look);
      document.removeEventListener('visibilitychange', look);
    };
  }, [loaded, missedUnseen]);

  const rows = listedRows(store.entries, store.view, filter, text, store.showElsewhere, index);
  const serverView =
    store.view !== null &&
    store.view.serverSide &&
    store.view.key === historyViewKey(filter, text, store.showElsewhere);
  const hasMore = serverView ? store.view!.hasMore : store.hasMore;
  const loadingMore = serverView ? store.view!.loadingMore : store.loadingMore;
  const loadOlder = useCallback(() => {
    const s = useCallHistoryStore.getState();
    if (serverView) void s.loadMoreView();
    else void s.loadMore();
  }, [serverView]);

  const onScroll = (event: UIEvent<HTMLDivElement>) => {
    if (!hasMore || loadingMore) return;
    const el = event.currentTarget;
    if (el.scrollHeight - el.scrollTop - el.clientHeight <= LOAD_MORE_WITHIN_PX) loadOlder();
  };

  const copy = (entry: CallHistoryEntry) => {
    void copyToClipboard(entry.remote_number).finally(() => {
      setCopiedId(entry.id);
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopiedId(null), COPIED_MS);
    });
  };
  const closeMenu = () => {
    setMenuOpen(false);
    setConfirmClear(false);
  };

  let body: ReactNode;
  const noEntries = store.entries.length === 0;
  const viewFirstLoading = serverView && store.view!.loading && store.view!.entries.length === 0;
  if (rows.length > 0) {
    body = (
      <div className="min-h-0 flex-1 overflow-y-auto px-3 pb-3" onScroll={onScroll} data-history-rows>
        {groupByDay(rows).map((group) => (
          <div key={group.key} role="group" aria-label={formatDayHeading(group.rows[0].started_at)}>
            <h3 className="sticky top-0 z-[1] bg-surface px-3 pb-1 pt-3 text-[11.5px] font-semibold uppercase tracking-wide text-fg-3">
              {formatDayHeading(group.rows[0].started_at)}
            </h3>
            {!narrow && (
              <div
                className="grid px-3 pb-1 text-[11px] font-medium text-fg-3"
                style={{ gridTemplateColumns: HISTORY_GRID_COLUMNS }}
              >
                <span>Contato</span>
                <span>Tipo</span>
                <span>Horário</span>
                <span>Duração</span>
                <span />
              </div>
            )}
            <div role="list">
              {group.rows.map((entry) => (
                <HistoryRow
                  key={entry.id}
                  entry={entry}
                  contact={index.get(historyContactNumber(entry))}
                  narrow={narrow}
                  selected={selectedId != null && String(selectedId) === String(entry.id)}
                  copied={copiedId === entry.id}
                  onSelect={() => onSelect(entry)}
                  onCall={() => onCall(entry.remote_number)}
                  onCopy={() => copy(entry)}
                  onChat={onChat}
                  onRemove={() => void useCallHistoryStore.getState().remove(entry.id)}
                />
              ))}
            </div>
          </div>
        ))}
        {(hasMore || loadingMore) && (
          <div className="flex justify-center py-3">
            <Button variant="ghost" size="sm" disabled={loadingMore} onClick={loadOlder}>
              {loadingMore ? 'Carregando chamadas mais antigas…' : 'Carregar mais'}
            </Button>
          </div>
        )}
      </div>
    );
  } else if ((!store.loaded && store.loading && noEntries) || viewFirstLoading) {
    body = (
      <EmptyState
        icon={History}
        title="Carregando histórico…"
        text="Lendo as chamadas do seu ramal no servidor"
        className="flex-1"
      />
    );
  } else if (store.error && noEntries) {
    body = (
      <EmptyState
        icon={History}
        title="Histórico indisponível"
        text={
          store.error === 'unsupported'
            ? 'O servidor Tolm QEV precisa ser atualizado para o histórico de chamadas.'
            : 'Não foi possível ler o histórico no servidor.'
        }
        className="flex-1"
        action={
          store.error === 'network' ? (
            <Button size="sm" onClick={() => void useCallHistoryStore.getState().refresh(true)}>
              Tentar de novo
            </Button>
          ) : undefined
        }
      />
    );
  } else {
    body = (
      <EmptyState
        icon={History}
        title={noEntries ? 'Sem histórico de chamadas' : 'Nenhuma chamada encontrada'}
        text={
          noEntries
            ? 'Suas chamadas aparecem aqui em todos os seus dispositivos'
            : 'Tente outro filtro ou termo de busca'
        }
        className="flex-1"
        action={
          hasMore ? (
            <Button size="sm" disabled={loadingMore} onClick={loadOlder}>
              Procurar em chamadas mais antigas
            </Button>
          ) : undefined
        }
      />
    );
  }

  const searchBox = (
    <label
      className={cn(
        'flex h-9 items-center gap-2 rounded-lg border border-line bg-surface px-2.5',
        narrow ? 'min-w-0 flex-1' : 'w-[240px]',
      )}
    >
      <Search size={15} className="shrink-0 text-fg-3" aria-hidden="true" />
      <FilterInput
        value={text}
        onChange={setText}
        label="Buscar no histórico"
        placeholder="Buscar no histórico…"
      />
    </label>
  );
  const pills = (
    <div className="flex shrink-0 flex-wrap gap-1.5" role="group" aria-label="Filtro" data-clip-check>
      {FILTERS.map((f) => (
        <button
          key={f.key}
          type="button"
          aria-pressed={filter === f.key}
          onClick={() => setFilter(f.key)}
          className={cn(
            'h-7 rounded-full px-3 text-[12.5px] font-medium',
            filter === f.key ? 'bg-primary-500 text-white' : 'bg-surface-2 text-fg-2 hover:bg-hover',
          )}
        >
          {f.label}
        </button>
      ))}
    </div>
  );
  const optionsButton = (
    <IconButton
      ref={menuButton}
      title="Mais opções"
      aria-label="Mais opções"
      aria-expanded={menuOpen}
      onClick={() => (menuOpen ? closeMenu() : setMenuOpen(true))}
    >
      <MoreVertical size={16} aria-hidden="true" />
    </IconButton>
  );

  return (
    <section ref={sectionRef} className="flex min-h-0 min-w-0 flex-1 flex-col" aria-label={title}>
      <div className="flex shrink-0 flex-col gap-2 px-6 pb-2 pt-4 max-[767.98px]:px-3">
        {narrow ? (
          <>
            {!compact && <h2 className="text-[15px] font-semibold text-fg">{title}</h2>}
            <div className="flex items-center gap-2">
              {searchBox}
              {optionsButton}
            </div>
            {pills}
          </>
        ) : (
          <div className="flex items-center gap-3">
            {!compact && <h2 className="text-[15px] font-semibold text-fg">{title}</h2>}
            {pills}
            <div className="ml-auto flex items-center gap-2">
              {searchBox}
              {optionsButton}
            </div>
          </div>
        )}
      </div>
      {store.error && !noEntries && (
        <div
          role="status"
          className="mx-6 mb-2 flex items-center gap-2 rounded-md bg-warn-soft px-3 py-2 text-[12.5px] text-warn max-[767.98px]:mx-3"
        >
          <WifiOff size={14} aria-hidden="true" />
          Sem conexão com o servidor: mostrando o histórico guardado neste dispositivo
        </div>
      )}
      {body}
      {menuOpen && menuButton.current && (
        <AnchoredMenu
          anchor={menuButton.current.getBoundingClientRect()}
          anchorEl={menuButton.current}
          align="end"
          label="Mais opções"
          onClose={closeMenu}
        >
          {confirmClear ? (
            <div className="w-[260px] p-3" role="alertdialog" aria-label="Limpar histórico">
              <div className="text-[13px] font-semibold text-fg">Limpar histórico</div>
              <p className="mt-1 text-[12.5px] text-fg-2">
                Apagar todo o histórico deste ramal em todos os seus dispositivos?
              </p>
              <div className="mt-3 flex justify-end gap-2">
                <Button size="sm" variant="ghost" onClick={closeMenu}>
                  Cancelar
                </Button>
                <Button
                  size="sm"
                  variant="danger"
                  onClick={() => {
                    closeMenu();
                    void useCallHistoryStore.getState().clearAll();
                  }}
                >
                  Limpar
                </Button>
              </div>
            </div>
          ) : (
            <>
              <MenuItem
                trailing={store.showElsewhere ? <Check size={14} aria-hidden="true" /> : undefined}
                onClick={() => {
                  useCallHistoryStore.getState().setShowElsewhere(!store.showElsewhere);
                  closeMenu();
                }}
              >
                Mostrar atendidas em outro ramal
              </MenuItem>
              <MenuDivider />
              <MenuItem
                danger
                icon={<Trash2 size={14} aria-hidden="true" />}
                disabled={!store.loaded || noEntries}
                onClick={() => setConfirmClear(true)}
              >
                Limpar histórico…
              </MenuItem>
            </>
          )}
        </AnchoredMenu>
      )}
    </section>
  );
}
