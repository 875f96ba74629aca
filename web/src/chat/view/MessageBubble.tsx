import { memo, useMemo, useState, type MouseEvent } from 'react';
import { ChevronDown, CircleAlert, Forward, Reply, SmilePlus, Star, Ban } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import type { ChatChannel, ChatMessage } from '../../session/records/chat';
import { formatClock } from '../model/dates';
import { visibleMessageText } from '../model/messageRules';
import { aggregateReactions } from '../model/reactions';
import { ReactionChips } from '../composer/ReactionChips';
import { AttachmentCard } from '../composer/attachments/AttachmentCard';
import { MESSAGE_SOURCE_LABELS, templateTagLabel } from '../composer/templates/templateModel';
import { DeliveryStatusIcon, failureText, QuotedReply, statusTimeline, useLongPress } from './bubbleParts';
import { FormattedText } from './markup';
import type { MenuAnchor } from '../../core/ui/placeMenu';

export interface MenuOptions {
  anchorEl?: Element | null;
  align?: 'start' | 'end';
  keyboard?: boolean;
}

export interface MessageBubbleHandlers {
  reply(message: ChatMessage): void;
  openMenu(message: ChatMessage, anchor: MenuAnchor, options?: MenuOptions): void;
  openReactions(message: ChatMessage, anchor: MenuAnchor, options?: MenuOptions): void;
  react(message: ChatMessage, emoji: string): void;
  quote(messageId: number): void;
}

export const MEDIA_MESSAGE_TYPES = ['image', 'audio', 'video', 'document'];
const MEDIA_UNAVAILABLE_TEXTS: Record<string, string> = {
  image: 'Imagem não disponível',
  audio: 'Áudio não disponível',
  video: 'Vídeo não disponível',
  document: 'Arquivo não disponível',
};
const OTHER_TINTS: Record<ChatChannel, string> = {
  internal: 'bg-surface shadow-card text-fg',
  whatsapp: 'bg-emerald-50 text-fg dark:bg-emerald-950/60',
  webchat: 'bg-sky-50 text-fg dark:bg-sky-950/60',
  sms: 'bg-violet-50 text-fg dark:bg-violet-950/60',
};

export type BubbleKind = 'own' | 'bot' | 'business' | 'other';

export function bubbleKind(msg: ChatMessage, mine: boolean): BubbleKind {
  if (mine) return 'own';
  if (msg.is_bot) return 'bot';
  if (msg.sender_kind === 'agent' && (msg.sent_by || msg.source)) return 'business';
  return 'other';
}

export interface MessageBubbleProps {
  msg: ChatMessage;
  channel: ChatChannel;
  isGroup: boolean;
  conversationName: string;
  mine: boolean;
  sipExtension: string;
  highlighted: boolean;
  canReply: boolean;
  hasMenu: boolean;
  reactable: boolean;
  menuOpen: boolean;
  compact: boolean;
  on: MessageBubbleHandlers;
}

function rectOf(el: Element): MenuAnchor {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

function BubbleActionButton({
  title,
  onClick,
  children,
  focusable = false,
  ...rest
}: {
  title: string;
  onClick(e: MouseEvent<HTMLButtonElement>): void;
  children: React.ReactNode;
  focusable?: boolean;
  'aria-haspopup'?: 'menu';
  'aria-expanded'?: boolean;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      tabIndex={focusable ? 0 : -1}
      onClick={onClick}
      className="flex h-6 w-6 items-center justify-center rounded-full bg-surface text-fg-2 shadow-card hover:bg-hover"
      {...rest}
    >
      {children}
    </button>
  );
}

function MessageBubbleImpl(props: MessageBubbleProps) {
  const { msg, channel, mine, on } = props;
  const kind = bubbleKind(msg, mine);
  const right = kind !== 'other';
  const failed = msg.status === 'failed' && !msg.deleted;
  const text = visibleMessageText(msg);
  const whatsapp = channel === 'whatsapp';
  const chips = useMemo(
    () =>
      aggregateReactions(msg.reactions, props.sipExtension, whatsapp, {
        you: 'Você',
        customer: props.conversationName || 'Cliente',
        business: (reactor) =>
          reactor ? `Empresa (por ${reactor === 'Você' ? 'você' : reactor})` : 'Empresa',
      }),
    [msg.reactions, props.sipExtension, whatsapp, props.conversationName],
  );
  const longPress = useLongPress((point) => {
    if (props.hasMenu && props.compact) on.openMenu(msg, point);
  });
  const showName =
    kind !== 'own' &&
    kind !== 'business' &&
    Boolean(msg.sender_name) &&
    (msg.is_bot || props.isGroup || (channel !== 'internal' && msg.sender_name !== props.conversationName));
  const secondary =
    kind === 'own' ? 'text-white/70' : kind === 'bot' ? 'text-violet-600 dark:text-violet-300' : 'text-fg-3';
  const align = right ? 'end' : 'start';
  const timeline = statusTimeline(msg);
  const showHover = !props.compact && (props.canReply || props.hasMenu);
  // The buttons only show under the pointer or the focus: reply and react (and the menu button's icon; the
  // button itself is a Tab stop) are drawn from then on, so a screen of bubbles scrolled into view does not
  // build their icons ahead of any use.
  const [near, setNear] = useState(false);
  const reach = near || props.menuOpen;

  const buttons = showHover && (
    <div
      className={cn(
        'flex items-center gap-1 self-center opacity-0 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100',
        props.menuOpen && 'opacity-100',
        right ? 'flex-row-reverse' : 'flex-row',
      )}
    >
      {reach && props.canReply && (
        <BubbleActionButton title="Responder" onClick={() => on.reply(msg)}>
          <Reply size={13} aria-hidden="true" />
        </BubbleActionButton>
      )}
      {reach && props.reactable && (
        <BubbleActionButton
          title="Reagir"
          onClick={(e) =>
            on.openReactions(msg, rectOf(e.currentTarget), { anchorEl: e.currentTarget, align })
          }
        >
          <SmilePlus size={13} aria-hidden="true" />
        </BubbleActionButton>
      )}
      {props.hasMenu && (
        <BubbleActionButton
          title="Mais ações"
          focusable
          aria-haspopup="menu"
          aria-expanded={props.menuOpen}
          onClick={(e) =>
            on.openMenu(msg, rectOf(e.currentTarget), {
              anchorEl: e.currentTarget,
              align,
              keyboard: e.detail === 0,
            })
          }
        >
          {reach && <ChevronDown size={13} aria-hidden="true" />}
        </BubbleActionButton>
      )}
    </div>
  );

  return (
    <div
      data-msg-id={msg.id}
      className={cn('group flex gap-2 py-0.5', right ? 'flex-row-reverse' : 'flex-row')}
      style={props.compact && props.hasMenu ? { WebkitTouchCallout: 'none' } : undefined}
      onContextMenu={(e) => {
        if (!props.hasMenu) return;
        e.preventDefault();
        on.openMenu(msg, { x: e.clientX, y: e.clientY });
      }}
      onMouseEnter={() => setNear(true)}
      onFocus={() => setNear(true)}
      {...longPress}
    >
      <div className={cn('flex max-w-[72%] flex-col', right ? 'items-end' : 'items-start')}>
        <div
          className={cn(
            'min-w-[64px] rounded-2xl px-3 py-1.5 text-[13.5px]',
            kind === 'own' && 'rounded-br-md bg-primary-500 text-white',
            kind === 'bot' && 'rounded-br-md bg-violet-100 text-fg dark:bg-violet-900/50',
            kind === 'business' && 'rounded-br-md bg-surface-3 text-fg',
            kind === 'other' && cn('rounded-bl-md', OTHER_TINTS[channel]),
            failed && (kind === 'own' ? 'ring-2 ring-red-400' : 'border border-danger'),
            (props.highlighted || props.menuOpen) && 'ring-2 ring-amber-400',
          )}
        >
          {showName && (
            <div
              className={cn(
                'truncate text-[11.5px] font-semibold',
                msg.is_bot ? 'text-violet-600' : 'text-primary-500',
              )}
            >
              {msg.sender_name}
            </div>
          )}
          {kind === 'business' && (
            <div className="text-[11.5px] font-semibold text-fg-2">
              {msg.sent_by || 'Empresa'}
              {msg.source && MESSAGE_SOURCE_LABELS[msg.source]
                ? ` · ${MESSAGE_SOURCE_LABELS[msg.source]}`
                : ''}
            </div>
          )}
          {msg.forwarded && (
            <div className={cn('flex items-center gap-1 text-[11px] italic', secondary)}>
              <Forward size={11} aria-hidden="true" />
              {msg.forwarded_many ? 'Encaminhada com frequência' : 'Encaminhada'}
            </div>
          )}
          {msg.message_type === 'template' && (
            <div className={cn('text-[11px] font-medium', secondary)}>
              {templateTagLabel(msg.template?.name)}
            </div>
          )}
          {msg.reply_to && (
            <QuotedReply
              preview={msg.reply_to}
              mine={kind === 'own'}
              sipExtension={props.sipExtension}
              conversationName={props.conversationName}
              onClick={msg.reply_to.deleted ? undefined : () => on.quote(msg.reply_to!.id)}
            />
          )}
          {(msg.attachments ?? []).map((a) => (
            <AttachmentCard key={a.id} att={a} conversationId={msg.conversation_id} mine={kind === 'own'} />
          ))}
          {text !== '' && (
            <div className="whitespace-pre-wrap break-words [overflow-wrap:anywhere]">
              {whatsapp ? <FormattedText text={text} /> : text}
            </div>
          )}
          {msg.transcript && text === '' && (
            <div className={cn('text-[12px] italic', secondary)} title="Transcrição da mensagem de voz">
              “{msg.transcript}”
            </div>
          )}
          {!msg.content &&
            !(msg.attachments ?? []).length &&
            MEDIA_MESSAGE_TYPES.includes(msg.message_type) && (
              <div className={cn('text-[12px] italic', secondary)}>
                {MEDIA_UNAVAILABLE_TEXTS[msg.message_type] ?? 'Arquivo não disponível'}
              </div>
            )}
          {msg.deleted && (
            <div className={cn('flex items-center gap-1 italic', secondary)}>
              <Ban size={12} aria-hidden="true" />
              {kind === 'own' ? 'Você apagou esta mensagem' : 'Mensagem apagada'}
            </div>
          )}
          {failed && (
            <div className="flex items-center gap-1 text-[12px]" title={failureText(msg).tooltip}>
              <CircleAlert size={12} aria-hidden="true" />
              {failureText(msg).text}
            </div>
          )}
          <div
            className={cn('mt-0.5 flex items-center justify-end gap-1 text-[10.5px] tabular-nums', secondary)}
            title={timeline ?? undefined}
          >
            {msg.starred && <Star size={11} fill="currentColor" aria-label="Favorita" />}
            <span>{formatClock(msg.created_at)}</span>
            {(kind === 'own' || kind === 'business') && msg.status !== 'sending' && !msg.deleted && (
              <DeliveryStatusIcon status={msg.status} mine={kind === 'own'} />
            )}
          </div>
        </div>
        <ReactionChips
          chips={chips}
          right={right}
          onToggle={props.reactable ? (emoji) => on.react(msg, emoji) : undefined}
        />
      </div>
      {buttons}
    </div>
  );
}

export const MessageBubble = memo(MessageBubbleImpl);
