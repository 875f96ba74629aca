/**
 * The customer conversation's sessions, newest first, a few at a time: each opens that session's messages
 * in the thread, and the current one goes back to the live session.
 */
import { History } from 'lucide-react';
import { Chip } from '../../core/ui/Chip';
import { cn } from '../../core/ui/cn';
import type { ChatSession } from '../../session/records/chat';
import { sessionAssigneeLabel, sessionStatusLabel, sessionTimeRange } from '../model/sessions';
import { SectionTitle, ShowMoreBar } from './detailsParts';

export function SessionHistory({
  sessions,
  rows,
  opened,
  onOpened,
  shownId,
  currentSessionId,
  onViewSession,
}: {
  sessions: ChatSession[];
  rows: number;
  opened: number;
  onOpened: (count: number) => void;
  shownId: number | null;
  currentSessionId?: number | null;
  onViewSession?: (id: number | null) => void;
}) {
  return (
    <section className="border-b border-line px-4 py-3" aria-label="Atendimentos">
      <SectionTitle>Atendimentos ({sessions.length})</SectionTitle>
      <ul className="flex flex-col gap-1" data-testid="details-sessions">
        {sessions.slice(0, rows).map((s) => {
          const current = s.id === currentSessionId;
          const total = (s.msgs_customer ?? 0) + (s.msgs_bot ?? 0) + (s.msgs_agent ?? 0);
          return (
            <li key={s.id}>
              <button
                type="button"
                aria-current={s.id === shownId ? 'true' : undefined}
                onClick={() => onViewSession?.(current ? null : s.id)}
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
      <ShowMoreBar shown={rows} opened={opened} total={sessions.length} onChange={onOpened} />
    </section>
  );
}
