/**
 * The open conversation's details column: who it is with, what can be done from here, its facts, and for
 * a customer the shown session, its tags and notes and the other sessions; a group's members; starred
 * messages and files. The panel keeps what the user has under way in it (a tag picker, a note being
 * written, the member adder) while its sections come and go with the session shown.
 */
import { useEffect, useRef, useState } from 'react';
import { StarredSection } from '../page/starred/StarredSection';
import { Check, Copy, Phone, UserPlus, X } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { IconButton } from '../../core/ui/IconButton';
import { PresenceDot } from '../../core/ui/PresenceDot';
import { cn } from '../../core/ui/cn';
import { PRESENCE_LABELS, PRESENCE_TEXT_CLASSES, type PresenceState } from '../../core/ui/presence';
import type { ChatConversation, ChatMessage, ChatSession, ChatTag } from '../../session/records/chat';
import type { Contact } from '../../session/records/contact';
import { useSessionStore } from '../../session/sessionStore';
import { ChannelBadge } from '../model/ChannelBadge';
import { ConversationAvatar } from '../model/ConversationAvatar';
import { conversationChannel, isExternalConversation } from '../model/channels';
import { formatDayTime } from '../model/dates';
import { isWindowExpiredNow } from '../model/locks';
import { serverNowMs } from '../../session/serverClock';
import { secondsSince } from '../model/time';
import { copyToClipboard } from '../../core/ui/copyToClipboard';
import { externalPhoneDigits, formatExternalPhone } from '../page/conversationQuery';
import type { SessionNote } from '../page/useSessionActions';
import { InfoRow, SectionTitle, secondsBetween, shownSessionRows, useShownCount } from './detailsParts';
import { AttachmentsSection } from './AttachmentsSection';
import { MembersSection, useMemberAdder } from './MembersSection';
import { NotesSection } from './NotesSection';
import { SessionFacts } from './SessionFacts';
import { SessionHistory } from './SessionHistory';
import { TagsSection } from './TagsSection';

export interface ChatParticipant {
  extension_id: number;
  display_name: string;
  extension_number: string;
  role?: string;
}

export interface ConversationDetailsPanelProps {
  conversation: ChatConversation;
  presence?: PresenceState | null;
  contact?: Contact | null;
  messages: ChatMessage[];
  sessions?: ChatSession[];
  currentSessionId?: number | null;
  viewSessionId?: number | null;
  onViewSession?: (id: number | null) => void;
  myAgentNumber?: string | null;
  tagCatalog?: ChatTag[];
  onSetTags?: (tagIds: number[]) => Promise<unknown>;
  notes?: SessionNote[];
  loadingNotes?: boolean;
  onAddNote?: (text: string) => Promise<boolean>;
  participants?: ChatParticipant[];
  loadingParticipants?: boolean;
  participantsFocus?: number;
  showCall?: boolean;
  callEnabled?: boolean;
  onCall?: () => void;
  onCloseConversation?: () => void;
  onCloseWithReason?: () => void;
  closing?: boolean;
  onRemoveParticipant?: (extensionId: number) => void;
  onAddParticipants?: (ids: Contact['id'][]) => Promise<boolean>;
  onDismiss(): void;
  starsEnabled?: boolean;
  onOpenMessage?: (messageId: number) => void;
}

const COPY_MARK_MS = 1500;

/** The right-hand column: who the conversation is with, its session, tags, notes, history, members, files. */
export function ConversationDetailsPanel(props: ConversationDetailsPanelProps) {
  const { conversation, sessions = [], notes = [], participants = [] } = props;
  const channel = conversationChannel(conversation);
  const external = isExternalConversation(conversation);
  const group = conversation.type === 'group';
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const presenceMap = useSessionStore((s) => s.presenceMap);

  const extension =
    !external && !group ? conversation.participant_ext_number || props.contact?.extension_number : '';
  const phoneDigits = channel === 'whatsapp' || channel === 'sms' ? externalPhoneDigits(conversation) : '';
  const phone = phoneDigits ? formatExternalPhone(phoneDigits) : '';
  const lastCustomerAt = conversation.metadata?.last_customer_message_at;
  const windowExpired = channel === 'whatsapp' && isWindowExpiredNow(lastCustomerAt);

  const shownId = props.viewSessionId ?? props.currentSessionId ?? null;
  const shown = shownId == null ? null : (sessions.find((s) => s.id === shownId) ?? null);
  const shownIsCurrent = shown != null && shown.id === props.currentSessionId;
  const waiting = shown?.status === 'waiting' || shown?.status === 'offered';

  const [clock, setClock] = useState(() => serverNowMs());
  useEffect(() => {
    if (!waiting) return undefined;
    setClock(serverNowMs());
    const timer = setInterval(() => setClock(serverNowMs()), 1000);
    return () => clearInterval(timer);
  }, [waiting]);

  const [copied, setCopied] = useState(false);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (copyTimer.current) clearTimeout(copyTimer.current);
    },
    [],
  );
  const copyPhone = async () => {
    await copyToClipboard(`+${phoneDigits}`);
    setCopied(true);
    if (copyTimer.current) clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(false), COPY_MARK_MS);
  };

  // Tags
  const [pickerOpen, setPickerOpen] = useState(false);
  const [tagsBusy, setTagsBusy] = useState(false);
  const shownTags = shown?.tags ?? [];
  // A past session's tags are shown read-only: the server call changes the current session's, and sending
  // the past list there would replace the current tags with it.
  const tagsEditable = Boolean(props.onSetTags) && shownIsCurrent;
  const toggleTag = async (tag: ChatTag) => {
    if (tagsBusy || !props.onSetTags || !tagsEditable) return;
    const ids = shownTags.map((t) => t.id);
    const next = ids.includes(tag.id) ? ids.filter((id) => id !== tag.id) : [...ids, tag.id];
    setTagsBusy(true);
    try {
      await props.onSetTags(next);
    } finally {
      setTagsBusy(false);
    }
  };

  // Notes
  const [noteText, setNoteText] = useState('');
  const [noteBusy, setNoteBusy] = useState(false);
  const addNote = async () => {
    const text = noteText.trim();
    if (!text || !props.onAddNote || noteBusy) return;
    setNoteBusy(true);
    try {
      if (await props.onAddNote(text)) setNoteText('');
    } finally {
      setNoteBusy(false);
    }
  };

  // Sessions history
  const [sessionsCounter, setSessionsCounter] = useShownCount(conversation.id);
  const sessionRows = shownSessionRows(sessionsCounter, sessions, shownId);

  // Members and the adder
  const adder = useMemberAdder(participants, sipExtension, props.onAddParticipants);

  const membersRef = useRef<HTMLElement>(null);
  const focus = props.participantsFocus ?? 0;
  useEffect(() => {
    if (focus > 0) membersRef.current?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }, [focus]);

  const agentText = !shown?.agent_number
    ? ''
    : shown.agent_number === props.myAgentNumber
      ? `Você (${shown.agent_number})`
      : `Agente ${shown.agent_number}`;
  const waitSeconds = !shown
    ? 0
    : waiting
      ? secondsSince(shown.queued_at, clock)
      : secondsBetween(shown.queued_at, shown.assigned_at);

  const showCloseAction = external && !conversation.is_closed;
  const actionsShown = Boolean(props.showCall) || showCloseAction || group;

  return (
    <div className="flex h-full flex-col bg-surface" data-testid="details-panel">
      <header className="flex h-[56px] shrink-0 items-center gap-2 border-b border-line px-3">
        <h2 className="flex-1 text-[14px] font-semibold text-fg">
          {group ? 'Detalhes do grupo' : external ? 'Detalhes da conversa' : 'Detalhes do contato'}
        </h2>
        <IconButton title="Fechar painel" aria-label="Fechar painel" onClick={props.onDismiss}>
          <X size={16} aria-hidden="true" />
        </IconButton>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <section className="flex flex-col items-center gap-1 border-b border-line px-4 py-4 text-center">
          <ConversationAvatar conversation={conversation} size={64} presence={props.presence ?? undefined} />
          <div className="mt-1 text-[15px] font-semibold text-fg">{conversation.name}</div>
          {external ? (
            <ChannelBadge channel={channel} />
          ) : group ? (
            <Chip>Grupo</Chip>
          ) : (
            props.contact?.department_name && (
              <div className="text-[12px] text-fg-2">{props.contact.department_name}</div>
            )
          )}
          {extension && <div className="text-[12px] text-fg-3">Ramal {extension}</div>}
          {channel === 'webchat' && <div className="text-[12px] text-fg-3">Visitante</div>}
          {props.presence && (
            <div
              className={cn('flex items-center gap-1.5 text-[12px]', PRESENCE_TEXT_CLASSES[props.presence])}
              title="Presença automática pelo ramal"
            >
              <PresenceDot state={props.presence} size={8} ring={false} />
              {PRESENCE_LABELS[props.presence]}
            </div>
          )}
        </section>

        {actionsShown && (
          <section className="flex justify-center gap-2 border-b border-line px-4 py-3">
            {props.showCall && (
              <Button
                size="sm"
                icon={<Phone size={14} aria-hidden="true" />}
                disabled={!props.callEnabled}
                title={props.callEnabled ? 'Ligar' : 'Telefonia desconectada'}
                onClick={props.onCall}
              >
                Ligar
              </Button>
            )}
            {showCloseAction && (
              <Button
                size="sm"
                variant="soft-warn"
                loading={props.closing}
                icon={<X size={14} aria-hidden="true" />}
                onClick={props.onCloseWithReason ?? props.onCloseConversation}
              >
                Encerrar
              </Button>
            )}
            {group && (
              <Button
                size="sm"
                variant={adder.open ? 'soft-primary' : 'secondary'}
                aria-pressed={adder.open}
                icon={<UserPlus size={14} aria-hidden="true" />}
                onClick={adder.open ? adder.close : adder.openAdder}
              >
                Adicionar
              </Button>
            )}
          </section>
        )}

        <section className="border-b border-line px-4 py-3">
          <SectionTitle>Informações</SectionTitle>
          <InfoRow label="Canal">
            <ChannelBadge channel={channel} />
          </InfoRow>
          {extension && <InfoRow label="Ramal">{extension}</InfoRow>}
          {phone && (
            <InfoRow label="Telefone">
              <span className="inline-flex items-center gap-1">
                {phone}
                <IconButton
                  size={24}
                  title={copied ? 'Número copiado' : 'Copiar número'}
                  aria-label={copied ? 'Número copiado' : 'Copiar número'}
                  onClick={() => void copyPhone()}
                >
                  {copied ? (
                    <Check size={13} className="text-ok" aria-hidden="true" />
                  ) : (
                    <Copy size={13} aria-hidden="true" />
                  )}
                </IconButton>
              </span>
            </InfoRow>
          )}
          {external && (
            <InfoRow label="Status">
              <span className="inline-flex items-center gap-1.5">
                <span
                  className={cn('h-2 w-2 rounded-full', conversation.is_closed ? 'bg-fg-3' : 'bg-ok')}
                  aria-hidden="true"
                />
                {conversation.is_closed ? 'Encerrada' : 'Aberta'}
              </span>
            </InfoRow>
          )}
          <InfoRow label="Última atividade">{formatDayTime(conversation.last_activity)}</InfoRow>
          {channel === 'whatsapp' && (
            <>
              <InfoRow label="Última msg. do cliente">{formatDayTime(lastCustomerAt)}</InfoRow>
              <InfoRow label="Janela 24h">
                {windowExpired ? <Chip tone="warn">Expirada</Chip> : <Chip tone="ok">Ativa</Chip>}
              </InfoRow>
            </>
          )}
        </section>

        {external && shown && (
          <>
            <SessionFacts
              session={shown}
              current={shownIsCurrent}
              agentText={agentText}
              waiting={waiting}
              waitSeconds={waitSeconds}
            />

            <TagsSection
              tags={shownTags}
              editable={tagsEditable}
              catalog={props.tagCatalog}
              busy={tagsBusy}
              pickerOpen={pickerOpen}
              onTogglePicker={() => setPickerOpen((v) => !v)}
              onToggle={(tag) => void toggleTag(tag)}
            />

            <NotesSection
              notes={notes}
              loading={props.loadingNotes}
              canAdd={Boolean(props.onAddNote)}
              text={noteText}
              onText={setNoteText}
              busy={noteBusy}
              onAdd={() => void addNote()}
            />
          </>
        )}

        {external && sessions.length > 0 && (
          <SessionHistory
            sessions={sessions}
            rows={sessionRows}
            opened={sessionsCounter}
            onOpened={setSessionsCounter}
            shownId={shownId}
            currentSessionId={props.currentSessionId}
            onViewSession={props.onViewSession}
          />
        )}

        {group && (
          <MembersSection
            sectionRef={membersRef}
            participants={participants}
            loading={props.loadingParticipants}
            presenceMap={presenceMap}
            onRemove={props.onRemoveParticipant}
            adder={adder}
          />
        )}

        {props.starsEnabled && (
          <StarredSection conversation={conversation} onOpenMessage={props.onOpenMessage} />
        )}

        <AttachmentsSection conversationId={conversation.id} messages={props.messages} />
      </div>
    </div>
  );
}
