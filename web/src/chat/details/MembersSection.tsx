/**
 * A group's members, with their presence, and the adder that picks contacts to bring in (loading the
 * contacts first where the app has none yet). The adder's state lives with the panel, whose actions row
 * opens it.
 */
import { useMemo, useState, type RefObject } from 'react';
import { UserMinus } from 'lucide-react';
import { portalApi } from '../../auth/portalApi';
import { Avatar } from '../../core/ui/Avatar';
import { Button } from '../../core/ui/Button';
import { Chip } from '../../core/ui/Chip';
import { IconButton } from '../../core/ui/IconButton';
import { normalizePresence } from '../../core/ui/presence';
import { readContacts, type Contact } from '../../session/records/contact';
import { useSessionStore } from '../../session/sessionStore';
import { CheckBox } from '../composer/CheckBox';
import { SectionTitle } from './detailsParts';
import type { ChatParticipant } from './ConversationDetailsPanel';

export function useMemberAdder(
  participants: ChatParticipant[],
  sipExtension: string,
  onAddParticipants?: (ids: Contact['id'][]) => Promise<boolean>,
) {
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
    if (adderSelected.length === 0 || adding || !onAddParticipants) return;
    setAdding(true);
    try {
      if (await onAddParticipants(adderSelected)) closeAdder();
    } finally {
      setAdding(false);
    }
  };
  return {
    open: adderOpen,
    query: adderQuery,
    setQuery: setAdderQuery,
    selected: adderSelected,
    setSelected: setAdderSelected,
    adding,
    candidates,
    openAdder,
    close: closeAdder,
    add: addMembers,
  };
}

export type MemberAdder = ReturnType<typeof useMemberAdder>;

export function MembersSection({
  sectionRef,
  participants,
  loading,
  presenceMap,
  onRemove,
  adder,
}: {
  sectionRef: RefObject<HTMLElement | null>;
  participants: ChatParticipant[];
  loading?: boolean;
  presenceMap: Record<string, string>;
  onRemove?: (extensionId: number) => void;
  adder: MemberAdder;
}) {
  return (
    <section ref={sectionRef} className="border-b border-line px-4 py-3" aria-label="Participantes">
      <SectionTitle>Participantes{participants.length > 0 ? ` (${participants.length})` : ''}</SectionTitle>
      {loading && participants.length === 0 ? (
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
                  onClick={() => onRemove?.(p.extension_id)}
                >
                  <UserMinus size={13} aria-hidden="true" />
                </IconButton>
              )}
            </li>
          ))}
        </ul>
      )}
      {adder.open && (
        <div className="mt-2 flex flex-col gap-2 rounded-lg border border-line p-2">
          <input
            autoFocus
            value={adder.query}
            onChange={(e) => adder.setQuery(e.target.value)}
            placeholder="Buscar contato…"
            aria-label="Buscar contato para adicionar"
            className="h-8 rounded-md border border-line bg-surface px-2.5 text-[12.5px] text-fg outline-none focus:border-primary-400"
          />
          <div className="max-h-[176px] overflow-y-auto" aria-label="Candidatos">
            {adder.candidates.length === 0 ? (
              <div className="px-1 py-1.5 text-[12px] text-fg-3">Nenhum contato disponível</div>
            ) : (
              adder.candidates.map((c) => {
                const on = adder.selected.includes(c.id);
                return (
                  <button
                    key={c.id}
                    type="button"
                    aria-pressed={on}
                    onClick={() =>
                      adder.setSelected((list) => (on ? list.filter((id) => id !== c.id) : [...list, c.id]))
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
            <Button size="sm" variant="secondary" onClick={adder.close}>
              Cancelar
            </Button>
            <Button
              size="sm"
              variant="primary"
              loading={adder.adding}
              disabled={adder.selected.length === 0}
              onClick={() => void adder.add()}
            >
              Adicionar ({adder.selected.length})
            </Button>
          </div>
        </div>
      )}
    </section>
  );
}
