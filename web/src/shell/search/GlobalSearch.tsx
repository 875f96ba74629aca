import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { MessageSquare, Phone, Search, X } from 'lucide-react';
import { useNavigate } from 'react-router';
import { portalApi } from '../../auth/portalApi';
import { useSessionStore } from '../../session/sessionStore';
import { Avatar } from '../../core/ui/Avatar';
import { IconButton } from '../../core/ui/IconButton';
import { Kbd } from '../../core/ui/Kbd';
import { Popover } from '../../core/ui/Popover';
import { cn } from '../../core/ui/cn';
import { normalizePresence, PRESENCE_LABELS, presenceTextClass } from '../../core/ui/presence';
import { matchesShortcut, useShortcutsStore } from '../../phone/call-ui/shortcuts';
import type { SipControls } from '../../phone/engine/sipControls';
import type { Contact } from '../../session/records/contact';
import { SEARCH_CONTACT_LIMIT, contactHits, dialableNumber, isNumberQuery } from './searchQuery';
import { useSteadyList } from '../../core/ui/steadyList';

const contactKey = (c: Contact) => String(c.id);

export interface GlobalSearchProps {
  sip: SipControls;
  compact?: boolean;
  onClose?: () => void;
}

const ignore = () => undefined;

function conversationIdOf(answer: unknown): string | null {
  const data = (answer as { data?: { id?: unknown } } | null | undefined)?.data;
  const id = data?.id;
  return id === undefined || id === null || id === '' ? null : String(id);
}

/** The header's search over the directory the session already holds, with dialling and chat from it. */
export function GlobalSearch({ sip, compact = false, onClose }: GlobalSearchProps) {
  const listId = useId();
  const contacts = useSessionStore((s) => s.contacts);
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const features = useSessionStore((s) => s.features);
  const shortcutsEnabled = useShortcutsStore((s) => s.enabled);
  const searchBinding = useShortcutsStore((s) => s.bindings.globalSearch);
  const navigate = useNavigate();
  const inputRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);

  const hasFeature = (name: string) => Array.isArray(features) && features.includes(name);
  const hasChat = hasFeature('chat');
  const hasSoftphone = hasFeature('softphone');
  const canCall = hasSoftphone && sip.isConnected;
  const query = text.trim();
  const isNumber = isNumberQuery(query);
  const live = useMemo(() => contactHits(Array.isArray(contacts) ? contacts : [], query), [contacts, query]);
  // A directory reload while the list is open keeps the rows where they were drawn until the next keystroke.
  const steady = useSteadyList(live, contactKey, query);
  const hits = useMemo(() => steady.slice(0, SEARCH_CONTACT_LIMIT).map((e) => e.item), [steady]);
  const listShown = open && query !== '';

  useEffect(() => {
    if (compact) inputRef.current?.focus();
  }, [compact]);

  useEffect(() => {
    if (!shortcutsEnabled) return undefined;
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if (!matchesShortcut(event, searchBinding)) return;
      event.preventDefault();
      inputRef.current?.focus();
      inputRef.current?.select();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [shortcutsEnabled, searchBinding]);

  const finish = (blur: boolean) => {
    setText('');
    setOpen(false);
    if (blur) inputRef.current?.blur();
    if (compact) onClose?.();
  };

  const dial = (number: string) => {
    if (!canCall || !number) return;
    // The call UI shows what becomes of the call; the palette only starts it.
    sip.call(number).catch(ignore);
    finish(true);
  };

  const openChat = (contact: Contact) => {
    finish(false);
    portalApi
      .chatCreateConversation({ type: 'direct', participants: [contact.id] })
      .then((answer) => {
        const id = conversationIdOf(answer);
        navigate(id ? `/chat?open=${encodeURIComponent(id)}` : '/chat');
      })
      .catch(() => navigate('/chat'));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (isNumber) dial(dialableNumber(query));
      else if (hits.length > 0) dial(String(hits[0].extension_number ?? ''));
      return;
    }
    // With the list shown, its own Escape handling closes it before the key gets here.
    if (event.key === 'Escape') {
      event.preventDefault();
      finish(true);
    }
  };

  let trailing = null;
  if (text !== '') {
    trailing = (
      <IconButton
        size={26}
        aria-label="Limpar"
        title="Limpar"
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => {
          setText('');
          inputRef.current?.focus();
        }}
      >
        <X size={14} />
      </IconButton>
    );
  } else if (compact) {
    trailing = (
      <IconButton size={26} aria-label="Fechar a busca" title="Fechar a busca" onClick={() => onClose?.()}>
        <X size={14} />
      </IconButton>
    );
  } else if (shortcutsEnabled && searchBinding) {
    trailing = <Kbd className="mr-1.5 shrink-0">{searchBinding}</Kbd>;
  }

  return (
    <div
      className={cn('relative min-w-0', compact ? 'flex-1' : 'w-[520px] max-w-[42vw] shrink')}
      data-global-search
    >
      <div
        title="Busca global — contatos, ramais e números. Dígitos + Enter disca."
        className={cn(
          'flex h-9 items-center gap-2 rounded-full border border-line bg-surface pl-3 pr-1',
          'focus-within:border-primary-400 focus-within:ring-2 focus-within:ring-primary-400/40',
        )}
      >
        <Search size={16} className="shrink-0 text-fg-3" aria-hidden="true" />
        <input
          ref={inputRef}
          type="text"
          role="combobox"
          aria-expanded={listShown}
          aria-controls={listId}
          aria-label="Buscar no Quilmo"
          placeholder="Buscar no Quilmo…"
          autoComplete="off"
          spellCheck={false}
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            setOpen(true);
          }}
          onFocus={() => setOpen(true)}
          onKeyDown={onKeyDown}
          className="h-full min-w-0 flex-1 bg-transparent text-[13px] text-fg outline-none placeholder:text-fg-3"
        />
        {trailing}
      </div>
      <Popover
        open={listShown}
        onClose={() => setOpen(false)}
        align="left"
        className={cn('w-full overflow-y-auto p-1.5', compact ? 'max-h-[70vh]' : 'max-h-[420px]')}
      >
        <div id={listId} role="listbox" aria-label="Resultados da busca" className="flex flex-col gap-0.5">
          {isNumber && (
            <button
              type="button"
              role="option"
              aria-selected={false}
              disabled={!canCall}
              onClick={() => dial(dialableNumber(query))}
              className="flex items-center gap-3 rounded-lg px-2.5 py-2 text-left enabled:hover:bg-hover disabled:opacity-60"
            >
              <span className="inline-flex h-[34px] w-[34px] shrink-0 items-center justify-center rounded-full bg-call-green text-white">
                <Phone size={16} aria-hidden="true" />
              </span>
              <span className="min-w-0 flex-1">
                <span className="block truncate text-[13px] font-medium text-fg">Ligar para {query}</span>
                <span className="block text-[11.5px] text-fg-3">
                  {canCall ? 'Enter para discar' : 'Telefonia desconectada'}
                </span>
              </span>
            </button>
          )}
          {hits.map((contact) => {
            const extension = String(contact.extension_number ?? '');
            const presence = normalizePresence(presenceMap?.[extension]);
            const department = contact.department_name ? String(contact.department_name) : '';
            return (
              <div
                key={String(contact.id)}
                role="option"
                aria-selected={false}
                data-contact-id={String(contact.id)}
                className="group flex items-center gap-2 rounded-lg pr-1.5 hover:bg-hover"
              >
                <button
                  type="button"
                  onClick={() => (canCall ? dial(extension) : openChat(contact))}
                  className="flex min-w-0 flex-1 items-center gap-3 px-2.5 py-2 text-left"
                >
                  <Avatar name={String(contact.display_name ?? '')} size={34} presence={presence} />
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-[13px] font-medium text-fg">
                      {contact.display_name}
                    </span>
                    <span className="block truncate text-[11.5px] text-fg-3">
                      Ramal {extension}
                      {department ? ` · ${department}` : ''}
                      {' · '}
                      <span className={presenceTextClass(presence)}>{PRESENCE_LABELS[presence]}</span>
                    </span>
                  </span>
                </button>
                <span className="flex shrink-0 items-center gap-1 opacity-50 transition-opacity group-hover:opacity-100">
                  {hasChat && (
                    <IconButton
                      size={30}
                      aria-label="Abrir chat"
                      title="Abrir chat"
                      onClick={() => openChat(contact)}
                    >
                      <MessageSquare size={15} />
                    </IconButton>
                  )}
                  {hasSoftphone && (
                    <IconButton
                      size={30}
                      tone="success"
                      aria-label="Ligar"
                      title="Ligar"
                      disabled={!canCall}
                      onClick={() => dial(extension)}
                    >
                      <Phone size={15} />
                    </IconButton>
                  )}
                </span>
              </div>
            );
          })}
          {!isNumber && hits.length === 0 && (
            <div className="px-3 py-4 text-center text-[12.5px] text-fg-3">Nenhum contato encontrado</div>
          )}
        </div>
      </Popover>
    </div>
  );
}
