/** The selected contact: details, how long the present presence has lasted, the last chat line and calls. */
import type { ReactNode } from 'react';
import { Clock, MessageSquare, Phone, X } from 'lucide-react';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { PageHeader } from '../../core/ui/PageHeader';
import { cn } from '../../core/ui/cn';
import { PRESENCE_LABELS, presenceTextClass } from '../../core/ui/presence';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { formatDuration } from '../../core/format/duration';
import { useSessionStore } from '../../session/sessionStore';
import type { ChatConversation } from '../../session/records/chat';
import { callKindIcon, callKindTone } from '../history/callKindDisplay';
import { useCallHistoryStore } from '../history/callHistoryStore';
import { CALL_KIND_LABELS, callKind, historyContactNumber } from '../history/historyModel';
import { useContactCallHistory } from '../history/useContactCallHistory';
import {
  CONTACT_HISTORY_LIMIT,
  contactDayTime,
  firstName,
  formatSince,
  PRESENCE_TONES,
  type ShownContact,
} from './contactsModel';
import { presenceSinceOf } from './presenceTracker';

export interface ContactPanelProps {
  contact: ShownContact;
  connected: boolean;
  chat: boolean;
  onCall(): void;
  onChat(): void;
  onOpenConversation(id: number): void;
  onClose(): void;
}

/** The direct internal conversation with the extension, when one exists. */
export function directConversationWith(
  conversations: readonly ChatConversation[],
  extension: string,
): ChatConversation | undefined {
  return conversations.find(
    (c) => c.type === 'direct' && c.channel_type === 'internal' && c.participant_ext_number === extension,
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="border-t border-line px-5 py-4">
      <h3 className="mb-2 text-[11px] font-semibold uppercase tracking-wide text-fg-3">{title}</h3>
      {children}
    </section>
  );
}

function Row({ label, title, children }: { label: string; title?: string; children: ReactNode }) {
  return (
    <div className="flex min-h-[32px] items-center justify-between gap-3 text-[12.5px]" title={title}>
      <span className="text-fg-3">{label}</span>
      <span className="min-w-0 truncate text-right text-fg">{children}</span>
    </div>
  );
}

export function ContactPanel({
  contact,
  connected,
  chat,
  onCall,
  onChat,
  onOpenConversation,
  onClose,
}: ContactPanelProps) {
  const compact = useIsCompact();
  const extension = String(contact.extension_number ?? '');
  const conversations = useSessionStore((s) => s.chatConversations);
  const userName = useSessionStore((s) => s.userName);
  const historyLoaded = useCallHistoryStore((s) => s.loaded);
  const calls = useContactCallHistory(
    extension,
    CONTACT_HISTORY_LIMIT,
    (e) => historyContactNumber(e) === extension,
  );
  const since = presenceSinceOf(extension, contact.presence);
  const department = typeof contact.department_name === 'string' ? contact.department_name : '';
  const conversation = chat
    ? directConversationWith(Array.isArray(conversations) ? conversations : [], extension)
    : undefined;
  const last = conversation?.last_message ?? null;
  const callTitle = connected ? `Ligar para ${extension}` : 'Telefonia desconectada';

  return (
    <aside
      aria-label="Contato"
      data-contact-panel
      className={cn(
        'flex w-[300px] shrink-0 flex-col overflow-y-auto border-l border-line bg-surface min-[1280px]:w-[320px]',
        'max-[1023.98px]:absolute max-[1023.98px]:inset-y-0 max-[1023.98px]:right-0 max-[1023.98px]:z-20 max-[1023.98px]:shadow-pop',
        'max-[767.98px]:left-0 max-[767.98px]:w-full',
      )}
    >
      <PageHeader title="Contato" onBack={onClose} />
      {!compact && (
        <div className="flex justify-end px-2 pt-2">
          <IconButton title="Fechar painel" aria-label="Fechar painel" onClick={onClose}>
            <X size={16} aria-hidden="true" />
          </IconButton>
        </div>
      )}
      <div className="flex flex-col items-center gap-2 px-5 pb-4 text-center">
        <Avatar name={contact.display_name} size={72} presence={contact.presence} />
        <div className="max-w-full truncate text-[15px] font-semibold text-fg">{contact.display_name}</div>
        <Chip tone={PRESENCE_TONES[contact.presence]}>{PRESENCE_LABELS[contact.presence]}</Chip>
        <div className="text-[12px] text-fg-3">
          Ramal <span className="font-mono text-fg-2">{extension}</span>
        </div>
        {department && <div className="text-[12px] text-fg-3">{department}</div>}
        <div className="mt-2 flex w-full gap-2">
          <Button
            variant="success"
            className="flex-1"
            icon={<Phone size={15} aria-hidden="true" />}
            disabled={!connected}
            title={callTitle}
            onClick={onCall}
          >
            Ligar
          </Button>
          {chat && (
            <Button className="flex-1" icon={<MessageSquare size={15} aria-hidden="true" />} onClick={onChat}>
              Chat
            </Button>
          )}
        </div>
      </div>
      <Section title="Detalhes">
        <Row label="Ramal">
          <span className="font-mono">{extension}</span>
        </Row>
        <Row label="Departamento">{department || '—'}</Row>
        <Row label="Presença" title="Presença em tempo real (Coordenação)">
          <span className={presenceTextClass(contact.presence)} data-presence-text>
            {PRESENCE_LABELS[contact.presence]}
            {since !== null ? ` desde ${formatSince(new Date(since))}` : ''}
          </span>
        </Row>
        <Row label="Status SIP" title="Derivado da presença do ramal">
          <span className="inline-flex items-center gap-1.5 rounded-full bg-surface-2 px-2 py-0.5 text-[11.5px]">
            <span
              className={cn(
                'h-1.5 w-1.5 rounded-full',
                contact.presence === 'offline' ? 'bg-gray-400' : 'bg-green-500',
              )}
              aria-hidden="true"
            />
            {contact.presence === 'offline' ? 'Offline' : 'Registrado'}
          </span>
        </Row>
      </Section>
      <Section title="Histórico com o contato">
        {conversation && last && (
          <button
            type="button"
            title="Abrir a conversa no Chat"
            onClick={() => onOpenConversation(conversation.id)}
            className="mb-2 flex w-full items-start gap-2 rounded-md px-2 py-1.5 text-left text-[12px] hover:bg-hover"
            data-contact-last-message
          >
            <MessageSquare size={14} className="mt-0.5 shrink-0 text-fg-3" aria-hidden="true" />
            <span className="min-w-0 flex-1">
              <span className="text-fg-3">{contactDayTime(new Date(last.created_at))} · </span>
              <span className="font-medium text-fg-2">
                {last.sender_name === userName ? 'Você' : firstName(contact.display_name)}:{' '}
              </span>
              <span className="text-fg">{last.content || 'Anexo'}</span>
            </span>
          </button>
        )}
        {calls.length === 0 ? (
          <EmptyState
            compact
            icon={Clock}
            title={historyLoaded ? 'Sem chamadas com este contato' : 'Carregando histórico…'}
            text="As chamadas com este contato aparecem aqui"
          />
        ) : (
          <ul className="flex flex-col" data-contact-calls>
            {calls.map((entry) => {
              const kind = callKind(entry);
              return (
                <li key={entry.id} className="flex items-center gap-2 py-1.5 text-[12px]">
                  {callKindIcon(kind)}
                  <span className="min-w-0 flex-1 truncate text-fg-2">
                    {contactDayTime(new Date(entry.started_at))}{' '}
                    <span className={callKindTone(kind)}>· {CALL_KIND_LABELS[kind]}</span>
                  </span>
                  <span className="font-mono text-fg-3">
                    {entry.talk_seconds > 0 ? formatDuration(entry.talk_seconds) : '—'}
                  </span>
                </li>
              );
            })}
          </ul>
        )}
      </Section>
      <Section title="Monitoramento">
        <div className="flex items-center gap-2 text-[12.5px]">
          <span className="flex-1 text-fg-2">Monitorar ramal (BLF)</span>
          <Chip tone="soon">Em breve</Chip>
          <span title="Em breve">
            <button
              type="button"
              role="switch"
              aria-checked={false}
              aria-label="Monitorar ramal (BLF)"
              disabled
              className="relative h-5 w-9 rounded-full bg-surface-2 opacity-60"
            >
              <span className="absolute left-0.5 top-0.5 h-4 w-4 rounded-full bg-surface shadow-card" />
            </button>
          </span>
        </div>
      </Section>
    </aside>
  );
}
