import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { ArrowLeft, MessagesSquare } from 'lucide-react';
import { portalApi } from '../auth/portalApi';
import { Button } from '../core/ui/Button';
import { EmptyState } from '../core/ui/EmptyState';
import { IconButton } from '../core/ui/IconButton';
import { useIsCompact } from '../core/ui/useIsCompact';
import { useMediaQuery } from '../core/ui/useMediaQuery';
import { useCoordination } from '../realtime/CoordinationProvider';
import type { ChatConversation, ChatScope, ConversationKind } from '../session/records/chat';
import { useSessionStore } from '../session/sessionStore';
import { CHAT_SCOPE_ROUTES, conversationInScope, isDirectInternal } from './model/channels';
import { normalizePresence } from '../core/ui/presence';
import { mergeSearchResults } from './model/search';
import { useChatCapabilitiesStore } from './page/capabilitiesStore';
import { ConversationList, type ChatSearchHit, type StatusFilter } from './page/ConversationList';
import { loadConversations } from './page/loadConversations';
import { useOpenConversation } from './page/useOpenConversation';
import { useOmniOffersStore } from './state/offersStore';
import './state/chatEvents';
import { ConversationView } from './view/ConversationView';

export type { ChatScope };

export type PanelMode = 'list' | 'new-chat' | 'new-group' | 'new-outbound';

const NARROW_MEDIA_QUERY = '(max-width: 1023.98px)';
const WAITING_POLL_MS = 5000;
const SEARCH_PAGE = 50;

function PlaceholderPanel({ title, onBack }: { title: string; onBack(): void }) {
  return (
    <div className="flex h-full flex-col bg-surface">
      <header className="flex h-[52px] items-center gap-2 border-b border-line px-3">
        <IconButton title="Voltar" aria-label="Voltar" onClick={onBack}>
          <ArrowLeft size={16} aria-hidden="true" />
        </IconButton>
        <h2 className="text-[15px] font-semibold text-fg">{title}</h2>
      </header>
    </div>
  );
}

/** "/chat" (colleagues) and "/social" (customers): the list, the open conversation and its details. */
export function ChatPage({ scope = 'internal' }: { scope?: ChatScope }) {
  const external = scope === 'external';
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const compact = useIsCompact();
  const narrow = useMediaQuery(NARROW_MEDIA_QUERY);
  const { connected } = useCoordination();
  const all = useSessionStore((s) => s.chatConversations);
  const activeId = useSessionStore((s) => s.activeConversationId);
  const agentNumber = useSessionStore((s) => s.agentNumber);
  const setActive = useSessionStore((s) => s.setActiveConversation);
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const contacts = useSessionStore((s) => s.contacts);
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const waiting = useOmniOffersStore((s) => s.waiting);
  const busy = useOmniOffersStore((s) => s.busy);
  const searchPaging = useChatCapabilitiesStore((s) => s.searchPaging);

  const [panel, setPanel] = useState<PanelMode>('list');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [kinds, setKinds] = useState<ConversationKind[]>([]);
  const [loadingConversations, setLoadingConversations] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(() => !window.matchMedia?.(NARROW_MEDIA_QUERY).matches);
  const [searchOpen, setSearchOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [searching, setSearching] = useState(false);
  const [searchedQuery, setSearchedQuery] = useState('');
  const [searchResults, setSearchResults] = useState<ChatSearchHit[]>([]);
  const [searchHasMore, setSearchHasMore] = useState(false);
  const [searchLoadingMore, setSearchLoadingMore] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const conversations = useMemo(() => all.filter((c) => conversationInScope(c, scope)), [all, scope]);
  const open = useMemo(() => conversations.find((c) => c.id === activeId) ?? null, [conversations, activeId]);
  const thread = useOpenConversation(open);
  const directExt = open && isDirectInternal(open) ? open.participant_ext_number : undefined;
  const contact = directExt ? (contacts.find((c) => c.extension_number === directExt) ?? null) : null;
  const presence = directExt ? normalizePresence(presenceMap[directExt]) : null;

  // Mount: the list when the store has none, the capabilities; leaving: nothing stays open.
  useEffect(() => {
    if (useSessionStore.getState().chatConversations.length === 0) {
      setLoadingConversations(true);
      void loadConversations().finally(() => setLoadingConversations(false));
    }
    void useChatCapabilitiesStore.getState().load();
    return () => useSessionStore.getState().setActiveConversation(null);
  }, []);

  // "?open=<id>": opens a conversation from another page, across the two scopes, fetching it when unknown.
  const openParam = params.get('open');
  useEffect(() => {
    if (openParam == null) return undefined;
    let alive = true;
    const id = Number(openParam);
    const route = CHAT_SCOPE_ROUTES[scope];
    const show = (list: ChatConversation[]): boolean => {
      const found = Number.isFinite(id) ? list.find((c) => c.id === id) : undefined;
      if (!found) return false;
      if (!conversationInScope(found, scope)) {
        void navigate(`${CHAT_SCOPE_ROUTES[external ? 'internal' : 'external']}?open=${id}`, {
          replace: true,
        });
        return true;
      }
      useSessionStore.getState().setActiveConversation(id);
      setPanel('list');
      void navigate(route, { replace: true });
      return true;
    };
    const run = async () => {
      if (show(useSessionStore.getState().chatConversations)) return;
      const loaded = await loadConversations();
      if (!alive) return;
      if (loaded && loaded.some((c) => c.id === id) && show(loaded)) return;
      if (Number.isFinite(id)) {
        try {
          const answer = await portalApi.chatConversation(id);
          if (!alive) return;
          const one = answer?.data as ChatConversation | undefined;
          if (one && typeof one.id === 'number') {
            const list = useSessionStore.getState().chatConversations;
            const next = list.some((c) => c.id === one.id) ? list : [one, ...list];
            useSessionStore.getState().setChatConversations(next);
            if (show(next)) return;
          } else {
            console.warn('Conversation not available:', id);
          }
        } catch (error) {
          if (!alive) return;
          console.warn('Conversation not available:', id, error);
        }
      }
      void navigate(route, { replace: true });
    };
    void run();
    return () => {
      alive = false;
    };
  }, [openParam, scope, external, navigate]);

  // The hub back after a break: the list, the capabilities and the open conversation's newest page, once.
  const wasConnected = useRef(connected);
  const reloadLatest = thread.reloadLatest;
  useEffect(() => {
    const before = wasConnected.current;
    wasConnected.current = connected;
    if (before || !connected) return;
    void loadConversations();
    void useChatCapabilitiesStore.getState().load();
    const id = useSessionStore.getState().activeConversationId;
    if (id != null) void reloadLatest(id);
  }, [connected, reloadLatest]);

  // The waiting list, for agents on "/social".
  useEffect(() => {
    if (!external || !agentNumber) return undefined;
    const load = () => void useOmniOffersStore.getState().loadWaiting();
    load();
    const timer = setInterval(load, WAITING_POLL_MS);
    return () => clearInterval(timer);
  }, [external, agentNumber]);

  // The details panel closes when the window gets narrow, and on every new conversation while narrow.
  useEffect(() => {
    if (narrow) setDetailsOpen(false);
  }, [narrow, activeId]);

  const pick = useCallback(
    async (sessionId: number) => {
      const conversationId = await useOmniOffersStore.getState().pick(sessionId);
      if (conversationId != null) setActive(conversationId);
    },
    [setActive],
  );

  const runSearch = useCallback(async () => {
    const q = query.trim();
    if (!q) return;
    setSearching(true);
    setSearchedQuery(q);
    try {
      if (searchPaging) {
        const answer = await portalApi.chatSearch(q, SEARCH_PAGE, {
          scope: external ? 'social' : 'internal',
        });
        const page = Array.isArray(answer?.data) ? (answer.data as ChatSearchHit[]) : [];
        const merged = mergeSearchResults([], page, SEARCH_PAGE);
        setSearchResults(merged.results);
        setSearchHasMore(merged.hasMore);
      } else {
        const answer = await portalApi.chatSearch(q);
        setSearchResults(Array.isArray(answer?.data) ? (answer.data as ChatSearchHit[]) : []);
        setSearchHasMore(false);
      }
    } catch (error) {
      console.error('Failed to search messages:', error);
      setSearchResults([]);
      setSearchHasMore(false);
    } finally {
      setSearching(false);
    }
  }, [query, searchPaging, external]);

  const searchMore = useCallback(async () => {
    if (!searchPaging || !searchedQuery || searchResults.length === 0 || searchLoadingMore) return;
    setSearchLoadingMore(true);
    try {
      const last = searchResults[searchResults.length - 1];
      const answer = await portalApi.chatSearch(searchedQuery, SEARCH_PAGE, {
        scope: external ? 'social' : 'internal',
        before: String(last.id),
      });
      const page = Array.isArray(answer?.data) ? (answer.data as ChatSearchHit[]) : [];
      const merged = mergeSearchResults(searchResults, page, SEARCH_PAGE);
      setSearchResults(merged.results);
      setSearchHasMore(merged.hasMore);
    } catch (error) {
      console.error('Failed to search more:', error);
    } finally {
      setSearchLoadingMore(false);
    }
  }, [searchPaging, searchedQuery, searchResults, searchLoadingMore, external]);

  const clearSearch = () => {
    setQuery('');
    setSearchedQuery('');
    setSearchResults([]);
    setSearchHasMore(false);
    setSearchOpen(false);
  };

  const closeConversation = useCallback(async (id: number) => {
    try {
      const answer = await portalApi.chatCloseConversation(id);
      // Only a close the server confirmed shows the conversation closed.
      if (answer?.success !== true) {
        console.error('Failed to close conversation:', answer?.error);
        return;
      }
      useSessionStore.setState({
        chatConversations: useSessionStore
          .getState()
          .chatConversations.map((c) => (c.id === id ? { ...c, is_closed: true } : c)),
      });
    } catch (error) {
      console.error('Failed to close conversation:', error);
    }
  }, []);

  const deleteConversation = useCallback(async (id: number) => {
    setDeleting(true);
    try {
      await portalApi.chatDeleteConversation(id);
      const state = useSessionStore.getState();
      useSessionStore.setState({
        chatConversations: state.chatConversations.filter((c) => c.id !== id),
        ...(state.activeConversationId === id ? { activeConversationId: null } : {}),
      });
      return true;
    } catch (error) {
      console.error('Failed to delete conversation:', error);
      return false;
    } finally {
      setDeleting(false);
    }
  }, []);

  const openId = open?.id ?? null;
  const loadOlder = thread.loadOlder;
  const onLoadOlder = useCallback(
    () => (openId != null ? loadOlder(openId) : Promise.resolve('end' as const)),
    [openId, loadOlder],
  );

  const listHidden = compact && open != null;
  const leftWidth = compact ? 'w-full' : 'w-[280px] min-[1280px]:w-[320px]';

  return (
    <div className="flex h-full min-h-0 w-full overflow-hidden" data-chat-scope={scope}>
      {!listHidden && (
        <aside className={`${leftWidth} shrink-0 border-r border-line`}>
          {panel === 'list' ? (
            <ConversationList
              scope={scope}
              conversations={conversations}
              loading={loadingConversations}
              activeId={activeId}
              status={status}
              onStatusChange={setStatus}
              kinds={kinds}
              onKindsChange={setKinds}
              searchOpen={searchOpen}
              onToggleSearch={() => setSearchOpen((v) => !v)}
              query={query}
              onQueryChange={setQuery}
              onSearchSubmit={() => void runSearch()}
              onClearSearch={clearSearch}
              searching={searching}
              searchedQuery={searchedQuery}
              searchResults={searchResults}
              searchHasMore={searchHasMore}
              searchLoadingMore={searchLoadingMore}
              onSearchMore={() => void searchMore()}
              onOpen={(c) => setActive(c.id)}
              onNewChat={() => setPanel('new-chat')}
              onNewGroup={() => setPanel('new-group')}
              onNewOutbound={external ? () => setPanel('new-outbound') : undefined}
              onCloseConversation={(id) => void closeConversation(id)}
              onDeleteConversation={deleteConversation}
              deleting={deleting}
              waiting={external ? waiting : []}
              onPick={agentNumber ? (id) => void pick(id) : undefined}
              picking={busy}
            />
          ) : (
            <PlaceholderPanel
              title={
                panel === 'new-group'
                  ? 'Novo grupo'
                  : panel === 'new-chat'
                    ? 'Nova conversa'
                    : 'Nova conversa por modelo'
              }
              onBack={() => setPanel('list')}
            />
          )}
        </aside>
      )}
      {open ? (
        <ConversationView
          key={open.id}
          conversation={open}
          messages={thread.shownMessages}
          loadingMessages={thread.loadingMessages}
          session={thread.currentSession}
          viewingSession={thread.viewedSession}
          onBackToCurrent={() => thread.setViewedSessionId(null)}
          onViewSession={(id) => thread.setViewedSessionId(id)}
          myAgentNumber={agentNumber}
          sipExtension={sipExtension}
          presence={presence}
          contact={contact}
          serverExpired={thread.serverExpired}
          onSend={(text, replyTo) => thread.sendText(text, replyTo)}
          onUpload={(file, options) => thread.uploadFile(file, options)}
          uploading={thread.uploading}
          hasOlder={thread.paging.hasMore}
          loadingOlder={thread.paging.loading}
          onLoadOlder={onLoadOlder}
          beforePrependRef={thread.beforePrependRef}
          threadStart={thread.threadStart}
          jump={thread.jump}
          onJumpTo={(id) => void thread.jumpToMessage(id)}
          onJumpDone={thread.clearJump}
          detailsOpen={detailsOpen}
          onToggleDetails={() => setDetailsOpen((v) => !v)}
          onSearch={() => setSearchOpen(true)}
          onCloseConversation={() => void closeConversation(open.id)}
          onDeleteConversation={() => deleteConversation(open.id)}
          deleting={deleting}
          onBack={compact ? () => setActive(null) : undefined}
        />
      ) : (
        !compact && (
          <div className="flex min-w-0 flex-1 items-center justify-center bg-app">
            <EmptyState
              icon={MessagesSquare}
              title="Selecione uma conversa"
              text={
                external
                  ? 'Escolha uma conversa de WhatsApp, WebChat ou SMS na lista'
                  : 'Escolha uma conversa na lista ou inicie uma nova'
              }
              action={
                <Button variant="primary" onClick={() => setPanel(external ? 'new-outbound' : 'new-chat')}>
                  {external ? 'Nova conversa por modelo' : 'Nova conversa'}
                </Button>
              }
            />
          </div>
        )
      )}
      {open && detailsOpen && (
        <aside
          aria-label="Detalhes da conversa"
          className="hidden w-[300px] shrink-0 border-l border-line bg-surface min-[1024px]:block"
        />
      )}
    </div>
  );
}
