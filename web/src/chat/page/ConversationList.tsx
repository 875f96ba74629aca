import { useEffect, useMemo, useRef, useState } from 'react';
import { ChevronDown, LoaderCircle, MessageSquarePlus, Search, SquarePen, Users, X } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { EmptyState, RetryNotice } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import type {
  ChatConversation,
  ChatScope,
  ConversationKind,
  QueueWaitingEntry,
} from '../../session/records/chat';
import { CHAT_KIND_TABS, matchesListFilter } from '../model/channels';
import { formatListTime } from '../model/dates';
import { matchesConversationQuery } from './conversationQuery';
import { ConversationRow } from './ConversationRow';
import { WaitingBlock } from './WaitingBlock';

export type StatusFilter = 'all' | 'unread';

export interface ChatSearchHit {
  id: number;
  conversation_id: number;
  sender_name?: string;
  content?: string;
  created_at?: string;
}

export interface ConversationListProps {
  scope: ChatScope;
  conversations: ChatConversation[];
  loading: boolean;
  /** The list could not be had (no answer, or one that cannot be read) and none is shown. */
  loadFailed?: boolean;
  onRetryLoad?(): void;
  activeId: number | null;
  status: StatusFilter;
  onStatusChange(status: StatusFilter): void;
  kinds: ConversationKind[];
  onKindsChange(kinds: ConversationKind[]): void;
  searchOpen: boolean;
  onToggleSearch(): void;
  query: string;
  onQueryChange(query: string): void;
  onSearchSubmit(): void;
  onClearSearch(): void;
  searching: boolean;
  searchedQuery: string;
  searchResults: ChatSearchHit[];
  searchHasMore?: boolean;
  searchLoadingMore?: boolean;
  onSearchMore?: () => void;
  onOpen(conversation: ChatConversation): void;
  onNewChat(): void;
  onNewGroup(): void;
  onNewOutbound?: () => void;
  onCloseConversation(id: number): void;
  onDeleteConversation(id: number): Promise<boolean>;
  deleting: boolean;
  waiting?: QueueWaitingEntry[];
  onPick?: (sessionId: number) => void;
  picking?: number[];
}

function countText(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** The left column of the chat page: header, filters, message hits, the waiting block and the rows. */
export function ConversationList(props: ConversationListProps) {
  const { scope, conversations, status, kinds, query, searchedQuery, searchResults, searching } = props;
  const external = scope === 'external';
  const waiting = external ? (props.waiting ?? []) : [];
  const [newMenu, setNewMenu] = useState(false);
  const [menu, setMenu] = useState<{ id: number; up: boolean } | null>(null);
  const [confirmId, setConfirmId] = useState<number | null>(null);
  const searchInput = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (props.searchOpen) searchInput.current?.focus();
  }, [props.searchOpen]);

  const shown = useMemo(
    () =>
      conversations.filter((c) => matchesListFilter(c, status, kinds) && matchesConversationQuery(c, query)),
    [conversations, status, kinds, query],
  );
  const listedIds = useMemo(() => new Set(conversations.map((c) => c.id)), [conversations]);
  const hits = searchResults.filter((h) => listedIds.has(h.conversation_id));
  const byId = useMemo(() => new Map(conversations.map((c) => [c.id, c])), [conversations]);
  const unreadCount = conversations.filter((c) => (c.unread_count ?? 0) > 0).length;

  const failed = !!props.loadFailed && !props.loading && conversations.length === 0;
  // A list that could not be read is not "0 conversas".
  const subtitle = failed ? [] : [countText(conversations.length, 'conversa', 'conversas')];
  if (unreadCount > 0) subtitle.push(countText(unreadCount, 'não lida', 'não lidas'));
  if (waiting.length > 0) subtitle.push(`${waiting.length} na fila`);

  const toggleKind = (kind: ConversationKind) =>
    props.onKindsChange(kinds.includes(kind) ? kinds.filter((k) => k !== kind) : [...kinds, kind]);

  const showHitsBlock = searchedQuery !== '';
  return (
    <div className="flex h-full min-h-0 flex-col bg-surface">
      <header className="flex min-h-[52px] shrink-0 items-center gap-2 border-b border-line px-3 py-1">
        <div className="min-w-0 flex-1">
          <h2 className="text-[15px] font-semibold text-fg">{external ? 'Social' : 'Conversas'}</h2>
          {/* Each count whole: a narrow list puts the last ones on a second line instead of cutting them. */}
          <div className="flex flex-wrap gap-x-1 text-[11.5px] leading-tight text-fg-3" data-list-counts>
            {subtitle.map((part, i) => (
              <span key={i} className="whitespace-nowrap" data-clip-check>
                {i > 0 ? `· ${part}` : part}
              </span>
            ))}
          </div>
        </div>
        <IconButton
          title="Filtrar conversas"
          aria-label="Filtrar conversas"
          active={props.searchOpen}
          onClick={props.onToggleSearch}
        >
          <Search size={16} aria-hidden="true" />
        </IconButton>
        {external && props.onNewOutbound && (
          <IconButton
            title="Nova conversa por modelo de WhatsApp"
            aria-label="Nova conversa por modelo de WhatsApp"
            onClick={props.onNewOutbound}
          >
            <MessageSquarePlus size={16} aria-hidden="true" />
          </IconButton>
        )}
        {!external && (
          <div className="relative flex" title="Nova conversa · Novo grupo">
            <IconButton title="Nova conversa" aria-label="Nova conversa" onClick={props.onNewChat}>
              <SquarePen size={16} aria-hidden="true" />
            </IconButton>
            <IconButton
              size={20}
              aria-label="Mais opções de nova conversa"
              aria-expanded={newMenu}
              onClick={() => setNewMenu((v) => !v)}
            >
              <ChevronDown size={13} aria-hidden="true" />
            </IconButton>
            {newMenu && (
              <div
                role="menu"
                className="absolute right-0 top-full z-20 mt-1 w-[190px] rounded-lg border border-line bg-surface py-1 shadow-pop"
              >
                <button
                  type="button"
                  role="menuitem"
                  className="flex w-full items-center gap-2 px-3 py-1.5 text-left text-[13px] hover:bg-hover"
                  onClick={() => {
                    setNewMenu(false);
                    props.onNewChat();
                  }}
                >
                  <SquarePen size={14} aria-hidden="true" /> Nova conversa
                </button>
                <button
                  type="button"
                  role="menuitem"
                  className="flex w-full items-center gap-2 px-3 py-1.5 text-left text-[13px] hover:bg-hover"
                  onClick={() => {
                    setNewMenu(false);
                    props.onNewGroup();
                  }}
                >
                  <Users size={14} aria-hidden="true" /> Novo grupo
                </button>
              </div>
            )}
          </div>
        )}
      </header>

      {props.searchOpen && (
        <div className="shrink-0 border-b border-line px-3 py-2">
          <div className="flex items-center gap-2 rounded-lg border border-line bg-surface-2 px-2">
            <Search size={14} className="text-fg-3" aria-hidden="true" />
            <input
              ref={searchInput}
              value={query}
              onChange={(e) => props.onQueryChange(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') props.onSearchSubmit();
                if (e.key === 'Escape') props.onClearSearch();
              }}
              placeholder={external ? 'Filtrar por nome ou número' : 'Filtrar por nome ou ramal'}
              className="h-8 min-w-0 flex-1 bg-transparent text-[13px] text-fg outline-none placeholder:text-fg-3"
            />
            {searching ? (
              <LoaderCircle size={14} className="animate-spin text-fg-3" aria-hidden="true" />
            ) : (
              <IconButton
                size={22}
                title="Fechar busca"
                aria-label="Fechar busca"
                onClick={props.onClearSearch}
              >
                <X size={13} aria-hidden="true" />
              </IconButton>
            )}
          </div>
          {query.trim() !== '' && query.trim() !== searchedQuery && (
            <div className="mt-1 text-[11.5px] text-fg-3">
              Enter busca esse texto nas mensagens de todas as conversas desta lista
            </div>
          )}
        </div>
      )}

      <div className="flex shrink-0 flex-wrap items-center gap-1.5 border-b border-line px-3 py-2">
        {(['all', 'unread'] as const).map((value) => (
          <button
            key={value}
            type="button"
            aria-pressed={status === value}
            onClick={() => props.onStatusChange(value)}
            className={cn(
              'inline-flex h-6 items-center gap-1 rounded-full px-2.5 text-[12px] font-medium',
              status === value ? 'bg-primary-500 text-white' : 'bg-surface-2 text-fg-2 hover:bg-hover',
            )}
          >
            {value === 'all' ? 'Todas' : 'Não lidas'}
            {value === 'unread' && unreadCount > 0 && (
              <span className="rounded-full bg-white/25 px-1.5 text-[10.5px]">{unreadCount}</span>
            )}
          </button>
        ))}
        <span className="mx-1 h-4 w-px bg-line" aria-hidden="true" />
        {CHAT_KIND_TABS[scope].map((tab) => {
          const on = kinds.includes(tab.kind);
          return (
            <button
              key={tab.kind}
              type="button"
              aria-pressed={on}
              title={on ? 'Clique para remover do filtro' : 'Clique para adicionar ao filtro'}
              onClick={() => toggleKind(tab.kind)}
              className={cn(
                'inline-flex h-6 items-center rounded-full border px-2.5 text-[12px]',
                on
                  ? 'border-primary-500 bg-selected text-primary-700 dark:text-primary-300'
                  : 'border-line text-fg-2 hover:bg-hover',
              )}
            >
              {tab.label}
            </button>
          );
        })}
      </div>

      <div data-list-scroll className="min-h-0 flex-1 overflow-y-auto">
        {showHitsBlock && (
          <section aria-label="Mensagens encontradas" className="border-b border-line py-1">
            <h3 className="px-3 py-1 text-[11.5px] font-semibold text-fg-3">
              Mensagens com “{searchedQuery}”{' '}
              {searching ? '· buscando…' : `· ${hits.length}${props.searchHasMore ? '+' : ''}`}
            </h3>
            {!searching && hits.length === 0 && (
              <div className="px-3 py-2 text-[12.5px] text-fg-3">
                Nenhuma mensagem com “{searchedQuery}” nas conversas desta lista
              </div>
            )}
            {hits.map((hit) => {
              const conversation = byId.get(hit.conversation_id);
              return (
                <button
                  key={hit.id}
                  type="button"
                  data-hit-id={hit.id}
                  onClick={() => conversation && props.onOpen(conversation)}
                  className="block w-full px-3 py-1.5 text-left hover:bg-hover"
                >
                  <div className="flex items-center gap-2">
                    <span className="min-w-0 flex-1 truncate text-[13px] font-medium text-fg">
                      {conversation?.name || 'Conversa'}
                    </span>
                    <span className="shrink-0 text-[11px] text-fg-3">{formatListTime(hit.created_at)}</span>
                  </div>
                  <div className="truncate text-[12px] text-fg-2">
                    {hit.sender_name || 'Eu'}: {hit.content}
                  </div>
                </button>
              );
            })}
            {!searching && props.searchHasMore && props.onSearchMore && (
              <div className="px-3 py-1">
                <Button
                  size="sm"
                  variant="ghost"
                  disabled={props.searchLoadingMore}
                  onClick={props.onSearchMore}
                >
                  {props.searchLoadingMore ? 'Carregando…' : 'Carregar mais resultados'}
                </Button>
              </div>
            )}
          </section>
        )}
        {waiting.length > 0 && (
          <WaitingBlock waiting={waiting} onPick={props.onPick} picking={props.picking ?? []} />
        )}
        {props.loading && conversations.length === 0 && (
          <div className="p-6 text-center text-[13px] text-fg-3">Carregando...</div>
        )}
        {failed && <RetryNotice compact onRetry={props.onRetryLoad} />}
        {!props.loading &&
          !failed &&
          conversations.length === 0 &&
          waiting.length === 0 &&
          (external ? (
            <EmptyState
              icon={MessageSquarePlus}
              title="Nenhuma conversa social"
              text="Conversas de WhatsApp, WebChat e SMS aparecem aqui"
              action={
                props.onNewOutbound && (
                  <Button variant="primary" size="sm" onClick={props.onNewOutbound}>
                    Nova conversa por modelo
                  </Button>
                )
              }
            />
          ) : (
            <EmptyState
              icon={SquarePen}
              title="Nenhuma conversa"
              text="Inicie uma conversa com um colega"
              action={
                <Button variant="primary" size="sm" onClick={props.onNewChat}>
                  Iniciar conversa
                </Button>
              }
            />
          ))}
        {conversations.length > 0 && shown.length === 0 && !(showHitsBlock && hits.length > 0) && (
          <EmptyState
            compact
            title="Nenhuma conversa encontrada"
            text="Tente outro filtro ou termo de busca"
          />
        )}
        {shown.length > 0 && (
          <div role="list" aria-label="Conversas">
            {shown.map((conversation) => (
              <ConversationRow
                key={conversation.id}
                conversation={conversation}
                active={conversation.id === props.activeId}
                menuOpen={menu?.id === conversation.id}
                menuUp={menu?.id === conversation.id && menu.up}
                confirming={confirmId === conversation.id}
                deleting={props.deleting}
                onOpen={() => props.onOpen(conversation)}
                onToggleMenu={(up) =>
                  setMenu((m) => (m?.id === conversation.id ? null : { id: conversation.id, up }))
                }
                onClose={() => {
                  setMenu(null);
                  props.onCloseConversation(conversation.id);
                }}
                onAskDelete={() => {
                  setMenu(null);
                  setConfirmId(conversation.id);
                }}
                onDelete={() => {
                  void props.onDeleteConversation(conversation.id).then((done) => {
                    if (done) setConfirmId(null);
                  });
                }}
                onCancelDelete={() => setConfirmId(null)}
              />
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
