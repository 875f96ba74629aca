/**
 * The company directory with live presence: cards or rows, filtered by text, department and presence group,
 * each with a call and a chat action, and the selected contact's side panel.
 */
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Filter, LayoutGrid, List, MessageSquare, Phone, SearchX, Users } from 'lucide-react';
import { useNavigate, useOutletContext } from 'react-router';
import { portalApi } from '../../auth/portalApi';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { EmptyState, RetryNotice } from '../../core/ui/EmptyState';
import { FilterInput } from '../../core/ui/FilterInput';
import { IconButton } from '../../core/ui/IconButton';
import { RowMainButton } from '../../core/ui/RowMainButton';
import { PresenceDot } from '../../core/ui/PresenceDot';
import { cn } from '../../core/ui/cn';
import { PRESENCE_LABELS, presenceTextClass } from '../../core/ui/presence';
import { useIsCompact } from '../../core/ui/useIsCompact';
import { useSessionStore } from '../../session/sessionStore';
import { otherContacts, readContacts } from '../../session/records/contact';
import type { SipControls } from '../engine/sipControls';
import { ContactPanel } from './ContactPanel';
import {
  ALL_DEPARTMENTS,
  buildContactsView,
  contactsCountText,
  PRESENCE_FILTERS,
  readViewMode,
  writeViewMode,
  type ContactsViewMode,
  type PresenceFilter,
  type ShownContact,
} from './contactsModel';
import { startPresenceTracker } from './presenceTracker';

type Id = string | number;

/** Opens the direct conversation with a contact, or the chat list when it cannot be had. */
export function useDirectChat(): (contactId: Id) => void {
  const navigate = useNavigate();
  return (contactId: Id) => {
    portalApi
      .chatCreateConversation({ type: 'direct', participants: [contactId] })
      .then((answer) => {
        const id = (answer?.data as { id?: unknown } | undefined)?.id;
        navigate(id != null && id !== '' ? `/chat?open=${encodeURIComponent(String(id))}` : '/chat');
      })
      .catch(() => navigate('/chat'));
  };
}

export function ContactsPage() {
  const sip = useOutletContext<SipControls | undefined>();
  const compact = useIsCompact();
  const stored = useSessionStore((s) => s.contacts);
  const sipExtension = useSessionStore((s) => s.sipExtension);
  const contacts = useMemo(
    () => otherContacts(Array.isArray(stored) ? stored : [], sipExtension),
    [stored, sipExtension],
  );
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const features = useSessionStore((s) => s.features);
  const [loaded, setLoaded] = useState(() => useSessionStore.getState().contacts.length > 0);
  const [search, setSearch] = useState('');
  const [department, setDepartment] = useState(ALL_DEPARTMENTS);
  const [filter, setFilter] = useState<PresenceFilter>('all');
  const [mode, setMode] = useState<ContactsViewMode>(readViewMode);
  const [selectedId, setSelectedId] = useState<Id | null>(null);
  const openChat = useDirectChat();
  const navigate = useNavigate();
  const hasChat = Array.isArray(features) && features.includes('chat');
  const connected = !!sip?.isConnected;

  // The last load got no directory that could be read; the store keeps what it had.
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    portalApi
      .contacts()
      .then(
        (answer) => {
          const contacts = readContacts(answer?.data);
          if (live && contacts) useSessionStore.getState().setContacts(contacts);
          if (live) setFailed(!contacts);
        },
        () => {
          if (live) setFailed(true);
        },
      )
      .finally(() => {
        if (live) setLoaded(true);
      });
    return () => {
      live = false;
    };
  }, [attempt]);
  useEffect(() => startPresenceTracker(), []);

  const view = useMemo(
    () => buildContactsView(contacts, presenceMap ?? {}, search, department, filter),
    [contacts, presenceMap, search, department, filter],
  );
  // A department that left the directory gives the filter back to all.
  useEffect(() => {
    if (view.department !== department) setDepartment(view.department);
  }, [view.department, department]);

  const selected =
    selectedId == null ? null : (view.all.find((c) => String(c.id) === String(selectedId)) ?? null);

  useEffect(() => {
    if (selected == null) return undefined;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      const target = event.target as HTMLElement | null;
      if (target && ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return;
      setSelectedId(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [selected]);

  const call = (extension: string) => {
    if (!sip) return;
    sip.call(extension).catch((e: unknown) => console.warn('Failed to call contact:', e));
  };
  const chooseMode = (next: ContactsViewMode) => {
    setMode(next);
    writeViewMode(next);
  };
  const anyFilter = search.trim() !== '' || department !== ALL_DEPARTMENTS || filter !== 'all';
  const clearFilters = () => {
    setSearch('');
    setDepartment(ALL_DEPARTMENTS);
    setFilter('all');
  };
  const actions = (c: ShownContact, size?: number) => (
    <ContactActions
      contact={c}
      connected={connected}
      chat={hasChat}
      size={size}
      onCall={() => call(String(c.extension_number))}
      onChat={() => openChat(c.id)}
    />
  );

  let body: ReactNode;
  const total = contacts.length;
  if (view.shown.length === 0 && !loaded && total === 0) {
    body = <EmptyState icon={Users} title="Carregando contatos…" className="flex-1" />;
  } else if (total === 0 && failed) {
    body = <RetryNotice icon={Users} className="flex-1" onRetry={() => setAttempt((n) => n + 1)} />;
  } else if (total === 0) {
    body = (
      <EmptyState
        icon={Users}
        title="Nenhum contato"
        text="Os contatos são cadastrados no Portal Admin"
        className="flex-1"
      />
    );
  } else if (view.shown.length === 0) {
    body = (
      <EmptyState
        icon={SearchX}
        title="Nenhum contato encontrado"
        text="Tente outro filtro ou termo de busca"
        className="flex-1"
        action={
          anyFilter ? (
            <Button size="sm" onClick={clearFilters}>
              Limpar filtros
            </Button>
          ) : undefined
        }
      />
    );
  } else if (mode === 'grid' && !compact) {
    body = (
      <div
        className="grid min-h-0 flex-1 auto-rows-min gap-3 overflow-y-auto p-4"
        style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(220px, 1fr))' }}
        data-contacts-view="grid"
        role="list"
        aria-label="Contatos"
      >
        {view.shown.map((c) => (
          <Selectable
            key={String(c.id)}
            selected={selected?.id === c.id}
            onSelect={() => setSelectedId(c.id)}
            className={cn(
              'flex flex-col items-center gap-2 rounded-xl border bg-surface p-4 text-center shadow-card',
              selected?.id === c.id
                ? 'border-primary-500 ring-2 ring-primary-400/40'
                : 'border-line hover:bg-hover',
            )}
            contactId={c.id}
            name={c.display_name}
          >
            <Avatar name={c.display_name} size={56} presence={c.presence} />
            <div className="w-full min-w-0">
              <div className="truncate text-[13.5px] font-semibold text-fg">{c.display_name}</div>
              <div className="truncate text-[11.5px] text-fg-3">{ramalLine(c)}</div>
            </div>
            <div className={cn('flex items-center gap-1.5 text-[12px]', presenceTextClass(c.presence))}>
              <PresenceDot state={c.presence} size={8} ring={false} />
              {PRESENCE_LABELS[c.presence]}
            </div>
            {actions(c)}
          </Selectable>
        ))}
      </div>
    );
  } else {
    body = (
      <div className="min-h-0 flex-1 overflow-y-auto" data-contacts-view="list">
        {!compact && (
          <div className="sticky top-0 z-10 grid grid-cols-[1fr_140px_96px] border-b border-line bg-surface px-4 py-2 text-[11px] font-semibold uppercase tracking-wide text-fg-3">
            <span>Contato</span>
            <span>Presença</span>
            <span />
          </div>
        )}
        <div role="list" aria-label="Contatos">
          {view.shown.map((c) => {
            const isSelected = selected?.id === c.id;
            return (
              <Selectable
                key={String(c.id)}
                selected={isSelected}
                onSelect={() => setSelectedId(c.id)}
                contactId={c.id}
                name={c.display_name}
                className={cn(
                  'group relative grid items-center gap-2 border-b border-line px-4 py-2',
                  compact ? 'grid-cols-[1fr_auto]' : 'grid-cols-[1fr_140px_96px]',
                  isSelected ? 'bg-selected' : 'hover:bg-hover',
                )}
              >
                {isSelected && (
                  <span className="absolute inset-y-0 left-0 w-[3px] bg-primary-500" aria-hidden="true" />
                )}
                <div className="flex min-w-0 items-center gap-3">
                  <Avatar name={c.display_name} size={36} presence={c.presence} />
                  <div className="min-w-0">
                    <div className="truncate text-[13px] font-medium text-fg">{c.display_name}</div>
                    <div className="truncate text-[11.5px] text-fg-3">{ramalLine(c)}</div>
                    {compact && (
                      <div className={cn('text-[11.5px]', presenceTextClass(c.presence))}>
                        {PRESENCE_LABELS[c.presence]}
                      </div>
                    )}
                  </div>
                </div>
                {!compact && (
                  <div className={cn('flex items-center gap-1.5 text-[12px]', presenceTextClass(c.presence))}>
                    <PresenceDot state={c.presence} size={8} ring={false} />
                    {PRESENCE_LABELS[c.presence]}
                  </div>
                )}
                <div
                  className={cn(
                    'flex justify-end transition-opacity',
                    !compact && !isSelected && 'opacity-60 group-hover:opacity-100',
                  )}
                >
                  {actions(c, 34)}
                </div>
              </Selectable>
            );
          })}
        </div>
      </div>
    );
  }

  return (
    <div className="relative flex h-full min-h-0 bg-surface" data-page="contacts">
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="flex shrink-0 flex-wrap items-center gap-3 border-b border-line px-4 py-3">
          {!compact && (
            <>
              <div className="min-w-0">
                <h1 className="text-[15px] font-semibold text-fg">Contatos</h1>
                <div className="text-[12px] text-fg-3" data-contacts-count>
                  {contactsCountText(total, view.onlineTotal)}
                </div>
              </div>
              <span className="h-8 w-px bg-line" aria-hidden="true" />
            </>
          )}
          <label
            className="flex h-9 min-w-[180px] flex-1 items-center gap-2 rounded-lg border border-line bg-surface px-2.5 sm:max-w-[320px]"
            title="Filtra a lista — a busca global fica na barra superior (Ctrl K)"
          >
            <Filter size={15} className="shrink-0 text-fg-3" aria-hidden="true" />
            <FilterInput
              value={search}
              onChange={setSearch}
              label="Filtrar contatos"
              placeholder="Filtrar contatos…"
            />
          </label>
          <select
            value={view.department}
            onChange={(e) => setDepartment(e.target.value)}
            title="Filtrar por departamento"
            aria-label="Filtrar por departamento"
            className="h-9 rounded-lg border border-line bg-surface px-2 text-[13px] text-fg"
          >
            <option value={ALL_DEPARTMENTS}>Departamento: Todos</option>
            {view.departments.map((d) => (
              <option key={d} value={d}>
                {d}
              </option>
            ))}
          </select>
          {!compact && <ViewModeToggle mode={mode} onChange={chooseMode} />}
        </div>
        <div className="flex shrink-0 gap-2 overflow-x-auto px-4 py-2 [scrollbar-width:none] [&::-webkit-scrollbar]:hidden">
          {PRESENCE_FILTERS.map((f) => (
            <button
              key={f.key}
              type="button"
              aria-pressed={filter === f.key}
              onClick={() => setFilter(f.key)}
              className={cn(
                'flex h-7 shrink-0 items-center gap-1.5 rounded-full px-3 text-[12.5px] font-medium',
                filter === f.key ? 'bg-primary-500 text-white' : 'bg-surface-2 text-fg-2 hover:bg-hover',
              )}
            >
              {f.label}
              <span className={cn('text-[11px]', filter === f.key ? 'text-white/80' : 'text-fg-3')}>
                {view.counts[f.key]}
              </span>
            </button>
          ))}
        </div>
        {body}
      </div>
      {selected && (
        <ContactPanel
          contact={selected}
          connected={connected}
          chat={hasChat}
          onCall={() => call(String(selected.extension_number))}
          onChat={() => openChat(selected.id)}
          onOpenConversation={(id) => navigate(`/chat?open=${encodeURIComponent(String(id))}`)}
          onClose={() => setSelectedId(null)}
        />
      )}
    </div>
  );
}

function ramalLine(c: ShownContact): string {
  const dept = typeof c.department_name === 'string' ? c.department_name : '';
  return `Ramal ${String(c.extension_number)}${dept ? ` · ${dept}` : ''}`;
}

/**
 * One contact of the grid or the list: a list item whose main button (the whole item, under its action
 * buttons) selects the contact, and whose call and chat buttons stand beside it, not inside it, where a
 * screen reader would hide them.
 */
function Selectable({
  selected,
  onSelect,
  className,
  contactId,
  name,
  children,
}: {
  selected: boolean;
  onSelect(): void;
  className?: string;
  contactId: Id;
  name: string;
  children: ReactNode;
}) {
  return (
    <div
      role="listitem"
      className={cn('relative cursor-pointer text-left', className)}
      data-contact-id={String(contactId)}
    >
      {children}
      <RowMainButton label={name} pressed={selected} onClick={onSelect} />
    </div>
  );
}

function ContactActions({
  contact,
  connected,
  chat,
  size = 32,
  onCall,
  onChat,
}: {
  contact: ShownContact;
  connected: boolean;
  chat: boolean;
  size?: number;
  onCall(): void;
  onChat(): void;
}) {
  const callTitle = connected ? `Ligar para ${String(contact.extension_number)}` : 'Telefonia desconectada';
  return (
    // Drawn above the item's main button: presses here act on the contact without selecting it.
    <div className="relative z-[1] flex items-center gap-1.5" role="group" aria-label="Ações do contato">
      <IconButton
        size={size}
        tone="success"
        title={callTitle}
        aria-label={callTitle}
        disabled={!connected}
        onClick={onCall}
      >
        <Phone size={15} aria-hidden="true" />
      </IconButton>
      {chat && (
        <IconButton size={size} tone="primary" title="Abrir chat" aria-label="Abrir chat" onClick={onChat}>
          <MessageSquare size={15} aria-hidden="true" />
        </IconButton>
      )}
    </div>
  );
}

function ViewModeToggle({
  mode,
  onChange,
}: {
  mode: ContactsViewMode;
  onChange(mode: ContactsViewMode): void;
}) {
  const option = (value: ContactsViewMode, label: string, icon: ReactNode) => (
    <button
      type="button"
      aria-pressed={mode === value}
      title={label}
      onClick={() => onChange(value)}
      className={cn(
        'flex h-7 items-center gap-1.5 rounded-md px-2.5 text-[12.5px]',
        mode === value ? 'bg-surface text-fg shadow-card' : 'text-fg-3 hover:text-fg',
      )}
    >
      {icon}
      {label}
    </button>
  );
  return (
    <div role="group" aria-label="Modo de exibição" className="ml-auto flex rounded-lg bg-surface-2 p-0.5">
      {option('grid', 'Grade', <LayoutGrid size={14} aria-hidden="true" />)}
      {option('list', 'Lista', <List size={14} aria-hidden="true" />)}
    </div>
  );
}
