import { useEffect, useMemo, useRef, useState } from 'react';
import { StarredSection } from '../page/starred/StarredSection';
import {
  Check,
  Copy,
  Download,
  History,
  Phone,
  Plus,
  StickyNote,
  Tag,
  UserMinus,
  UserPlus,
  X,
} from 'lucide-react';
import { portalApi } from '../../auth/portalApi';
import { formatDuration } from '../../core/format/duration';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { IconButton } from '../../core/ui/IconButton';
import { PresenceDot } from '../../core/ui/PresenceDot';
import { cn } from '../../core/ui/cn';
import {
  normalizePresence,
  PRESENCE_LABELS,
  PRESENCE_TEXT_CLASSES,
  type PresenceState,
} from '../../core/ui/presence';
import type {
  ChatAttachment,
  ChatConversation,
  ChatMessage,
  ChatSession,
  ChatTag,
} from '../../session/records/chat';
import { readContacts, type Contact } from '../../session/records/contact';
import { useSessionStore } from '../../session/sessionStore';
import { saveAttachment } from '../composer/attachments/attachmentFiles';
import { CheckBox } from '../composer/CheckBox';
import { ChannelBadge } from '../model/ChannelBadge';
import { ConversationAvatar } from '../model/ConversationAvatar';
import { conversationChannel, isExternalConversation } from '../model/channels';
import { formatDayTime, formatFileSize } from '../model/dates';
import { isWindowExpiredNow } from '../model/locks';
import {
  closedByLabel,
  closeReasonLabel,
  sessionAssigneeLabel,
  sessionStatusLabel,
  sessionTimeRange,
} from '../model/sessions';
import { secondsSince } from '../model/time';
import { copyToClipboard } from '../../core/ui/copyToClipboard';
import { externalPhoneDigits, formatExternalPhone } from '../page/conversationQuery';
import type { SessionNote } from '../page/useSessionActions';
import {
  attachmentIcon,
  InfoRow,
  SectionTitle,
  secondsBetween,
  ShowMoreBar,
  shownSessionRows,
  useShownCount,
} from './detailsParts';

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

interface AttachmentRow {
  attachment: ChatAttachment;
  at: string;
}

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

  const [clock, setClock] = useState(() => Date.now());
  useEffect(() => {
    if (!waiting) return undefined;
    setClock(Date.now());
    const timer = setInterval(() => setClock(Date.now()), 1000);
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
  const contacts = useSessionStore((s) => s.contacts);
  const [adderOpen, setAdderOpen] = useState(false);
  const [adderQuery, setAdderQuery] = useState('');
  const [adderSelected, setAdderSelected] = useState<Contact['id'][]>([]);
  const [adding, setAdding] = useState(false);
  const closeAdder = () => {
    setAdderOpen(false);
    setAdderQuery('');
    setAdderSelected([]);
  };
  const openAdder = () => {
    setAdderOpen(true);
    if (useSessionStore.getState().contacts.length === 0) {
      portalApi.contacts().then(
        (answer) => {
          const contacts = readContacts(answer?.data);
          if (contacts) useSessionStore.getState().setContacts(contacts);
        },
        () => undefined,
      );
    }
  };
  const candidates = useMemo(() => {
    const members = new Set(participants.map((p) => String(p.extension_id)));
    const q = adderQuery.trim().toLowerCase();
    return contacts.filter(
      (c) =>
        !members.has(String(c.id)) &&
        c.extension_number !== sipExtension &&
        (!q || c.display_name.toLowerCase().includes(q) || String(c.extension_number).includes(q)),
    );
  }, [contacts, participants, sipExtension, adderQuery]);
  const addMembers = async () => {
    if (adderSelected.length === 0 || adding || !props.onAddParticipants) return;
    setAdding(true);
    try {
      if (await props.onAddParticipants(adderSelected)) closeAdder();
    } finally {
      setAdding(false);
    }
  };

  const membersRef = useRef<HTMLElement>(null);
  const focus = props.participantsFocus ?? 0;
  useEffect(() => {
    if (focus > 0) membersRef.current?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }, [focus]);

  // Attachments, newest first
  const attachments = useMemo(() => {
    const rows: AttachmentRow[] = [];
    for (const m of props.messages)
      for (const a of m.attachments ?? []) rows.push({ attachment: a, at: m.created_at });
    return rows.reverse();
  }, [props.messages]);
  const [attachmentsCounter, setAttachmentsCounter] = useShownCount(conversation.id);
  const attachmentRows = Math.min(attachments.length, attachmentsCounter);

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
                variant={adderOpen ? 'soft-primary' : 'secondary'}
                aria-pressed={adderOpen}
                icon={<UserPlus size={14} aria-hidden="true" />}
                onClick={adderOpen ? closeAdder : openAdder}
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
            <section className="border-b border-line px-4 py-3" data-testid="details-session">
              <SectionTitle>{shownIsCurrent ? 'Atendimento atual' : 'Atendimento anterior'}</SectionTitle>
              <InfoRow label="Situação">{sessionStatusLabel(shown)}</InfoRow>
              {shown.inbox === 'hubspot' && (
                <InfoRow label="Atendido em">Caixa de entrada do HubSpot</InfoRow>
              )}
              {shown.campaign_name && (
                <InfoRow label="Campanha">
                  <span title={shown.campaign_name}>{shown.campaign_name}</span>
                </InfoRow>
              )}
              {shown.queue_name && <InfoRow label="Fila">{shown.queue_name}</InfoRow>}
              {agentText && <InfoRow label="Agente">{agentText}</InfoRow>}
              {shown.queued_at && (
                <>
                  <InfoRow label="Entrou na fila">{formatDayTime(shown.queued_at)}</InfoRow>
                  <InfoRow label={waiting ? 'Aguardando há' : 'Tempo na fila'}>
                    <span data-testid="session-wait">{formatDuration(waitSeconds)}</span>
                  </InfoRow>
                </>
              )}
              {shown.assigned_at && shown.first_human_reply_at && (
                <InfoRow label="1ª resposta do agente">
                  {formatDuration(secondsBetween(shown.assigned_at, shown.first_human_reply_at))}
                </InfoRow>
              )}
              {(shown.transfer_count ?? 0) > 0 && (
                <InfoRow label="Transferências">{shown.transfer_count}</InfoRow>
              )}
              {shown.status === 'closed' && (
                <>
                  {shown.closed_by && <InfoRow label="Encerrado por">{closedByLabel(shown)}</InfoRow>}
                  {shown.close_reason && (
                    <InfoRow label="Motivo">{closeReasonLabel(shown.close_reason)}</InfoRow>
                  )}
                </>
              )}
            </section>

            <section className="border-b border-line px-4 py-3" aria-label="Etiquetas">
              <SectionTitle>Etiquetas{shownTags.length > 0 ? ` (${shownTags.length})` : ''}</SectionTitle>
              <div className="flex flex-wrap gap-1.5">
                {shownTags.map((t) => (
                  <span
                    key={t.id}
                    className="inline-flex h-6 items-center gap-1 rounded-full border px-2 text-[11.5px] font-medium"
                    style={{
                      color: t.color,
                      borderColor: t.color,
                      background: t.color ? `${t.color}1a` : undefined,
                    }}
                  >
                    <Tag size={11} aria-hidden="true" />
                    {t.name}
                    {tagsEditable && (
                      <button
                        type="button"
                        title="Remover etiqueta"
                        aria-label={`Remover etiqueta ${t.name}`}
                        disabled={tagsBusy}
                        onClick={() => void toggleTag(t)}
                        className="rounded-full p-0.5 hover:bg-hover disabled:opacity-50"
                      >
                        <X size={10} aria-hidden="true" />
                      </button>
                    )}
                  </span>
                ))}
                {shownTags.length === 0 && !tagsEditable && (
                  <span className="text-[12px] text-fg-3">Sem etiquetas</span>
                )}
                {tagsEditable && props.tagCatalog && (
                  <button
                    type="button"
                    aria-pressed={pickerOpen}
                    onClick={() => setPickerOpen((v) => !v)}
                    className={cn(
                      'inline-flex h-6 items-center gap-1 rounded-full border border-dashed px-2 text-[11.5px]',
                      pickerOpen
                        ? 'border-primary-400 bg-selected text-primary-600'
                        : 'border-line-strong text-fg-2',
                    )}
                  >
                    <Plus size={11} aria-hidden="true" />
                    Etiqueta
                  </button>
                )}
              </div>
              {tagsEditable && props.tagCatalog && pickerOpen && (
                <div
                  className="mt-2 max-h-[176px] overflow-y-auto rounded-lg border border-line p-1"
                  role="listbox"
                  aria-label="Catálogo de etiquetas"
                >
                  {props.tagCatalog.length === 0 ? (
                    <div className="px-2 py-1.5 text-[12px] text-fg-3">
                      Nenhuma etiqueta cadastrada em Canais de Mensagens › Etiquetas
                    </div>
                  ) : (
                    props.tagCatalog.map((t) => {
                      const on = shownTags.some((x) => x.id === t.id);
                      return (
                        <button
                          key={t.id}
                          type="button"
                          role="option"
                          aria-selected={on}
                          disabled={tagsBusy}
                          onClick={() => void toggleTag(t)}
                          className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[12.5px] text-fg hover:bg-hover disabled:opacity-60"
                        >
                          <CheckBox on={on} />
                          <span
                            className="h-2.5 w-2.5 rounded-full"
                            style={{ background: t.color }}
                            aria-hidden="true"
                          />
                          {t.name}
                        </button>
                      );
                    })
                  )}
                </div>
              )}
            </section>

            <section className="border-b border-line px-4 py-3" aria-label="Notas">
              <SectionTitle>Notas{notes.length > 0 ? ` (${notes.length})` : ''}</SectionTitle>
              {props.loadingNotes && notes.length === 0 ? (
                <div className="text-[12px] text-fg-3">Carregando...</div>
              ) : notes.length === 0 ? (
                <div className="text-[12px] text-fg-3">Nenhuma nota · o cliente nunca vê as notas</div>
              ) : (
                <ul className="flex flex-col gap-2">
                  {notes.map((n) => (
                    <li key={n.id} className="flex gap-2 rounded-lg bg-surface-2 px-2.5 py-2">
                      <StickyNote size={13} className="mt-0.5 shrink-0 text-fg-3" aria-hidden="true" />
                      <div className="min-w-0">
                        <div className="whitespace-pre-wrap break-words text-[12.5px] text-fg">{n.note}</div>
                        <div className="mt-0.5 text-[11px] text-fg-3">
                          {n.author_name ? `${n.author_name} · ` : ''}
                          {formatDayTime(n.created_at)}
                        </div>
                      </div>
                    </li>
                  ))}
                </ul>
              )}
              {props.onAddNote && (
                <div className="mt-2 flex flex-col gap-1.5">
                  <textarea
                    rows={2}
                    value={noteText}
                    onChange={(e) => setNoteText(e.target.value)}
                    placeholder="Escrever nota interna…"
                    aria-label="Escrever nota interna"
                    className="resize-none rounded-md border border-line bg-surface px-2.5 py-1.5 text-[12.5px] text-fg outline-none focus:border-primary-400"
                  />
                  <Button
                    size="sm"
                    className="self-end"
                    loading={noteBusy}
                    disabled={!noteText.trim()}
                    onClick={() => void addNote()}
                  >
                    Adicionar nota
                  </Button>
                </div>
              )}
            </section>
          </>
        )}

        {external && sessions.length > 0 && (
          <section className="border-b border-line px-4 py-3" aria-label="Atendimentos">
            <SectionTitle>Atendimentos ({sessions.length})</SectionTitle>
            <ul className="flex flex-col gap-1" data-testid="details-sessions">
              {sessions.slice(0, sessionRows).map((s) => {
                const current = s.id === props.currentSessionId;
                const total = (s.msgs_customer ?? 0) + (s.msgs_bot ?? 0) + (s.msgs_agent ?? 0);
                return (
                  <li key={s.id}>
                    <button
                      type="button"
                      aria-current={s.id === shownId ? 'true' : undefined}
                      onClick={() => props.onViewSession?.(current ? null : s.id)}
                      className={cn(
                        'flex w-full gap-2 rounded-lg px-2 py-1.5 text-left hover:bg-hover',
                        s.id === shownId && 'bg-selected',
                      )}
                    >
                      <History size={13} className="mt-0.5 shrink-0 text-fg-3" aria-hidden="true" />
                      <span className="min-w-0 flex-1">
                        <span className="flex items-center gap-1.5 text-[12.5px] text-fg">
                          {sessionTimeRange(s)}
                          {current && <Chip tone="info">Atual</Chip>}
                        </span>
                        <span className="block truncate text-[11px] text-fg-3">
                          {sessionAssigneeLabel(s)} · {sessionStatusLabel(s)} · {total}{' '}
                          {total === 1 ? 'mensagem' : 'mensagens'}
                        </span>
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
            <ShowMoreBar
              shown={sessionRows}
              opened={sessionsCounter}
              total={sessions.length}
              onChange={setSessionsCounter}
            />
          </section>
        )}

        {group && (
          <section ref={membersRef} className="border-b border-line px-4 py-3" aria-label="Participantes">
            <SectionTitle>
              Participantes{participants.length > 0 ? ` (${participants.length})` : ''}
            </SectionTitle>
            {props.loadingParticipants && participants.length === 0 ? (
              <div className="text-[12px] text-fg-3">Carregando...</div>
            ) : participants.length === 0 ? (
              <div className="text-[12px] text-fg-3">Nenhum participante</div>
            ) : (
              <ul className="flex flex-col gap-1">
                {participants.map((p) => (
                  <li key={p.extension_id} className="flex items-center gap-2 py-1">
                    <Avatar
                      name={p.display_name}
                      size={28}
                      presence={normalizePresence(presenceMap[p.extension_number])}
                    />
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-[12.5px] text-fg">{p.display_name}</span>
                      <span className="block text-[11px] text-fg-3">Ramal {p.extension_number}</span>
                    </span>
                    {p.role === 'admin' ? (
                      <Chip tone="info">Admin</Chip>
                    ) : (
                      <IconButton
                        size={26}
                        tone="danger"
                        title="Remover do grupo"
                        aria-label={`Remover ${p.display_name} do grupo`}
                        onClick={() => props.onRemoveParticipant?.(p.extension_id)}
                      >
                        <UserMinus size={13} aria-hidden="true" />
                      </IconButton>
                    )}
                  </li>
                ))}
              </ul>
            )}
            {adderOpen && (
              <div className="mt-2 flex flex-col gap-2 rounded-lg border border-line p-2">
                <input
                  autoFocus
                  value={adderQuery}
                  onChange={(e) => setAdderQuery(e.target.value)}
                  placeholder="Buscar contato…"
                  aria-label="Buscar contato para adicionar"
                  className="h-8 rounded-md border border-line bg-surface px-2.5 text-[12.5px] text-fg outline-none focus:border-primary-400"
                />
                <div className="max-h-[176px] overflow-y-auto" aria-label="Candidatos">
                  {candidates.length === 0 ? (
                    <div className="px-1 py-1.5 text-[12px] text-fg-3">Nenhum contato disponível</div>
                  ) : (
                    candidates.map((c) => {
                      const on = adderSelected.includes(c.id);
                      return (
                        <button
                          key={c.id}
                          type="button"
                          aria-pressed={on}
                          onClick={() =>
                            setAdderSelected((list) =>
                              on ? list.filter((id) => id !== c.id) : [...list, c.id],
                            )
                          }
                          className="flex w-full items-center gap-2 rounded-md px-1 py-1 text-left hover:bg-hover"
                        >
                          <CheckBox on={on} />
                          <Avatar name={c.display_name} size={26} />
                          <span className="min-w-0 flex-1">
                            <span className="block truncate text-[12.5px] text-fg">{c.display_name}</span>
                            <span className="block text-[11px] text-fg-3">Ramal {c.extension_number}</span>
                          </span>
                        </button>
                      );
                    })
                  )}
                </div>
                <div className="flex justify-end gap-2">
                  <Button size="sm" variant="secondary" onClick={closeAdder}>
                    Cancelar
                  </Button>
                  <Button
                    size="sm"
                    variant="primary"
                    loading={adding}
                    disabled={adderSelected.length === 0}
                    onClick={() => void addMembers()}
                  >
                    Adicionar ({adderSelected.length})
                  </Button>
                </div>
              </div>
            )}
          </section>
        )}

        {props.starsEnabled && (
          <StarredSection conversation={conversation} onOpenMessage={props.onOpenMessage} />
        )}

        <section className="px-4 py-3" aria-label="Anexos">
          <SectionTitle>Anexos{attachments.length > 0 ? ` (${attachments.length})` : ''}</SectionTitle>
          {attachments.length === 0 ? (
            <div className="text-[12px] text-fg-3">Nenhum anexo nesta conversa</div>
          ) : (
            <ul className="flex flex-col gap-1">
              {attachments.slice(0, attachmentRows).map(({ attachment, at }) => (
                <li key={attachment.id} className="flex items-center gap-2 py-1">
                  <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-md bg-surface-2 text-fg-2">
                    {attachmentIcon(attachment)}
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-[12.5px] text-fg">{attachment.file_name}</span>
                    <span className="block text-[11px] text-fg-3">
                      {formatFileSize(attachment.file_size)} · {formatDayTime(at)}
                    </span>
                  </span>
                  <IconButton
                    size={26}
                    title="Salvar como…"
                    aria-label={`Salvar ${attachment.file_name}`}
                    onClick={() => void saveAttachment(conversation.id, attachment.id, attachment.file_name)}
                  >
                    <Download size={13} aria-hidden="true" />
                  </IconButton>
                </li>
              ))}
            </ul>
          )}
          <ShowMoreBar
            shown={attachmentRows}
            opened={attachmentsCounter}
            total={attachments.length}
            onChange={setAttachmentsCounter}
          />
        </section>
      </div>
    </div>
  );
}
