/**
 * Least form of the recent-calls list until the phone subsystem's own lands: the loaded calls with a
 * call-back and, for a known contact, a chat action.
 */
import { MessageSquare, Phone, PhoneIncoming, PhoneMissed, PhoneOutgoing } from 'lucide-react';
import { useSessionStore } from '../session/sessionStore';
import { formatDuration } from '../core/format/duration';
import { EmptyState } from '../core/ui/EmptyState';
import { IconButton } from '../core/ui/IconButton';
import { cn } from '../core/ui/cn';
import { contactForEntry, historyContactNumber, historyDisplayName } from './callHistoryDisplay';
import { useCallHistoryStore, type CallHistoryEntry } from './callHistoryStore';

export interface RecentCallsListProps {
  title: string;
  onCall: (number: string) => void;
  onChat?: (contactId: string | number) => void;
  selectedId?: string | number | null;
  onSelect?: (call: CallHistoryEntry) => void;
}

function directionIcon(entry: CallHistoryEntry) {
  if (entry.status === 'missed') return <PhoneMissed size={15} className="text-danger" aria-hidden="true" />;
  if (entry.direction === 'outbound')
    return <PhoneOutgoing size={15} className="text-fg-3" aria-hidden="true" />;
  return <PhoneIncoming size={15} className="text-fg-3" aria-hidden="true" />;
}

export function RecentCallsList({ title, onCall, onChat, selectedId, onSelect }: RecentCallsListProps) {
  const entries = useCallHistoryStore((s) => s.view?.entries ?? s.entries);
  const contacts = useSessionStore((s) => s.contacts);
  const list = Array.isArray(entries) ? entries : [];

  return (
    <section className="flex min-h-0 flex-1 flex-col" aria-label={title}>
      <h2 className="shrink-0 px-6 pb-2 pt-4 text-[15px] font-semibold text-fg">{title}</h2>
      {list.length === 0 ? (
        <EmptyState icon={Phone} title="Nenhuma chamada recente" compact />
      ) : (
        <ul className="min-h-0 flex-1 overflow-y-auto px-3 pb-3">
          {list.map((entry) => {
            const contact = contactForEntry(entry, Array.isArray(contacts) ? contacts : []);
            const number = historyContactNumber(entry);
            const selected = selectedId != null && String(selectedId) === String(entry.id);
            return (
              <li key={String(entry.id)}>
                <div
                  data-call-id={String(entry.id)}
                  className={cn(
                    'group flex items-center gap-2 rounded-lg pr-2',
                    selected ? 'bg-selected' : 'hover:bg-hover',
                  )}
                >
                  <button
                    type="button"
                    aria-pressed={selected}
                    onClick={() => onSelect?.(entry)}
                    className="flex min-w-0 flex-1 items-center gap-3 px-3 py-2.5 text-left"
                  >
                    {directionIcon(entry)}
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-[13px] font-medium text-fg">
                        {historyDisplayName(entry, contact?.display_name)}
                      </span>
                      <span className="block truncate text-[11.5px] text-fg-3">
                        {number}
                        {typeof entry.talk_seconds === 'number' && entry.talk_seconds > 0
                          ? ` · ${formatDuration(entry.talk_seconds)}`
                          : ''}
                      </span>
                    </span>
                  </button>
                  {onChat && contact && (
                    <IconButton
                      size={30}
                      aria-label="Abrir chat"
                      title="Abrir chat"
                      onClick={() => onChat(contact.id)}
                    >
                      <MessageSquare size={15} />
                    </IconButton>
                  )}
                  {number && (
                    <IconButton
                      size={30}
                      tone="success"
                      aria-label="Ligar"
                      title="Ligar"
                      onClick={() => onCall(number)}
                    >
                      <Phone size={15} />
                    </IconButton>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
