/**
 * The customer conversations waiting in the agent's queues, above the rows: each with how long it has
 * waited (the server's figure or the time since it was queued, whichever is larger), ticking each second.
 */
import { useEffect, useState } from 'react';
import { Clock } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { formatDuration } from '../../core/format/duration';
import type { QueueWaitingEntry } from '../../session/records/chat';
import { ChannelBadge } from '../model/ChannelBadge';
import { serverNowMs } from '../../session/serverClock';
import { secondsSince } from '../model/time';

/** The larger of the server's waiting time and the time since the entry was queued. */
export function waitingSeconds(
  entry: Pick<QueueWaitingEntry, 'wait_seconds' | 'queued_at'>,
  now: number,
): number {
  return Math.max(entry.wait_seconds ?? 0, secondsSince(entry.queued_at, now));
}

export function WaitingBlock({
  waiting,
  onPick,
  picking,
}: {
  waiting: QueueWaitingEntry[];
  onPick?: (sessionId: number) => void;
  picking: number[];
}) {
  const [now, setNow] = useState(() => serverNowMs());
  useEffect(() => {
    const timer = setInterval(() => setNow(serverNowMs()), 1000);
    return () => clearInterval(timer);
  }, []);
  return (
    <section aria-label="Na fila" className="border-b border-line bg-warn-soft/40 py-1">
      <h3 className="flex items-center gap-1.5 px-3 py-1 text-[11.5px] font-semibold uppercase tracking-wide text-warn">
        <Clock size={13} aria-hidden="true" /> Na fila · {waiting.length}
      </h3>
      {waiting.map((entry) => (
        <div
          key={entry.session_id}
          data-waiting-session={entry.session_id}
          className="flex items-start gap-2 px-3 py-1.5"
        >
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-1.5">
              <span
                className="truncate text-[13px] font-medium text-fg"
                title={entry.customer_name || 'Cliente'}
              >
                {entry.customer_name || 'Cliente'}
              </span>
              <ChannelBadge channel={entry.channel_type} />
            </div>
            <div className="text-[11.5px] text-fg-3">
              {entry.queue_name} · {entry.position}º lugar
            </div>
            <div className="text-[11.5px] text-fg-3">
              Aguardando há {formatDuration(waitingSeconds(entry, now))}
            </div>
            {entry.preview && (
              <div className="truncate text-[12px] text-fg-2" title={entry.preview}>
                {entry.preview}
              </div>
            )}
          </div>
          {onPick && (
            <Button
              size="sm"
              variant="primary"
              title="Assumir este atendimento"
              loading={picking.includes(entry.session_id)}
              onClick={() => onPick(entry.session_id)}
            >
              Atender
            </Button>
          )}
        </div>
      ))}
    </section>
  );
}
