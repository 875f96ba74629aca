import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useOutletContext, useSearchParams } from 'react-router';
import { MessagesSquare } from 'lucide-react';
import { portalApi } from '../auth/portalApi';
import { Button } from '../core/ui/Button';
import { EmptyState } from '../core/ui/EmptyState';
import { useIsCompact } from '../core/ui/useIsCompact';
import { useMediaQuery } from '../core/ui/useMediaQuery';
import { useCoordination } from '../realtime/CoordinationProvider';
import type { SipControls } from '../phone/engine/sipControls';
import type { ChatConversation, ChatScope, ChatTag, ConversationKind } from '../session/records/chat';
import type { Contact } from '../session/records/contact';
import { readChatConversation, readChatMessages } from '../session/records/chatShapes';
import { useSessionStore } from '../session/sessionStore';
import { NewConversationPanel } from './composer/NewConversationPanel';
import { ConversationDetailsPanel, type ChatParticipant } from './details/ConversationDetailsPanel';
import { CHAT_SCOPE_ROUTES, conversationInScope, isDirectInternal } from './model/channels';
import { canManageSession } from './model/locks';
import { normalizePresence } from '../core/ui/presence';
import { mergeSearchResults } from './model/search';
import { useChatCapabilitiesStore } from './page/capabilitiesStore';
import { ConversationList, type ChatSearchHit, type StatusFilter } from './page/ConversationList';
import { loadConversations } from './page/loadConversations';
import { useOpenConversation } from './page/useOpenConversation';
import { listCloseRoute, useSessionActions } from './page/useSessionActions';
import { useOmniOffersStore } from './state/offersStore';
import './state/chatEvents';
import type { OutboundResult } from './composer/templates/TemplateFooter';
import { takeOutboundBusy, takeOutboundResult } from './page/conversationResults';
import { NewOutboundConversation } from './page/outbound/NewOutboundConversation';
import { ConversationView } from './view/ConversationView';

export type { ChatScope };

export type PanelMode = 'list' | 'new-chat' | 'new-group' | 'new-outbound';

// Where the details panel lies over the conversation and starts closed. Beside a 280 px list, a panel that
// stood beside the thread under 1280 px would leave it about 340 px, too little for its name and actions.
const DETAILS_OVER_QUERY = '(max-width: 1279.98px)';
const WAITING_POLL_MS = 5000;
// One empty list, so that setting it again on opening a conversation renders nothing.
const NO_PARTICIPANTS: ChatParticipant[] = [];
const SEARCH_PAGE = 50;

/** "/chat" (colleagues) and "/social" (customers): the list, the open conversation and its details. */
export function ChatPage({ scope = 'internal' }: { scope?: ChatScope }) {
  const external = scope === 'external';
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const compact = useIsCompact();
  const narrow = useMediaQuery(DETAILS_OVER_QUERY);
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
  const caps = useChatCapabilitiesStore((s) => s.caps);

  const [panel, setPanel] = useState<PanelMode>('list');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [kinds, setKinds] = useState<ConversationKind[]>([]);
  const [loadingConversations, setLoadingConversations] = useState(false);
  const [conversationsFailed, setConversationsFailed] = useState(false);
  const loadConversationList = useCallback((force: boolean) => {
    setLoadingConversations(true);
    void loadConversations(force)
      .then((list) => setConversationsFailed(list === null))
      .finally(() => setLoadingConversations(false));
  }, []);
  const [detailsOpen, setDetailsOpen] = useState(() => !window.matchMedia?.(DETAILS_OVER_QUERY).matches);
  const [searchOpen, setSearchOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [searching, setSearching] = useState(false);
  const [searchedQuery, setSearchedQuery] = useState('');
  const [searchResults, setSearchResults] = useState<ChatSearchHit[]>([]);
  const [searchHasMore, setSearchHasMore] = useState(false);
  const [searchLoadingMore, setSearchLoadingMore] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [askCloseId, setAskCloseId] = useState<number | null>(null);
  const [participants, setParticipants] = useState<ChatParticipant[]>(NO_PARTICIPANTS);
  const [loadingParticipants, setLoadingParticipants] = useState(false);
  const [participantsFocus, setParticipantsFocus] = useState(0);
  const [tagCatalog, setTagCatalog] = useState<ChatTag[] | null>(null);
  // Absent where the page is rendered outside the shell (tests of the page alone).
  const sip = useOutletContext<SipControls | undefined>();
  const hasSoftphone = useSessionStore((s) => s.features.includes('softphone'));

  const conversations = useMemo(() => all.filter((c) => conversationInScope(c, scope)), [all, scope]);
  const open = useMemo(() => conversations.find((c) => c.id === activeId) ?? null, [conversations, activeId]);
  const openId = open?.id ?? null;
  const thread = useOpenConversation(open);
  const actions = useSessionActions({
    open,
    currentSessionId: thread.currentSessionId,
    setSessions: thread.setSessions,
    setViewedSessionId: thread.setViewedSessionId,
  });
  const directExt = open && isDirectInternal(open) ? open.participant_ext_number : undefined;
  const contact = directExt ? (contacts.find((c) => c.extension_number === directExt) ?? null) : null;
  const presence = directExt ? normalizePresence(presenceMap[directExt]) : null;

  // Mount: the list when the store has none, the capabilities; leaving: nothing stays open.
  useEffect(() => {
    if (useSessionStore.getState().chatConversations.length === 0) loadConversationList(false);
    void useChatCapabilitiesStore.getState().load();
    return () => useSessionStore.getState().setActiveConversation(null);
  }, [loadConversationList]);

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
          const one = readChatConversation(answer?.data);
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
        const page = (readChatMessages(answer?.data) ?? []) as ChatSearchHit[];
        const merged = mergeSearchResults([], page, SEARCH_PAGE);
        setSearchResults(merged.results);
        setSearchHasMore(merged.hasMore);
      } else {
        const answer = await portalApi.chatSearch(q);
        setSearchResults((readChatMessages(answer?.data) ?? []) as ChatSearchHit[]);
        setSearchHasMore(false);
      }
    } catch (error) {
      console.error('Failed to search:', error);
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
      const page = (readChatMessages(answer?.data) ?? []) as ChatSearchHit[];
      const merged = mergeSearchResults(searchResults, page, SEARCH_PAGE);
      setSearchResults(merged.results);
      setSearchHasMore(merged.hasMore);
    } catch (error) {
      console.error('Failed to search more:', error);
    } finally {
      setSearchLoadingMore(false);
    }
  }, [searchPaging, searchedQuery, searchResults, searchLoadingMore, external]);

  const clearAskClose = useCallback(() => setAskCloseId(null), []);

  const clearSearch = () => {
    setQuery('');
    setSearchedQuery('');
    setSearchResults([]);
    setSearchHasMore(false);
    setSearchOpen(false);
  };

  const toggleSearch = () => {
    if (searchOpen) clearSearch();
    else setSearchOpen(true);
  };

  // An outbound template opens its conversation (or, for a busy number, the one already in service).
  const outboundSent = useCallback(
    async (result: OutboundResult) => {
      setActive(await takeOutboundResult(result));
      setPanel('list');
    },
    [setActive],
  );
  const outboundBusy = useCallback(
    (id: number) =>
      void takeOutboundBusy(id).finally(() => {
        setActive(id);
        setPanel('list');
      }),
    [setActive],
  );

  // Creation: the forced list load first, so that the new conversation is in the list when it opens.
  const startConversation = useCallback(
    async (contact: Contact) => {
      try {
        const answer = await portalApi.chatCreateConversation({ type: 'direct', participants: [contact.id] });
        const created = answer?.data as ChatConversation | undefined;
        if (!created || typeof created.id !== 'number') return;
        await loadConversations(true);
        setActive(created.id);
        setPanel('list');
      } catch (error) {
        console.error('Failed to create conversation:', error);
      }
    },
    [setActive],
  );
  const createGroup = useCallback(
    async (name: string, ids: Contact['id'][]) => {
      try {
        const answer = await portalApi.chatCreateConversation({ type: 'group', participants: ids, name });
        const created = answer?.data as ChatConversation | undefined;
        if (!created || typeof created.id !== 'number') return;
        await loadConversations(true);
        setActive(created.id);
        setPanel('list');
      } catch (error) {
        console.error('Failed to create group:', error);
      }
    },
    [setActive],
  );

  const viewedSessionSetter = thread.setViewedSessionId;
  const askCloseReason = useCallback(
    (id: number) => {
      setActive(id);
      viewedSessionSetter(null);
      setAskCloseId(id);
      if (narrow) setDetailsOpen(false);
    },
    [setActive, viewedSessionSetter, narrow],
  );
  const currentSession = thread.currentSession;
  const closeFromList = async (id: number) => {
    const openSession = open ? { id: open.id, session: currentSession } : null;
    if (listCloseRoute(conversations, id, openSession, agentNumber) === 'ask-reason') askCloseReason(id);
    else await actions.onCloseConversation(id);
  };

  // Members of an open group: loaded on opening, again when shown or after an add.
  const isGroup = open?.type === 'group';
  const loadParticipants = useCallback(async (id: number) => {
    setLoadingParticipants(true);
    try {
      const answer = await portalApi.chatListParticipants(id);
      if (Array.isArray(answer?.data) && useSessionStore.getState().activeConversationId === id)
        setParticipants(answer.data as ChatParticipant[]);
    } catch (error) {
      console.error('Failed to load participants:', error);
    } finally {
      setLoadingParticipants(false);
    }
  }, []);
  useEffect(() => {
    setParticipants(NO_PARTICIPANTS);
    if (openId != null && isGroup) void loadParticipants(openId);
  }, [openId, isGroup, loadParticipants]);
  const removeParticipant = async (extensionId: number) => {
    if (openId == null) return;
    try {
      await portalApi.chatRemoveParticipant(openId, extensionId);
      setParticipants((list) => list.filter((p) => p.extension_id !== extensionId));
    } catch (error) {
      console.error('Failed to remove participant:', error);
    }
  };
  const addParticipants = async (ids: Contact['id'][]): Promise<boolean> => {
    if (openId == null || ids.length === 0) return false;
    try {
      await portalApi.chatAddParticipants(openId, ids);
      void loadParticipants(openId);
      return true;
    } catch (error) {
      console.error('Failed to add participants:', error);
      return false;
    }
  };
  const showParticipants = () => {
    setDetailsOpen(true);
    setParticipantsFocus((n) => n + 1);
    if (openId != null) void loadParticipants(openId);
  };

  // The tag catalogue: once per visit to the customer page, a failure not repeated.
  useEffect(() => {
    if (!external) return;
    portalApi.chatTags().then(
      (answer) => setTagCatalog(Array.isArray(answer?.data) ? (answer.data as ChatTag[]) : []),
      () => setTagCatalog([]),
    );
  }, [external]);

  const callExtension = open && !external && isDirectInternal(open) ? open.participant_ext_number : '';
  const showCall = Boolean(callExtension) && hasSoftphone;
  const callEnabled = showCall && Boolean(sip?.isConnected);
  const onCall = () => {
    if (!callExtension || !sip) return;
    sip.call(callExtension).catch((error: unknown) => console.error('Failed to call:', error));
  };
  const mayManageOpen = open != null && canManageSession(open, currentSession, agentNumber);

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

  const loadOlder = thread.loadOlder;
  const onLoadOlder = useCallback(
    () => (openId != null ? loadOlder(openId) : Promise.resolve('end' as const)),
    [openId, loadOlder],
  );

  const listHidden = compact && open != null;
  const leftWidth = compact ? 'w-full' : 'w-[280px] min-[1280px]:w-[320px]';

  return (
    <div className="relative flex h-full min-h-0 w-full overflow-hidden" data-chat-scope={scope}>
      {!listHidden && (
        <aside className={`${leftWidth} shrink-0 border-r border-line`}>
          {panel === 'list' ? (
            <ConversationList
              scope={scope}
              conversations={conversations}
              loading={loadingConversations}
              loadFailed={conversationsFailed}
              onRetryLoad={() => loadConversationList(true)}
              activeId={activeId}
              status={status}
              onStatusChange={setStatus}
              kinds={kinds}
              onKindsChange={setKinds}
              searchOpen={searchOpen}
              onToggleSearch={toggleSearch}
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
              onOpen={(c) => {
                thread.openEarly(c.id);
                setActive(c.id);
              }}
              onNewChat={() => setPanel('new-chat')}
              onNewGroup={() => setPanel('new-group')}
              onNewOutbound={external ? () => setPanel('new-outbound') : undefined}
              onCloseConversation={(id) => void closeFromList(id)}
              onDeleteConversation={deleteConversation}
              deleting={deleting}
              waiting={external ? waiting : []}
              onPick={agentNumber ? (id) => void pick(id) : undefined}
              picking={busy}
            />
          ) : panel === 'new-chat' || panel === 'new-group' ? (
            <NewConversationPanel
              key={panel}
              mode={panel}
              onBack={() => setPanel('list')}
              onSwitchToGroup={() => setPanel('new-group')}
              onStartConversation={startConversation}
              onCreateGroup={createGroup}
            />
          ) : (
            <NewOutboundConversation
              onBack={() => setPanel('list')}
              onSent={outboundSent}
              onBusy={outboundBusy}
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
          messagesFailed={thread.messagesFailed}
          onRetryMessages={thread.retryMessages}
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
          onReloadLatest={() => void thread.reloadLatest(open.id)}
          detailsOpen={detailsOpen}
          onToggleDetails={() => setDetailsOpen((v) => !v)}
          onSearch={() => {
            setPanel('list');
            setSearchOpen(true);
          }}
          participantCount={isGroup && participants.length > 0 ? participants.length : null}
          onShowParticipants={showParticipants}
          showCall={showCall}
          callEnabled={callEnabled}
          onCall={onCall}
          onCloseConversation={() => void actions.onCloseConversation(open.id)}
          closing={actions.closing}
          onCloseSession={external ? actions.onCloseSession : undefined}
          askCloseReason={askCloseId === open.id}
          onCloseReasonShown={clearAskClose}
          onTransfer={external && agentNumber ? actions.onTransfer : undefined}
          onLoadTransferTargets={actions.onLoadTransferTargets}
          onReopenConversation={() => void actions.onReopenConversation()}
          reopening={actions.reopening}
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
          aria-label="Detalhes"
          className={
            compact
              ? 'absolute inset-0 z-30 bg-surface'
              : narrow
                ? 'absolute bottom-0 right-0 top-0 z-30 w-[300px] border-l border-line bg-surface shadow-pop'
                : 'w-[300px] shrink-0 border-l border-line bg-surface min-[1280px]:w-[320px]'
          }
        >
          <ConversationDetailsPanel
            key={open.id}
            conversation={open}
            presence={presence}
            contact={contact}
            messages={thread.cached}
            sessions={thread.sessions}
            currentSessionId={thread.currentSessionId}
            viewSessionId={thread.viewedSession?.id ?? null}
            onViewSession={(id) => thread.setViewedSessionId(id)}
            myAgentNumber={agentNumber}
            tagCatalog={external ? (tagCatalog ?? undefined) : undefined}
            onSetTags={external ? actions.onSetTags : undefined}
            notes={actions.notes}
            loadingNotes={actions.loadingNotes}
            onAddNote={external ? actions.onAddNote : undefined}
            participants={participants}
            loadingParticipants={loadingParticipants}
            participantsFocus={participantsFocus}
            showCall={showCall}
            callEnabled={callEnabled}
            onCall={onCall}
            onCloseConversation={() => void actions.onCloseConversation(open.id)}
            onCloseWithReason={mayManageOpen && external ? () => askCloseReason(open.id) : undefined}
            closing={actions.closing}
            onRemoveParticipant={(id) => void removeParticipant(id)}
            onAddParticipants={addParticipants}
            onDismiss={() => setDetailsOpen(false)}
            starsEnabled={caps.stars}
            onOpenMessage={(id) => {
              if (compact) setDetailsOpen(false);
              void thread.jumpToMessage(id);
            }}
          />
        </aside>
      )}
    </div>
  );
}
