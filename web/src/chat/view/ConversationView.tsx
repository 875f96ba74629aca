/**
 * The open conversation as one view: its header and bars, the pinned messages, the thread (drawn only near
 * what is seen, kept in place as older pages come in) and the composer, with the message menu and its
 * dialogs. It owns what the user is doing there (the reply target, the open menu, the open panel); the
 * messages, their paging and the jumps are the page's.
 */
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from 'react';
import { ArrowDown, LoaderCircle, MessageSquare } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { EmptyState, RetryNotice } from '../../core/ui/EmptyState';
import { showFlash } from '../../core/ui/flash';
import type { PresenceState } from '../../core/ui/presence';
import { useIsCompact } from '../../core/ui/useIsCompact';
import type { MenuAnchor } from '../../core/ui/placeMenu';
import type { Contact } from '../../session/records/contact';
import type { ChatConversation, ChatMessage, ChatSession, ReplyPreview } from '../../session/records/chat';
import { conversationChannel, isExternalConversation, isOwnMessage } from '../model/channels';
import { canManageSession, conversationLock, isConversationWindowExpired } from '../model/locks';
import {
  canPinInConversation,
  copyableText,
  messageActions,
  type MessageAction,
} from '../model/messageRules';
import { senderLabel, toReplyPreview } from '../model/previews';
import { myReaction } from '../model/reactions';
import { useChatCapabilitiesStore } from '../page/capabilitiesStore';
import { copyToClipboard } from '../../core/ui/copyToClipboard';
import {
  CloseSessionForm,
  TransferSessionForm,
  type TransferBody,
  type TransferTargets,
} from '../page/sessionForms';
import type { JumpRequest, OlderOutcome, ThreadStart } from '../page/useOpenConversation';
import { MessageComposer } from '../composer/MessageComposer';
import { DeleteMessageDialog } from './forward/DeleteMessageDialog';
import { ForwardDialog } from './forward/ForwardDialog';
import {
  TemplateFooter,
  applyOutboundResult,
  type OutboundResult,
} from '../composer/templates/TemplateFooter';
import { applyMessageDeleted } from '../state/chatEvents';
import { DaySeparator, SystemLine } from './bubbleParts';
import { MessageActionMenu, type MessageMenuTarget } from './MessageActionMenu';
import type { MenuOptions, MessageBubbleHandlers } from './MessageBubble';
import { PinnedBar } from './PinnedBar';
import { useMessageScroller } from './useMessageScroller';
import { useThreadWindow } from './threadWindow';
import { threadRows } from './threadRows';
import { usePinnedMessages } from './usePinnedMessages';
import { ConversationHeader, type ConversationPanel } from './ConversationHeader';
import { Bubble } from './ThreadBubble';
import { DeleteConversationBar, PastSessionBar, PinReplaceBar } from './conversationBars';
import { useMessageActions } from './useMessageActions';
import { useRevealMessage } from './useRevealMessage';

export const MAX_AUTO_OLDER_LOADS = 5;

export interface ConversationViewProps {
  conversation: ChatConversation;
  messages: ChatMessage[];
  loadingMessages: boolean;
  /** The newest page could not be had: with nothing to show, the failure is shown, not an empty thread. */
  messagesFailed?: boolean;
  onRetryMessages?: () => void;
  session?: ChatSession | null;
  myAgentNumber?: string | null;
  viewingSession?: ChatSession | null;
  onBackToCurrent?: () => void;
  onReopenConversation?: () => void;
  reopening?: boolean;
  sipExtension: string;
  presence?: PresenceState | null;
  contact?: Contact | null;
  participantCount?: number | null;
  showCall?: boolean;
  callEnabled?: boolean;
  onCall?: () => void;
  onSearch?: () => void;
  detailsOpen: boolean;
  onToggleDetails(): void;
  onShowParticipants?: () => void;
  onCloseConversation?: () => void;
  closing?: boolean;
  onCloseSession?: (reason: string, note: string) => Promise<boolean>;
  askCloseReason?: boolean;
  onCloseReasonShown?: () => void;
  onTransfer?: (body: TransferBody) => Promise<boolean>;
  onLoadTransferTargets?: () => Promise<TransferTargets | null>;
  onDeleteConversation?: () => Promise<boolean>;
  deleting?: boolean;
  onSend(text: string, replyTo: ReplyPreview | null): Promise<boolean>;
  onUpload(file: File, options: { voice?: boolean; replyTo?: ReplyPreview | null }): Promise<boolean>;
  uploading?: boolean;
  serverExpired?: boolean;
  onBack?: () => void;
  hasOlder?: boolean;
  loadingOlder?: boolean;
  onLoadOlder?: () => Promise<OlderOutcome>;
  beforePrependRef: MutableRefObject<(() => void) | null>;
  threadStart?: ThreadStart | null;
  onViewSession?: (sessionId: number) => void;
  jump?: JumpRequest | null;
  onJumpTo?: (messageId: number) => void;
  onJumpDone?: () => void;
  /** The page's handling of a template sent from the out-of-window banner; by default it joins the thread. */
  onTemplateSent?: (result: OutboundResult) => void;
  /** Reloads the newest page, after a forward delivered a copy into this conversation. */
  onReloadLatest?: () => void;
}

/** The open conversation: header, banners, pinned bar, the thread and the composer. */
export function ConversationView(props: ConversationViewProps) {
  const { conversation, messages, sipExtension } = props;
  const compact = useIsCompact();
  const caps = useChatCapabilitiesStore((s) => s.caps);
  const pinsLimit = useChatCapabilitiesStore((s) => s.pinsPerConversation);
  const forwardLimit = useChatCapabilitiesStore((s) => s.forwardTargets);
  const deleteHours = useChatCapabilitiesStore((s) => s.deleteForEveryoneHours);
  const channel = conversationChannel(conversation);
  const external = isExternalConversation(conversation);
  const whatsapp = channel === 'whatsapp';
  const now = Date.now();
  const viewing = props.viewingSession ?? null;
  const lock = conversationLock(conversation, {
    session: viewing ?? props.session,
    myAgentNumber: props.myAgentNumber,
    viewingHistory: Boolean(viewing),
    serverExpired: props.serverExpired,
    now,
  });
  const liveLock = viewing
    ? conversationLock(conversation, {
        session: props.session,
        myAgentNumber: props.myAgentNumber,
        serverExpired: props.serverExpired,
        now,
      })
    : lock;
  // The actions depend on the time only through the 30-day reaction limit: a minute's grain keeps the
  // context, and with it every memoised row, the same from one render to the next.
  const minute = Math.floor(now / 60_000) * 60_000;
  const context = useMemo(
    () => ({ channel, lock, liveLock, caps, now: minute }),
    [channel, lock, liveLock, caps, minute],
  );
  const windowExpired = isConversationWindowExpired(conversation, Boolean(props.serverExpired), now);
  const canReopen =
    external &&
    Boolean(conversation.is_closed) &&
    !windowExpired &&
    !viewing &&
    Boolean(props.onReopenConversation);
  const viewKey = `${conversation.id}:${viewing?.id ?? 'current'}`;

  const [panel, setPanel] = useState<ConversationPanel>('none');
  const canManage = !viewing && canManageSession(conversation, props.session, props.myAgentNumber);
  const askCloseReason = Boolean(props.askCloseReason);
  const onCloseReasonShown = props.onCloseReasonShown;
  useEffect(() => {
    if (!askCloseReason) return;
    setPanel('close');
    onCloseReasonShown?.();
  }, [askCloseReason, onCloseReasonShown]);
  const [replyTo, setReplyTo] = useState<ReplyPreview | null>(null);
  const [messageMenu, setMessageMenu] = useState<MessageMenuTarget | null>(null);
  const [forwardingId, setForwardingId] = useState<number | null>(null);
  const [deletingId, setDeletingId] = useState<number | null>(null);
  const autoLoads = useRef(0);
  const [showLoadButton, setShowLoadButton] = useState(false);
  const scrollRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const { pins, apply: applyPins } = usePinnedMessages(conversation.id, caps.pins);

  const canLoadOlder = Boolean(props.onLoadOlder) && Boolean(props.hasOlder) && !props.threadStart;
  const olderState = useRef({
    canLoadOlder,
    loading: Boolean(props.loadingOlder),
    onLoadOlder: props.onLoadOlder,
  });
  olderState.current = { canLoadOlder, loading: Boolean(props.loadingOlder), onLoadOlder: props.onLoadOlder };
  const onNearTop = useCallback(() => {
    const s = olderState.current;
    if (!s.canLoadOlder || s.loading || !s.onLoadOlder) return;
    if (autoLoads.current >= MAX_AUTO_OLDER_LOADS) {
      setShowLoadButton(true);
      return;
    }
    autoLoads.current += 1;
    void s.onLoadOlder();
  }, []);
  useEffect(() => {
    autoLoads.current = 0;
    setShowLoadButton(false);
  }, [messages.length, viewKey]);

  const isOwn = useCallback(
    (m: Pick<ChatMessage, 'sender_ext_number'>) => isOwnMessage(m, sipExtension),
    [sipExtension],
  );
  const scroller = useMessageScroller({
    scrollRef,
    contentRef,
    messages,
    isOwn,
    viewKey,
    paused: messageMenu !== null,
    onNearTop,
  });
  const rows = useMemo(() => threadRows(messages), [messages]);
  // After the scroller: it puts the thread where it belongs, then the window draws what is seen there.
  const win = useThreadWindow(scrollRef, listRef, rows);

  useEffect(() => {
    const ref = props.beforePrependRef;
    const fn = scroller.snapshotBeforePrepend;
    ref.current = fn;
    return () => {
      if (ref.current === fn) ref.current = null;
    };
  }, [props.beforePrependRef, scroller.snapshotBeforePrepend]);

  const { highlighted, showQuoted } = useRevealMessage(scrollRef, win, messages, {
    jump: props.jump,
    onJumpTo: props.onJumpTo,
    onJumpDone: props.onJumpDone,
  });

  // Reply target upkeep: in internal chat it goes when the quoted message goes.
  useEffect(() => {
    if (!replyTo || external) return;
    const m = messages.find((x) => x.id === replyTo.id);
    if (!m || m.deleted) setReplyTo(null);
  }, [messages, replyTo, external]);

  const { react, star, pin, unpin, pinCandidate, setPinCandidate, pinning } = useMessageActions({
    conversationId: conversation.id,
    sipExtension,
    whatsapp,
    pinCount: pins.length,
    pinsLimit,
    applyPins,
  });

  // One handler object per view: bubbles stay memoised, and read the latest lock and actions here.
  const latest = useRef({ lock, react, showQuoted });
  latest.current = { lock, react, showQuoted };
  const toggleMenu = useCallback(
    (message: ChatMessage, anchor: MenuAnchor, options: MenuOptions = {}, only?: 'react') => {
      setMessageMenu((open) =>
        options.anchorEl &&
        open &&
        open.messageId === message.id &&
        open.anchorEl === options.anchorEl &&
        open.only === only
          ? null
          : { messageId: message.id, anchor, ...options, only },
      );
    },
    [],
  );
  const handlers = useMemo<MessageBubbleHandlers>(
    () => ({
      reply: (message) => {
        if (latest.current.lock === null) setReplyTo(toReplyPreview(message));
      },
      openMenu: (message, anchor, options) => toggleMenu(message, anchor, options),
      openReactions: (message, anchor, options) => toggleMenu(message, anchor, options, 'react'),
      react: (message, emoji) => void latest.current.react(message, emoji),
      quote: (id) => latest.current.showQuoted(id),
    }),
    [toggleMenu],
  );

  const forwardMessage = forwardingId !== null ? messages.find((m) => m.id === forwardingId) : undefined;
  const deleteMessage = deletingId !== null ? messages.find((m) => m.id === deletingId) : undefined;
  const menuMessage = messageMenu ? messages.find((m) => m.id === messageMenu.messageId) : undefined;
  const menuActions = menuMessage ? messageActions(menuMessage, context) : [];
  useEffect(() => {
    if (messageMenu && menuActions.length === 0) setMessageMenu(null);
  }, [messageMenu, menuActions.length]);

  const onAction = async (action: MessageAction, message: ChatMessage) => {
    setMessageMenu(null);
    switch (action) {
      case 'reply':
        if (lock === null) setReplyTo(toReplyPreview(message));
        break;
      case 'copy': {
        const copy = copyableText(message);
        if (!copy) return;
        if (await copyToClipboard(copy.text)) showFlash(copy.transcript ? 'Transcrição copiada' : 'Copiado');
        else showFlash('Não foi possível copiar', 'error');
        break;
      }
      case 'pin':
        void pin(message.id, false);
        break;
      case 'unpin':
        void unpin(message.id);
        break;
      case 'star':
        void star(message, true);
        break;
      case 'unstar':
        void star(message, false);
        break;
      case 'forward':
        setForwardingId(message.id);
        break;
      case 'delete':
        setDeletingId(message.id);
        break;
      default:
        break;
    }
  };

  const deleteConversation = async () => {
    if (!props.onDeleteConversation) return;
    if (await props.onDeleteConversation()) setPanel('none');
  };

  return (
    <section aria-label={conversation.name} className="relative flex h-full min-w-0 flex-1 flex-col bg-app">
      <ConversationHeader
        {...props}
        channel={channel}
        external={external}
        compact={compact}
        canReopen={canReopen}
        canManage={canManage}
        onPanel={setPanel}
      />

      {panel === 'delete' && (
        <DeleteConversationBar
          deleting={props.deleting}
          onDelete={() => void deleteConversation()}
          onCancel={() => setPanel('none')}
        />
      )}

      {panel === 'close' && props.onCloseSession && (
        <CloseSessionForm
          busy={props.closing}
          onCancel={() => setPanel('none')}
          onConfirm={(reason, note) => {
            const close = props.onCloseSession;
            if (!close) return;
            void close(reason, note).then((ok) => {
              if (ok) setPanel((p) => (p === 'close' ? 'none' : p));
            });
          }}
        />
      )}

      {panel === 'transfer' && props.onTransfer && (
        <TransferSessionForm
          myAgentNumber={props.myAgentNumber}
          currentQueueId={props.session?.queue_id ?? conversation.session?.queue_id ?? null}
          load={props.onLoadTransferTargets}
          onCancel={() => setPanel('none')}
          onConfirm={async (body) => {
            const ok = (await props.onTransfer?.(body)) ?? false;
            if (ok) setPanel((p) => (p === 'transfer' ? 'none' : p));
            return ok;
          }}
        />
      )}

      {viewing && <PastSessionBar session={viewing} onBackToCurrent={props.onBackToCurrent} />}

      <PinnedBar
        pins={pins}
        external={external}
        canUnpin={canPinInConversation(context)}
        sipExtension={sipExtension}
        conversationName={conversation.name}
        onOpen={showQuoted}
        onUnpin={(id) => void unpin(id)}
      />

      {pinCandidate !== null && (
        <PinReplaceBar
          limit={pinsLimit}
          pinning={pinning}
          onReplace={() => void pin(pinCandidate, true)}
          onCancel={() => setPinCandidate(null)}
        />
      )}

      <div className="relative min-h-0 flex-1">
        {props.loadingOlder && messages.length > 0 && (
          <div className="pointer-events-none absolute left-1/2 top-2 z-10 flex -translate-x-1/2 items-center gap-1.5 rounded-full bg-surface px-3 py-1 text-[11.5px] text-fg-2 shadow-card">
            <LoaderCircle size={12} className="animate-spin" aria-hidden="true" /> Carregando mensagens
            anteriores…
          </div>
        )}
        <div
          ref={scrollRef}
          data-testid="message-scroller"
          // The thread keeps its own place when rows above what is seen are drawn or change size; the
          // browser's own anchoring would move it a second time.
          className="h-full overflow-y-auto px-4 [overflow-anchor:none]"
        >
          <div ref={contentRef} className="flex min-h-full flex-col justify-end py-3">
            {props.loadingMessages && messages.length === 0 ? (
              <div className="p-6 text-center text-[13px] text-fg-3">Carregando mensagens…</div>
            ) : props.messagesFailed && messages.length === 0 ? (
              <RetryNotice compact onRetry={props.onRetryMessages} />
            ) : messages.length === 0 && !canLoadOlder ? (
              <EmptyState
                compact
                icon={MessageSquare}
                title="Nenhuma mensagem"
                text="Envie a primeira mensagem desta conversa"
              />
            ) : (
              <>
                {props.loadingOlder && messages.length === 0 ? (
                  <div className="py-2 text-center text-[11.5px] text-fg-3">
                    Carregando mensagens anteriores…
                  </div>
                ) : props.threadStart && messages.length > 0 ? (
                  <div className="py-2 text-center text-[11.5px] text-fg-3">
                    {props.threadStart.kind === 'session' ? 'Início deste atendimento' : 'Início da conversa'}
                    {props.threadStart.previousSessionId != null && props.onViewSession && (
                      <button
                        type="button"
                        className="ml-2 text-primary-500 underline"
                        onClick={() => props.onViewSession?.(props.threadStart!.previousSessionId!)}
                      >
                        Ver o atendimento anterior
                      </button>
                    )}
                  </div>
                ) : (
                  canLoadOlder &&
                  showLoadButton && (
                    <div className="flex justify-center py-2">
                      <Button
                        size="sm"
                        variant="secondary"
                        onClick={() => {
                          autoLoads.current = 0;
                          setShowLoadButton(false);
                          void props.onLoadOlder?.();
                        }}
                      >
                        Carregar mensagens anteriores
                      </Button>
                    </div>
                  )
                )}
                <div ref={listRef} style={{ paddingTop: win.before, paddingBottom: win.after }}>
                  {rows.slice(win.start, win.end).map((row) => (
                    <div key={row.key} data-row-key={row.key} ref={win.measure}>
                      {row.node === 'day' ? (
                        <DaySeparator label={row.label!} />
                      ) : row.node === 'system' ? (
                        <SystemLine text={row.message!.content} />
                      ) : (
                        <Bubble
                          message={row.message!}
                          context={context}
                          conversation={conversation}
                          sipExtension={sipExtension}
                          highlighted={highlighted === row.message!.id}
                          menuOpen={messageMenu?.messageId === row.message!.id}
                          compact={compact}
                          handlers={handlers}
                        />
                      )}
                    </div>
                  ))}
                </div>
              </>
            )}
          </div>
        </div>
        {!scroller.atEnd && scroller.unseen > 0 && (
          <button
            type="button"
            onClick={scroller.scrollToEnd}
            className="absolute bottom-3 left-1/2 z-10 flex -translate-x-1/2 items-center gap-1.5 rounded-full bg-primary-500 px-3 py-1.5 text-[12.5px] font-medium text-white shadow-pop"
          >
            <ArrowDown size={14} aria-hidden="true" />
            {scroller.unseen === 1 ? '1 nova mensagem' : `${scroller.unseen} novas mensagens`}
          </button>
        )}
      </div>

      {props.uploading && (
        <div className="flex shrink-0 items-center gap-2 border-t border-line bg-surface px-3 py-1.5 text-[12px] text-fg-2">
          <LoaderCircle size={13} className="animate-spin" aria-hidden="true" /> Enviando arquivo...
        </div>
      )}

      {whatsapp && windowExpired && !viewing && (lock === 'expired' || lock === 'closed') && (
        <TemplateFooter
          conversation={conversation}
          closed={lock === 'closed'}
          onSent={props.onTemplateSent ?? applyOutboundResult}
        />
      )}

      <MessageComposer
        key={conversation.id}
        conversationId={conversation.id}
        lock={lock}
        uploading={Boolean(props.uploading)}
        onSend={async (text) => {
          const ok = await props.onSend(text, lock === null ? replyTo : null);
          if (ok) setReplyTo(null);
          return ok;
        }}
        onUpload={async (file, options) => {
          const ok = await props.onUpload(file, { ...options, replyTo: lock === null ? replyTo : null });
          if (ok) setReplyTo(null);
          return ok;
        }}
        allowVoice={channel === 'whatsapp' || channel === 'internal'}
        replyTo={lock === null ? replyTo : null}
        replyLabel={replyTo ? senderLabel(replyTo, sipExtension, conversation.name) : ''}
        onCancelReply={() => setReplyTo(null)}
      />

      {messageMenu && menuMessage && menuActions.length > 0 && (
        <MessageActionMenu
          key={`${menuMessage.id}-${messageMenu.only ?? 'all'}`}
          target={messageMenu}
          actions={menuActions}
          copyTranscript={copyableText(menuMessage)?.transcript ?? false}
          compact={compact}
          myReaction={myReaction(menuMessage.reactions, sipExtension, whatsapp)}
          onReact={(emoji) => {
            setMessageMenu(null);
            void react(menuMessage, emoji);
          }}
          onAction={(action) => void onAction(action, menuMessage)}
          onClose={() => setMessageMenu(null)}
        />
      )}

      {forwardMessage && (
        <ForwardDialog
          message={forwardMessage}
          conversation={conversation}
          sipExtension={sipExtension}
          myAgentNumber={props.myAgentNumber}
          limit={forwardLimit}
          compact={compact}
          onClose={() => setForwardingId(null)}
          onForwarded={(ids) => {
            if (ids.includes(conversation.id)) props.onReloadLatest?.();
          }}
        />
      )}
      {deleteMessage && (
        <DeleteMessageDialog
          message={deleteMessage}
          mine={isOwnMessage(deleteMessage, sipExtension)}
          hours={deleteHours}
          compact={compact}
          onClose={() => setDeletingId(null)}
          onDeleted={(scope, deletedAt) => {
            if (replyTo?.id === deleteMessage.id) setReplyTo(null);
            applyMessageDeleted(conversation.id, deleteMessage.id, scope, deletedAt);
          }}
        />
      )}
    </section>
  );
}
