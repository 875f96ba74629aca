/**
 * One call of the recent calls: the other party (the contact's name where the number is known), its kind,
 * time and duration, and its actions (call back, copy the number, open the chat, remove it).
 */
import { Check, Copy, MessageSquare, Phone, Trash2 } from 'lucide-react';
import { formatDuration } from '../../core/format/duration';
import { Avatar } from '../../core/ui/Avatar';
import { IconButton } from '../../core/ui/IconButton';
import { RowMainButton } from '../../core/ui/RowMainButton';
import { cn } from '../../core/ui/cn';
import type { Contact } from '../../session/records/contact';
import { callKindIcon, callKindTone } from './callKindDisplay';
import { formatHourMinute } from './historyDates';
import {
  CALL_KIND_LABELS,
  callKind,
  historyContactNumber,
  historyDisplayName,
  viaLabel,
  type CallHistoryEntry,
} from './historyModel';

/** The columns of a row and of the list's head: contact, kind, time, duration, actions. */
export const HISTORY_GRID_COLUMNS = 'minmax(0,1fr) 170px 90px 90px 150px';

interface HistoryRowProps {
  entry: CallHistoryEntry;
  contact: Contact | undefined;
  narrow: boolean;
  selected: boolean;
  copied: boolean;
  onSelect(): void;
  onCall(): void;
  onCopy(): void;
  onChat?: (contactId: string | number) => void;
  onRemove(): void;
}

export function HistoryRow({
  entry,
  contact,
  narrow,
  selected,
  copied,
  onSelect,
  onCall,
  onCopy,
  onChat,
  onRemove,
}: HistoryRowProps) {
  const kind = callKind(entry);
  const via = viaLabel(entry);
  const name = historyDisplayName(entry, contact?.display_name);
  const known = contact !== undefined || entry.remote_name !== '';
  const talk = entry.talk_seconds > 0 ? formatDuration(entry.talk_seconds) : '';
  const under =
    name === entry.remote_number
      ? 'Número não cadastrado'
      : contact
        ? `Ramal ${historyContactNumber(entry)}`
        : entry.remote_number;
  const stop = (fn: () => void) => (event: { stopPropagation(): void }) => {
    event.stopPropagation();
    fn();
  };
  const nameBlock = (
    <div className="flex min-w-0 items-center gap-3">
      <Avatar name={known ? name : '#'} neutral={!known} icon={known ? undefined : '#'} size={34} />
      <div className="min-w-0">
        <div
          className={cn('truncate text-[13px] font-medium', kind === 'missed' ? 'text-danger' : 'text-fg')}
        >
          {name}
        </div>
        {narrow ? (
          // The line breaks between its pieces rather than cutting the duration or the queue off.
          <div className="flex min-w-0 flex-wrap items-center gap-x-1 text-[11.5px]">
            <span className="flex items-center gap-1 whitespace-nowrap">
              {callKindIcon(kind, 'h-3.5 w-3.5')}
              <span className={callKindTone(kind)}>{CALL_KIND_LABELS[kind]}</span>
              <span className="text-fg-3">{`· ${formatHourMinute(entry.started_at)}`}</span>
            </span>
            {talk && (
              <span className="whitespace-nowrap text-fg-3" data-clip-check>
                {`· ${talk}`}
              </span>
            )}
            {via && (
              <span className="min-w-0 max-w-full truncate text-fg-3" data-clip-check>
                {`· ${via}`}
              </span>
            )}
          </div>
        ) : (
          <div className="truncate text-[11.5px] text-fg-3">{under}</div>
        )}
      </div>
    </div>
  );
  const actions = (
    // Above the row's main button, beside it and not inside it.
    <div className="relative z-[1] flex items-center justify-end gap-1">
      <IconButton size={30} tone="success" title="Ligar" aria-label="Ligar" onClick={stop(onCall)}>
        <Phone size={14} aria-hidden="true" />
      </IconButton>
      {!narrow && (
        <IconButton
          size={30}
          title={copied ? 'Número copiado' : 'Copiar número'}
          aria-label={copied ? 'Número copiado' : 'Copiar número'}
          onClick={stop(onCopy)}
        >
          {copied ? (
            <Check size={14} className="text-ok" aria-hidden="true" />
          ) : (
            <Copy size={14} aria-hidden="true" />
          )}
        </IconButton>
      )}
      {!narrow && contact && onChat && (
        <IconButton
          size={30}
          tone="primary"
          title="Abrir chat"
          aria-label="Abrir chat"
          onClick={stop(() => onChat(contact.id))}
        >
          <MessageSquare size={14} aria-hidden="true" />
        </IconButton>
      )}
      <IconButton
        size={30}
        tone="danger"
        title="Excluir do histórico"
        aria-label="Excluir do histórico"
        onClick={stop(onRemove)}
      >
        <Trash2 size={14} aria-hidden="true" />
      </IconButton>
    </div>
  );
  return (
    <div
      role="listitem"
      data-call-id={String(entry.id)}
      data-selected={selected ? '' : undefined}
      className={cn(
        'relative cursor-pointer rounded-lg px-3 py-2',
        selected ? 'bg-selected' : 'hover:bg-hover',
        narrow ? 'flex items-center gap-2' : 'grid items-center',
      )}
      style={narrow ? undefined : { gridTemplateColumns: HISTORY_GRID_COLUMNS }}
    >
      {narrow ? <div className="min-w-0 flex-1">{nameBlock}</div> : nameBlock}
      {!narrow && (
        <>
          <div className="min-w-0">
            <div className={cn('flex items-center gap-1.5 text-[12.5px]', callKindTone(kind))}>
              {callKindIcon(kind)}
              {CALL_KIND_LABELS[kind]}
            </div>
            {via && (
              <div className="truncate text-[11px] text-fg-3" data-clip-check>
                {via}
              </div>
            )}
          </div>
          <span className="text-[12.5px] text-fg-2">{formatHourMinute(entry.started_at)}</span>
          <span className="truncate font-mono text-[12px] text-fg-2" data-clip-check>
            {talk || '—'}
          </span>
        </>
      )}
      {/* The row's main button: the whole row under its action buttons, selecting the call. */}
      <RowMainButton label={name} pressed={selected} onClick={onSelect} />
      {actions}
    </div>
  );
}
