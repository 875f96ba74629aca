/**
 * One row of the conversation list: the conversation's avatar, name, time, preview and where its session is
 * (closed, in the queue, with the assistant), and its menu to close or delete it, asking before a delete.
 */
import { useRef } from 'react';
import { Clock, EllipsisVertical, Inbox, Lock } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { CountBadge } from '../../core/ui/CountBadge';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { normalizePresence } from '../../core/ui/presence';
import type { ChatConversation } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import { isDirectInternal, isExternalConversation } from '../model/channels';
import { ConversationAvatar } from '../model/ConversationAvatar';
import { formatListTime } from '../model/dates';
import { lastMessagePreview } from './conversationQuery';

function secondLine(conversation: ChatConversation) {
  const status = conversation.session?.status;
  if (conversation.is_closed) {
    return (
      <span className="flex items-center gap-1 italic text-fg-3">
        <Lock size={12} aria-hidden="true" /> Conversa encerrada
      </span>
    );
  }
  if (isExternalConversation(conversation) && (status === 'waiting' || status === 'offered')) {
    return (
      <span className="flex items-center gap-1 text-warn">
        <Clock size={12} aria-hidden="true" /> Na fila
        {conversation.session?.queue_name ? ` · ${conversation.session.queue_name}` : ''}
      </span>
    );
  }
  if (status === 'bot') return <span className="text-fg-3">Com o assistente</span>;
  if (status === 'hubspot') {
    return (
      <span className="flex items-center gap-1 text-fg-3">
        <Inbox size={12} aria-hidden="true" /> No HubSpot
      </span>
    );
  }
  return null;
}

export function ConversationRow({
  conversation,
  active,
  menuOpen,
  menuUp,
  confirming,
  deleting,
  onOpen,
  onToggleMenu,
  onClose,
  onAskDelete,
  onDelete,
  onCancelDelete,
}: {
  conversation: ChatConversation;
  active: boolean;
  menuOpen: boolean;
  menuUp: boolean;
  confirming: boolean;
  deleting: boolean;
  onOpen(): void;
  onToggleMenu(up: boolean): void;
  onClose(): void;
  onAskDelete(): void;
  onDelete(): void;
  onCancelDelete(): void;
}) {
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const cached = useSessionStore((s) => s.chatMessages[conversation.id]);
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const userName = useSessionStore((s) => s.userName);
  const rowRef = useRef<HTMLDivElement>(null);
  const unread = (conversation.unread_count ?? 0) > 0;
  const presence =
    isDirectInternal(conversation) && conversation.participant_ext_number
      ? normalizePresence(presenceMap[conversation.participant_ext_number])
      : undefined;
  const openExternal = isExternalConversation(conversation) && !conversation.is_closed;
  const preview =
    secondLine(conversation) ?? lastMessagePreview(conversation, cached, sipExtension, userName);
  const toggleMenu = () => {
    const row = rowRef.current;
    const area = row?.closest('[data-list-scroll]');
    const up = Boolean(
      row && area && row.getBoundingClientRect().bottom + 110 > area.getBoundingClientRect().bottom,
    );
    onToggleMenu(up);
  };
  // A list item holding the row's main button and, beside it, its options: a button inside a button is
  // hidden from screen readers.
  return (
    <div role="listitem">
      <div
        ref={rowRef}
        data-conversation-id={conversation.id}
        className={cn('group relative h-16 hover:bg-hover', active && 'bg-selected')}
      >
        <button
          type="button"
          aria-current={active || undefined}
          onClick={onOpen}
          className="flex h-full w-full cursor-pointer items-center gap-3 px-3 text-left outline-none focus-visible:bg-hover"
        >
          {active && <span className="absolute inset-y-0 left-0 w-[3px] bg-primary-500" aria-hidden="true" />}
          <ConversationAvatar conversation={conversation} size={40} presence={presence} />
          <span className="block min-w-0 flex-1">
            <span className="flex items-center gap-2">
              <span
                className={cn(
                  'min-w-0 flex-1 truncate text-[13.5px] text-fg',
                  unread ? 'font-semibold' : 'font-medium',
                )}
                title={conversation.name}
              >
                {conversation.name}
              </span>
              <span
                className={cn(
                  'shrink-0 text-[11px]',
                  unread ? 'font-semibold text-primary-500 dark:text-primary-300' : 'text-fg-3',
                )}
              >
                {formatListTime(conversation.last_activity)}
              </span>
            </span>
            <span className="flex items-center gap-2">
              <span
                className={cn('min-w-0 flex-1 truncate text-[12.5px]', unread ? 'text-fg' : 'text-fg-3')}
                title={typeof preview === 'string' ? preview : undefined}
              >
                {preview}
              </span>
              <span className="flex shrink-0 items-center gap-1">
                <CountBadge count={conversation.unread_count} tone="primary" />
                {/* The options button's place, beside the main button and not in it. */}
                <span className="inline-block w-6" aria-hidden="true" />
              </span>
            </span>
          </span>
        </button>
        <span className="absolute bottom-[9px] right-3">
          <IconButton
            size={24}
            title="Opções"
            aria-label="Opções"
            aria-expanded={menuOpen}
            onClick={toggleMenu}
            className={cn(
              'opacity-0 focus-visible:opacity-100 group-hover:opacity-100 group-focus-within:opacity-100',
              menuOpen && 'opacity-100',
            )}
          >
            <EllipsisVertical size={14} aria-hidden="true" />
          </IconButton>
          {menuOpen && (
            <div
              role="menu"
              className={cn(
                'absolute right-0 z-20 w-[180px] rounded-lg border border-line bg-surface py-1 shadow-pop',
                menuUp ? 'bottom-full mb-1' : 'top-full mt-1',
              )}
            >
              {openExternal ? (
                <button
                  type="button"
                  role="menuitem"
                  className="w-full px-3 py-1.5 text-left text-[13px] text-warn hover:bg-warn-soft"
                  onClick={onClose}
                >
                  Encerrar
                </button>
              ) : (
                <button
                  type="button"
                  role="menuitem"
                  className="w-full px-3 py-1.5 text-left text-[13px] text-danger hover:bg-danger-soft"
                  onClick={onAskDelete}
                >
                  Excluir
                </button>
              )}
            </div>
          )}
        </span>
      </div>
      {confirming && (
        <div className="flex items-center gap-2 bg-danger-soft px-3 py-2 text-[12.5px] text-danger">
          <span className="flex-1">Excluir esta conversa?</span>
          <Button size="sm" variant="danger" loading={deleting} onClick={onDelete}>
            Excluir
          </Button>
          <Button size="sm" variant="ghost" onClick={onCancelDelete}>
            Cancelar
          </Button>
        </div>
      )}
    </div>
  );
}
