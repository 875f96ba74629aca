/**
 * Least form of the selected call's contact panel until the phone subsystem's own lands: who the other
 * party is, with call and chat actions.
 */
import { MessageSquare, Phone, PhoneCall, X } from 'lucide-react';
import { useSessionStore } from '../session/sessionStore';
import { Avatar } from '../core/ui/Avatar';
import { Button } from '../core/ui/Button';
import { EmptyState } from '../core/ui/EmptyState';
import { IconButton } from '../core/ui/IconButton';
import { cn } from '../core/ui/cn';
import { normalizePresence } from '../core/ui/presence';
import { contactForEntry, historyContactNumber, historyDisplayName } from './callHistoryDisplay';
import type { CallHistoryEntry } from './callHistoryStore';
import type { SipControls } from './engine/sipControls';

export interface RecentCallContactPanelProps {
  selected: CallHistoryEntry | null | undefined;
  sip: SipControls;
  onCall: (number: string) => void;
  onChat?: (contactId: string | number) => void;
  onClose?: () => void;
}

export function RecentCallContactPanel({
  selected,
  sip,
  onCall,
  onChat,
  onClose,
}: RecentCallContactPanelProps) {
  const contacts = useSessionStore((s) => s.contacts);
  const presenceMap = useSessionStore((s) => s.presenceMap);
  const contact = selected ? contactForEntry(selected, Array.isArray(contacts) ? contacts : []) : undefined;
  const number = selected ? historyContactNumber(selected) : '';
  const name = selected ? historyDisplayName(selected, contact?.display_name) : '';

  return (
    <aside
      aria-label="Contato da chamada"
      data-contact-panel
      className={cn(
        'flex w-[300px] shrink-0 flex-col border-l border-line bg-surface min-[1280px]:w-[320px]',
        // Narrow windows lay it over the page; the compact layout gives it the whole width.
        'max-[1023.98px]:absolute max-[1023.98px]:inset-y-0 max-[1023.98px]:right-0 max-[1023.98px]:z-20 max-[1023.98px]:shadow-pop',
        'max-[767.98px]:left-0 max-[767.98px]:w-full',
      )}
    >
      {onClose && (
        <div className="flex shrink-0 justify-end px-2 pt-2">
          <IconButton aria-label="Fechar" title="Fechar" onClick={onClose}>
            <X size={16} />
          </IconButton>
        </div>
      )}
      {!selected ? (
        <EmptyState icon={PhoneCall} title="Nenhuma chamada selecionada" className="flex-1" />
      ) : (
        <div className="flex flex-col items-center gap-3 px-5 py-6 text-center">
          <Avatar
            name={name}
            size={64}
            presence={
              contact ? normalizePresence(presenceMap?.[String(contact.extension_number)]) : undefined
            }
          />
          <div className="min-w-0">
            <div className="truncate text-[15px] font-semibold text-fg">{name}</div>
            <div className="text-[12.5px] text-fg-3">{number}</div>
            {contact?.department_name && (
              <div className="text-[12px] text-fg-3">{contact.department_name}</div>
            )}
          </div>
          <div className="flex gap-2">
            {number && (
              <Button
                variant="success"
                size="sm"
                icon={<Phone size={14} />}
                disabled={!sip.isConnected}
                onClick={() => onCall(number)}
              >
                Ligar
              </Button>
            )}
            {onChat && contact && (
              <Button size="sm" icon={<MessageSquare size={14} />} onClick={() => onChat(contact.id)}>
                Chat
              </Button>
            )}
          </div>
        </div>
      )}
    </aside>
  );
}
