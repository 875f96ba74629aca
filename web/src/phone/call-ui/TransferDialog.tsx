/**
 * The destination picker of the call panel: a typed number, a contact, a recent number or, for a transfer,
 * one of the agent's queues; a transfer is direct or supervised, an addition always consults first.
 */
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { Clock, Headset, PhoneForwarded, Search, UserPlus, X } from 'lucide-react';
import { useAgentStore } from '../../agent/session/agentStore';
import { portalApi } from '../../auth/portalApi';
import { Avatar } from '../../core/ui/Avatar';
import { IconButton } from '../../core/ui/IconButton';
import { Kbd } from '../../core/ui/Kbd';
import { cn } from '../../core/ui/cn';
import { onRadioKeyDown } from '../../core/ui/radioGroupKeys';
import { normalizePresence, PRESENCE_LABELS, presenceTextClass } from '../../core/ui/presence';
import { otherContacts, readContacts, type Contact } from '../../session/records/contact';
import { useSessionStore } from '../../session/sessionStore';
import { isSameNumber } from '../engine/callerName';
import { usePhoneStore } from '../engine/phoneStore';
import { useCallHistoryStore } from '../history/callHistoryStore';
import {
  cleanPickedNumber,
  duplicateText,
  isDialableQuery,
  PICKER_CONTACTS_BROWSE,
  PICKER_CONTACTS_SEARCH,
  PICKER_RECENT,
  pickerContacts,
  pickerEnterChoice,
  pickerFooter,
  pickerRecentNumbers,
  pickerRoute,
  type PickerIntent,
  type PickerMode,
  type RecentNumber,
} from './transferPickerModel';
import { useSteadyList } from '../../core/ui/steadyList';

const contactKey = (c: Contact) => String(c.id);
const recentKey = (r: RecentNumber) => r.number;

export interface TransferDialogProps {
  intent: PickerIntent;
  onClose: () => void;
  onBlindTransfer: (number: string) => Promise<void> | void;
  onAttendedTransfer: (number: string) => Promise<void> | void;
}

export function PickerSection({ children }: { children: ReactNode }) {
  return (
    <div className="px-3 pb-1 pt-3 text-[11px] font-semibold uppercase tracking-wide text-fg-3">
      {children}
    </div>
  );
}

export interface PickerRowProps {
  avatar: ReactNode;
  title: string;
  sub?: ReactNode;
  onClick: () => void;
  disabled?: boolean;
}

export function PickerRow({ avatar, title, sub, onClick, disabled }: PickerRowProps) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className={cn(
        'flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left transition-colors',
        disabled ? 'cursor-not-allowed opacity-50' : 'hover:bg-hover',
      )}
    >
      {avatar}
      <span className="min-w-0 flex-1">
        <span className="block truncate text-[13.5px] font-medium text-fg">{title}</span>
        {sub ? <span className="block truncate text-[12px] text-fg-3">{sub}</span> : null}
      </span>
      <PhoneForwarded size={16} className="shrink-0 text-fg-3" aria-hidden="true" />
    </button>
  );
}

function IconAvatar({ children }: { children: ReactNode }) {
  return (
    <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-surface-2 text-fg-3">
      {children}
    </span>
  );
}

export function TransferDialog({
  intent,
  onClose,
  onBlindTransfer,
  onAttendedTransfer,
}: TransferDialogProps) {
  const [query, setQuery] = useState('');
  const [mode, setMode] = useState<PickerMode>('direct');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const contacts = useSessionStore((s) => s.contacts);
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const queues = useAgentStore((s) => s.queues);
  const entries = useCallHistoryStore((s) => s.entries);
  const remoteNumber = usePhoneStore((s) => s.remoteNumber);
  const remoteName = usePhoneStore((s) => s.remoteName);

  useEffect(() => {
    inputRef.current?.focus();
    if (useSessionStore.getState().contacts.length) return;
    portalApi.contacts().then(
      (answer) => {
        const contacts = readContacts(answer?.data);
        if (contacts) useSessionStore.getState().setContacts(contacts);
      },
      () => undefined,
    );
  }, []);

  // Opened upwards from the call panel: no taller than the room above it, so its title and close button
  // stay inside a low window.
  const [roomAbove, setRoomAbove] = useState<number | null>(null);
  useLayoutEffect(() => {
    const measure = () => {
      const anchor = boxRef.current?.offsetParent;
      if (anchor) setRoomAbove(Math.max(120, Math.floor(anchor.getBoundingClientRect().top) - 16));
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, []);

  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (event.target instanceof Node && boxRef.current?.contains(event.target)) return;
      closeRef.current();
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, []);

  const list = otherContacts(Array.isArray(contacts) ? contacts : [], sipExtension);
  const trimmed = query.trim();
  const dialable = isDialableQuery(query);
  // The rows keep the order and places they were drawn in while the query stays: a presence change from
  // the hub or a directory reload would otherwise reorder them under a pointer already on its way to a name
  // (and the wrong person would get the call). Their presence is shown as it is now; the order is taken
  // again at the next keystroke.
  const steady = useSteadyList(pickerContacts(list, presenceMap, query), contactKey, query);
  const listed = steady
    .slice(0, trimmed ? PICKER_CONTACTS_SEARCH : PICKER_CONTACTS_BROWSE)
    .map((e) => e.item);
  const recentSteady = useSteadyList(pickerRecentNumbers(entries, remoteNumber), recentKey, query);
  const recent = trimmed ? [] : recentSteady.slice(0, PICKER_RECENT).map((e) => e.item);
  const showQueues = intent === 'transfer' && !trimmed && queues.length > 0;
  const verb = intent === 'conference' ? 'adicionar' : 'transferir';

  const choose = (number: string, forceDirect = false) => {
    const clean = cleanPickedNumber(number);
    if (!clean) return;
    const duplicate = duplicateText(clean, remoteNumber, remoteName);
    if (duplicate) {
      setError(duplicate);
      return;
    }
    setError('');
    setBusy(true);
    const route = forceDirect ? 'blind' : pickerRoute(intent, mode);
    const run = route === 'attended' ? onAttendedTransfer : onBlindTransfer;
    void Promise.resolve()
      .then(() => run(clean))
      .catch(() => undefined)
      .finally(() => setBusy(false));
  };

  return (
    <div
      ref={boxRef}
      role="dialog"
      aria-label={intent === 'conference' ? 'Adicionar à chamada' : 'Transferir para'}
      data-testid="transfer-picker"
      style={roomAbove != null ? ({ '--qlm-room': `${roomAbove}px` } as CSSProperties) : undefined}
      className={cn(
        'absolute bottom-[calc(100%+8px)] z-40 flex flex-col overflow-hidden rounded-xl border border-line bg-surface shadow-pop',
        'left-2 right-2 max-h-[min(var(--qlm-room,70vh),70vh)] md:left-auto md:right-5 md:max-h-[min(var(--qlm-room,560px),560px)] md:w-[400px]',
      )}
    >
      <div className="flex items-center gap-2 border-b border-line px-4 py-3">
        {intent === 'conference' ? (
          <UserPlus size={18} className="text-primary-600" aria-hidden="true" />
        ) : (
          <PhoneForwarded size={18} className="text-primary-600" aria-hidden="true" />
        )}
        <span className="flex-1 text-[14px] font-semibold text-fg">
          {intent === 'conference' ? 'Adicionar à chamada' : 'Transferir para'}
        </span>
        <Kbd>Esc</Kbd>
        <IconButton size={28} title="Fechar" aria-label="Fechar" onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </IconButton>
      </div>
      {intent === 'transfer' ? (
        <div className="flex gap-1 px-4 pt-3" role="radiogroup" aria-label="Tipo de transferência">
          {(
            [
              ['direct', 'Direta', 'Transferir sem falar com o destino'],
              ['warm', 'Supervisionada', 'Fale com o destino antes de transferir'],
            ] as const
          ).map(([value, label, title]) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={mode === value}
              tabIndex={mode === value ? 0 : -1}
              onKeyDown={onRadioKeyDown}
              title={title}
              onClick={() => setMode(value)}
              className={cn(
                'h-8 flex-1 rounded-md text-[13px] font-medium transition-colors',
                mode === value
                  ? 'bg-selected text-primary-700 dark:text-primary-300'
                  : 'text-fg-2 hover:bg-hover',
              )}
            >
              {label}
            </button>
          ))}
        </div>
      ) : null}
      <div className="px-4 pt-3">
        <div className="flex items-center gap-2 rounded-lg border border-line bg-surface px-2">
          <Search size={16} className="text-fg-3" aria-hidden="true" />
          <input
            ref={inputRef}
            type="text"
            aria-label="Destino"
            placeholder="Nome, ramal ou número"
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setError('');
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                const choice = pickerEnterChoice(query, listed);
                if (choice) choose(choice);
              } else if (event.key === 'Escape') {
                event.preventDefault();
                onClose();
              }
            }}
            className="h-10 min-w-0 flex-1 bg-transparent text-[14px] text-fg outline-none placeholder:text-fg-3"
          />
          {query ? (
            <IconButton
              size={26}
              title="Limpar"
              aria-label="Limpar"
              onClick={() => {
                setQuery('');
                setError('');
                inputRef.current?.focus();
              }}
            >
              <X size={14} aria-hidden="true" />
            </IconButton>
          ) : null}
        </div>
        {error ? (
          <div role="alert" className="pt-2 text-[12.5px] text-danger">
            {error}
          </div>
        ) : null}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-1 py-2">
        {dialable ? (
          <PickerRow
            avatar={<Avatar name={trimmed} size={36} neutral />}
            title={`${intent === 'conference' ? 'Adicionar ' : 'Transferir para '}${trimmed}`}
            sub="Número discado · Enter para confirmar"
            disabled={busy}
            onClick={() => choose(trimmed)}
          />
        ) : null}
        {listed.length ? (
          <>
            <PickerSection>Contatos</PickerSection>
            {listed.map((c) => {
              const ext = String(c.extension_number);
              const presence = normalizePresence(presenceMap[ext]);
              const inCall = isSameNumber(ext, remoteNumber);
              return (
                <PickerRow
                  key={String(c.id)}
                  avatar={<Avatar name={c.display_name} size={36} presence={presence} />}
                  title={c.display_name}
                  sub={
                    <>
                      {`Ramal ${ext}`}
                      {c.department_name ? ` · ${c.department_name}` : ''}
                      {' · '}
                      {inCall ? (
                        'já na chamada'
                      ) : (
                        <span className={presenceTextClass(presence)}>{PRESENCE_LABELS[presence]}</span>
                      )}
                    </>
                  }
                  disabled={busy || inCall}
                  onClick={() => choose(ext)}
                />
              );
            })}
          </>
        ) : null}
        {recent.length ? (
          <>
            <PickerSection>Recentes</PickerSection>
            {recent.map((r) => (
              <PickerRow
                key={r.number}
                avatar={
                  <IconAvatar>
                    <Clock size={16} aria-hidden="true" />
                  </IconAvatar>
                }
                title={r.name || r.number}
                sub={r.name ? r.number : 'Número externo'}
                disabled={busy}
                onClick={() => choose(r.number)}
              />
            ))}
          </>
        ) : null}
        {showQueues ? (
          <>
            <PickerSection>Filas</PickerSection>
            {queues.map((q) => (
              <PickerRow
                key={String(q.queue_number)}
                avatar={
                  <IconAvatar>
                    <Headset size={16} aria-hidden="true" />
                  </IconAvatar>
                }
                title={q.queue_name}
                sub={`Fila ${q.queue_number}`}
                disabled={busy}
                onClick={() => choose(String(q.queue_number), true)}
              />
            ))}
          </>
        ) : null}
        {trimmed && !dialable && !listed.length ? (
          <div className="px-4 py-6 text-center text-[13px] text-fg-3">
            {`Nenhum contato encontrado. Digite um número para ${verb}.`}
          </div>
        ) : null}
      </div>
      <div className="flex items-center gap-2 border-t border-line px-4 py-2.5">
        <span className="flex-1 text-[12px] text-fg-3">{pickerFooter(intent, mode)}</span>
        <button
          type="button"
          onClick={onClose}
          className="h-7 rounded-md px-2.5 text-[12.5px] text-fg-2 hover:bg-hover hover:text-fg"
        >
          Cancelar
        </button>
      </div>
    </div>
  );
}
