import { useState } from 'react';
import { ArrowLeft, LoaderCircle, Plus, Search, Users, X } from 'lucide-react';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { EmptyState } from '../../core/ui/EmptyState';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { normalizePresence } from '../../core/ui/presence';
import type { Contact } from '../../session/records/contact';
import { useSessionStore } from '../../session/sessionStore';
import { CheckBox } from './CheckBox';
import { filterContacts, useContactsList } from './contacts';
import { useSteadyList } from '../../core/ui/steadyList';

const contactKey = (c: Contact) => String(c.id);

export interface NewConversationPanelProps {
  mode: 'new-chat' | 'new-group';
  onBack(): void;
  onSwitchToGroup(): void;
  onStartConversation(contact: Contact): Promise<unknown>;
  onCreateGroup(name: string, contactIds: Contact['id'][]): Promise<unknown>;
}

/** The list column's panel for starting a direct conversation or creating a group. */
export function NewConversationPanel({
  mode,
  onBack,
  onSwitchToGroup,
  onStartConversation,
  onCreateGroup,
}: NewConversationPanelProps) {
  const group = mode === 'new-group';
  const contacts = useContactsList();
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const [query, setQuery] = useState('');
  const [starting, setStarting] = useState<Contact['id'] | null>(null);
  const [name, setName] = useState('');
  const [selected, setSelected] = useState<Contact[]>([]);
  const [creating, setCreating] = useState(false);

  // The fresh directory replaces the store's copy a moment after the panel opens, and reloads come from
  // the hub: rows keep the places they were drawn in until the search changes, newcomers go after them.
  const steady = useSteadyList(contacts, contactKey, query);
  const shown = filterContacts(
    steady.map((e) => e.item),
    query,
  );
  const selectedIds = new Set(selected.map((c) => c.id));

  const start = async (contact: Contact) => {
    if (starting !== null) return;
    setStarting(contact.id);
    try {
      await onStartConversation(contact);
    } catch {
      // The page logs the failure; the panel just lets the user try again.
    } finally {
      setStarting(null);
    }
  };

  const toggle = (contact: Contact) =>
    setSelected((list) =>
      list.some((c) => c.id === contact.id) ? list.filter((c) => c.id !== contact.id) : [...list, contact],
    );

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed || selected.length === 0 || creating) return;
    setCreating(true);
    try {
      await onCreateGroup(
        trimmed,
        selected.map((c) => c.id),
      );
    } catch {
      // As for a direct start: logged by the page.
    } finally {
      setCreating(false);
    }
  };

  return (
    <div className="flex h-full flex-col bg-surface">
      <header className="flex h-[52px] shrink-0 items-center gap-2 border-b border-line px-3">
        <IconButton title="Voltar" aria-label="Voltar" onClick={onBack}>
          <ArrowLeft size={16} aria-hidden="true" />
        </IconButton>
        <h2 className="text-[15px] font-semibold text-fg">{group ? 'Novo grupo' : 'Nova conversa'}</h2>
      </header>
      <div className="flex shrink-0 flex-col gap-2 border-b border-line p-3">
        {group ? (
          <>
            <input
              autoFocus
              value={name}
              onChange={(e) => setName(e.target.value)}
              placeholder="Nome do grupo…"
              aria-label="Nome do grupo"
              className="h-9 rounded-lg border border-line bg-surface px-3 text-[13px] text-fg outline-none focus:border-primary-400"
            />
            {selected.length > 0 && (
              <div className="flex flex-wrap gap-1.5" aria-label="Selecionados">
                {selected.map((c) => (
                  <span
                    key={c.id}
                    className="inline-flex h-6 items-center gap-1 rounded-full bg-selected pl-2 pr-1 text-[11.5px] text-primary-700 dark:text-primary-300"
                  >
                    {c.display_name}
                    <button
                      type="button"
                      title="Remover"
                      aria-label={`Remover ${c.display_name}`}
                      onClick={() => toggle(c)}
                      className="rounded-full p-0.5 hover:bg-hover"
                    >
                      <X size={11} aria-hidden="true" />
                    </button>
                  </span>
                ))}
              </div>
            )}
          </>
        ) : (
          <Button className="w-full" icon={<Users size={15} aria-hidden="true" />} onClick={onSwitchToGroup}>
            Novo grupo
          </Button>
        )}
        <label className="flex h-9 items-center gap-2 rounded-lg border border-line bg-surface-2 px-2.5">
          <Search size={14} className="text-fg-3" aria-hidden="true" />
          <input
            autoFocus={!group}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            placeholder="Buscar contato…"
            aria-label="Buscar contato"
            className="min-w-0 flex-1 bg-transparent text-[13px] text-fg outline-none"
          />
        </label>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto py-1">
        {shown.length === 0 ? (
          <EmptyState compact icon={Users} title="Nenhum contato encontrado" />
        ) : (
          <ul aria-label="Contatos">
            {shown.map((c) => {
              const on = selectedIds.has(c.id);
              return (
                <li key={c.id}>
                  <button
                    type="button"
                    disabled={!group && starting !== null}
                    aria-pressed={group ? on : undefined}
                    onClick={() => (group ? toggle(c) : void start(c))}
                    className={cn(
                      'flex w-full items-center gap-3 px-3 py-2 text-left hover:bg-hover disabled:cursor-default disabled:opacity-60',
                      group && on && 'bg-selected',
                    )}
                  >
                    {group && <CheckBox on={on} />}
                    <Avatar
                      name={c.display_name}
                      size={36}
                      presence={normalizePresence(presenceMap[c.extension_number])}
                    />
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-[13.5px] font-medium text-fg">
                        {c.display_name}
                      </span>
                      <span className="block truncate text-[11.5px] text-fg-3">
                        Ramal {c.extension_number}
                        {c.department_name ? ` · ${c.department_name}` : ''}
                      </span>
                    </span>
                    {starting === c.id && (
                      <LoaderCircle size={15} className="animate-spin text-fg-3" aria-label="Abrindo" />
                    )}
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
      {group && (
        <div className="shrink-0 border-t border-line p-3">
          <Button
            variant="primary"
            className="w-full"
            loading={creating}
            icon={<Plus size={15} aria-hidden="true" />}
            disabled={!name.trim() || selected.length === 0}
            onClick={() => void create()}
          >
            Criar grupo ({selected.length})
          </Button>
        </div>
      )}
    </div>
  );
}
