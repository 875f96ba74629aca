/** The selected call's party: who it is, call and message buttons, and the last five interactions with it. */
import { MessageSquare, PhoneCall, Phone, X } from 'lucide-react';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { PageHeader } from '../../core/ui/PageHeader';
import { PresenceDot } from '../../core/ui/PresenceDot';
import { cn } from '../../core/ui/cn';
import { normalizePresence, PRESENCE_LABELS, presenceTextClass } from '../../core/ui/presence';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { formatDuration } from '../../core/format/duration';
import type { ChatConversation } from '../../session/records/chat';
import { useSessionStore } from '../../session/sessionStore';
import type { SipControls } from '../engine/sipControls';
import { callKindIcon } from './callKindDisplay';
import { formatInteractionTime } from './historyDates';
import { CALL_KIND_TITLES, callKind, historyContactNumber, type CallHistoryEntry } from './historyModel';
import { useContactCallHistory } from './useContactCallHistory';

export interface RecentCallContactPanelProps {
  selected: CallHistoryEntry | null | undefined;
  sip: SipControls;
  onCall: (number: string) => void;
  onChat?: (contactId: string | number) => void;
  onClose?: () => void;
}

const INTERACTIONS = 5;

interface Interaction {
  key: string;
  at: string;
  icon: React.ReactNode;
  title: string;
  detail?: string;
  right?: string;
}

export function lastInteractions(
  calls: readonly CallHistoryEntry[],
  conversation: ChatConversation | undefined,
): Interaction[] {
  const items: Interaction[] = calls.map((e) => {
    const kind = callKind(e);
    return {
      key: `call-${e.id}`,
      at: e.started_at,
      icon: callKindIcon(kind),
      title: CALL_KIND_TITLES[kind],
      right: e.talk_seconds > 0 ? formatDuration(e.talk_seconds) : undefined,
    };
  });
  const last = conversation?.last_message;
  if (last) {
    items.push({
      key: `chat-${conversation.id}`,
      at: last.created_at,
      icon: <MessageSquare className="h-4 w-4 shrink-0 text-primary-500" aria-hidden="true" />,
      title: 'Mensagem',
      detail: last.content,
    });
  }
  return items.sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0)).slice(0, INTERACTIONS);
}

export function RecentCallContactPanel({
  selected,
  sip,
  onCall,
  onChat,
  onClose,
}: RecentCallContactPanelProps) {
  const compact = useIsCompact();
  const contacts = useSessionStore((s) => s.contacts);
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const conversations = useSessionStore((s) => s.chatConversations);
  const features = useSessionStore((s) => s.features);
  const remoteNumber = selected?.remote_number ?? '';
  const calls = useContactCallHistory(remoteNumber, INTERACTIONS, (e) => e.remote_number === remoteNumber);
  const number = selected ? historyContactNumber(selected) : '';
  const contact = selected
    ? (Array.isArray(contacts) ? contacts : []).find((c) => String(c.extension_number) === number)
    : undefined;
  const presence = contact ? normalizePresence(presenceMap?.[String(contact.extension_number)]) : undefined;
  const conversation = contact
    ? (Array.isArray(conversations) ? conversations : []).find(
        (c) =>
          c.type === 'direct' &&
          c.channel_type === 'internal' &&
          c.participant_ext_number === String(contact.extension_number) &&
          c.last_message,
      )
    : undefined;
  const hasChat = Array.isArray(features) && features.includes('chat');
  const items = selected ? lastInteractions(calls, conversation) : [];
  const name = contact?.display_name || selected?.remote_name || remoteNumber;
  const known = contact !== undefined || (selected?.remote_name ?? '') !== '';
  const under = contact
    ? `Ramal ${String(contact.extension_number)}`
    : selected?.remote_name
      ? remoteNumber
      : 'Número não cadastrado';
  const department = typeof contact?.department_name === 'string' ? contact.department_name : '';

  return (
    <aside
      aria-label="Contato da chamada"
      data-contact-panel
      className={cn(
        'flex shrink-0 flex-col overflow-y-auto border-l border-line bg-surface',
        // Empty, below 1280 px, it leaves the list the width its durations and queues need.
        selected ? 'w-[300px] min-[1280px]:w-[320px]' : 'w-[240px] min-[1280px]:w-[320px]',
        'max-[1023.98px]:absolute max-[1023.98px]:inset-y-0 max-[1023.98px]:right-0 max-[1023.98px]:z-20 max-[1023.98px]:shadow-pop',
        'max-[767.98px]:left-0 max-[767.98px]:w-full',
      )}
    >
      {onClose && <PageHeader title="Contato" onBack={onClose} />}
      {onClose && !compact && (
        <div className="flex shrink-0 justify-end px-2 pt-2">
          <IconButton aria-label="Fechar" title="Fechar" onClick={onClose}>
            <X size={16} aria-hidden="true" />
          </IconButton>
        </div>
      )}
      {!selected ? (
        <EmptyState
          icon={PhoneCall}
          title="Nenhuma chamada selecionada"
          text="Clique numa chamada da lista para ver o contato"
          className="flex-1"
        />
      ) : (
        <>
          <div className="flex flex-col items-center gap-2 px-5 py-6 text-center">
            <Avatar
              name={known ? name : '#'}
              neutral={!known}
              icon={known ? undefined : '#'}
              size={56}
              presence={presence}
            />
            <div className="max-w-full truncate text-[15px] font-semibold text-fg">{name}</div>
            <div className="text-[12.5px] text-fg-3">{under}</div>
            {department && <div className="text-[12px] text-fg-3">{department}</div>}
            {presence && (
              <div className={cn('flex items-center gap-1.5 text-[12px]', presenceTextClass(presence))}>
                <PresenceDot state={presence} size={8} ring={false} />
                {PRESENCE_LABELS[presence]}
              </div>
            )}
            <div className="mt-2 flex w-full gap-2">
              <Button
                variant="primary"
                className="flex-1"
                icon={<Phone size={14} aria-hidden="true" />}
                disabled={!sip.isConnected}
                onClick={() => onCall(remoteNumber)}
              >
                Ligar
              </Button>
              <Button
                className="flex-1"
                icon={<MessageSquare size={14} aria-hidden="true" />}
                disabled={!contact || !hasChat || !onChat}
                title={contact ? 'Abrir chat' : 'Mensagem só para contatos internos'}
                onClick={() => contact && onChat?.(contact.id)}
              >
                Mensagem
              </Button>
            </div>
          </div>
          <section className="border-t border-line px-5 py-4">
            <h3 className="mb-2 text-[11px] font-semibold uppercase tracking-wide text-fg-3">
              Últimas interações
            </h3>
            {items.length === 0 ? (
              <p className="text-[12.5px] text-fg-3">Sem interações registradas.</p>
            ) : (
              <ul className="flex flex-col gap-1" data-interactions>
                {items.map((item) => (
                  <li key={item.key} className="flex items-start gap-2 py-1 text-[12.5px]">
                    <span className="mt-0.5">{item.icon}</span>
                    <span className="min-w-0 flex-1">
                      <span className="block text-fg">{item.title}</span>
                      {item.detail && <span className="block truncate text-fg-3">{item.detail}</span>}
                      <span className="block text-[11.5px] text-fg-3">{formatInteractionTime(item.at)}</span>
                    </span>
                    {item.right && <span className="font-mono text-[12px] text-fg-2">{item.right}</span>}
                  </li>
                ))}
              </ul>
            )}
          </section>
        </>
      )}
    </aside>
  );
}
