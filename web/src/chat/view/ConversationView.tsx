import { memo, useEffect, useLayoutEffect, useRef, useState, type MutableRefObject } from 'react';
import { ArrowLeft, PanelRight } from 'lucide-react';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import type { ChatConversation, ChatMessage, ChatSession } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { conversationLock } from '../model/locks';
import { formatClock } from '../model/dates';
import type { JumpRequest, OlderOutcome, ThreadStart } from '../page/useOpenConversation';

export interface ConversationViewProps {
  conversation: ChatConversation;
  messages: ChatMessage[];
  loadingMessages: boolean;
  session: ChatSession | null;
  viewingSession: ChatSession | null;
  myAgentNumber: string | null;
  serverExpired: boolean;
  onSend(text: string): Promise<boolean>;
  hasOlder: boolean;
  loadingOlder: boolean;
  onLoadOlder(): Promise<OlderOutcome>;
  beforePrependRef: MutableRefObject<(() => void) | null>;
  threadStart: ThreadStart | null;
  jump: JumpRequest | null;
  onJumpDone(): void;
  detailsOpen: boolean;
  onToggleDetails(): void;
  onBack?: () => void;
}

const NEAR_TOP_PX = 160;

/** One message; memoised so that a new page or message re-renders only the rows that changed. */
const MessageRow = memo(function MessageRow({ message: m, own }: { message: ChatMessage; own: boolean }) {
  return (
    <div data-msg-id={m.id} className={cn('qlm-msg-row flex py-0.5', own ? 'justify-end' : 'justify-start')}>
      <div
        className={cn(
          'max-w-[70%] rounded-xl px-3 py-1.5 text-[13.5px] shadow-card',
          own ? 'bg-selected text-fg' : 'bg-surface text-fg',
        )}
      >
        {!own && <div className="text-[11.5px] font-semibold text-primary-500">{m.sender_name}</div>}
        <div className="whitespace-pre-wrap break-words">{m.deleted ? 'Mensagem apagada' : m.content}</div>
        <div className="text-right text-[10.5px] text-fg-3">{formatClock(m.created_at)}</div>
      </div>
    </div>
  );
});

/** The open conversation: header, thread and composer. */
export function ConversationView(props: ConversationViewProps) {
  const { conversation, messages } = props;
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const scroller = useRef<HTMLDivElement>(null);
  const atEnd = useRef(true);
  const anchor = useRef<{ height: number; top: number } | null>(null);
  const firstJump = useRef(false);
  const [text, setText] = useState('');
  const lock = conversationLock(conversation, {
    session: props.viewingSession ?? props.session,
    myAgentNumber: props.myAgentNumber,
    viewingHistory: Boolean(props.viewingSession),
    serverExpired: props.serverExpired,
    now: Date.now(),
  });

  useEffect(() => {
    props.beforePrependRef.current = () => {
      const el = scroller.current;
      if (el) anchor.current = { height: el.scrollHeight, top: el.scrollTop };
    };
    const ref = props.beforePrependRef;
    return () => {
      ref.current = null;
    };
  }, [props.beforePrependRef]);

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    if (anchor.current) {
      el.scrollTop = anchor.current.top + (el.scrollHeight - anchor.current.height);
      anchor.current = null;
      return;
    }
    if (!firstJump.current && messages.length > 0) {
      firstJump.current = true;
      el.scrollTop = el.scrollHeight;
      return;
    }
    const last = messages[messages.length - 1];
    if (atEnd.current || (last && last.id <= 0)) el.scrollTop = el.scrollHeight;
  }, [messages]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    atEnd.current = el.scrollHeight - el.scrollTop - el.clientHeight < 40;
    if (el.scrollTop < NEAR_TOP_PX && props.hasOlder && !props.loadingOlder) void props.onLoadOlder();
  };

  useEffect(() => {
    if (!props.jump) return;
    const row = scroller.current?.querySelector(`[data-msg-id="${props.jump.id}"]`);
    row?.scrollIntoView({ block: 'center' });
    const timer = setTimeout(props.onJumpDone, 1600);
    return () => clearTimeout(timer);
  }, [props.jump, props.onJumpDone]);

  const send = async () => {
    const value = text.trim();
    if (!value || lock) return;
    setText('');
    const ok = await props.onSend(value);
    if (!ok) setText((now) => (now === '' ? value : now));
  };

  return (
    <section aria-label={conversation.name} className="flex h-full min-w-0 flex-1 flex-col bg-app">
      <header className="flex h-[52px] shrink-0 items-center gap-2 border-b border-line bg-surface px-3">
        {props.onBack && (
          <IconButton title="Voltar" aria-label="Voltar" onClick={props.onBack}>
            <ArrowLeft size={16} aria-hidden="true" />
          </IconButton>
        )}
        <h2 className="min-w-0 flex-1 truncate text-[14.5px] font-semibold text-fg">{conversation.name}</h2>
        <IconButton
          title="Detalhes"
          aria-label="Detalhes"
          active={props.detailsOpen}
          onClick={props.onToggleDetails}
        >
          <PanelRight size={16} aria-hidden="true" />
        </IconButton>
      </header>
      <div
        ref={scroller}
        onScroll={onScroll}
        data-testid="message-scroller"
        className="min-h-0 flex-1 overflow-y-auto px-4 py-3"
      >
        {props.threadStart && (
          <div className="py-2 text-center text-[11.5px] text-fg-3">
            {props.threadStart.kind === 'session' ? 'Início deste atendimento' : 'Início da conversa'}
          </div>
        )}
        {props.loadingMessages && messages.length === 0 && (
          <div className="p-6 text-center text-[13px] text-fg-3">Carregando mensagens...</div>
        )}
        {messages.map((m) => (
          <MessageRow
            key={m.id}
            message={m}
            own={Boolean(sipExtension) && m.sender_ext_number === sipExtension}
          />
        ))}
      </div>
      <footer className="shrink-0 border-t border-line bg-surface p-2">
        <textarea
          aria-label="Mensagem"
          value={text}
          disabled={lock !== null}
          rows={1}
          placeholder={lock ? 'Não é possível responder agora' : 'Digite uma mensagem'}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !e.shiftKey) {
              e.preventDefault();
              void send();
            }
          }}
          className="max-h-[120px] min-h-[36px] w-full resize-none rounded-lg border border-line bg-surface-2 px-3 py-2 text-[13.5px] text-fg outline-none"
        />
      </footer>
    </section>
  );
}
