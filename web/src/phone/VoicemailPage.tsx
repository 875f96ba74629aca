/** Least form of the voicemail list until the phone subsystem's own lands: the messages, newest first. */
import { useEffect, useState } from 'react';
import { Voicemail } from 'lucide-react';
import { portalApi } from '../auth/portalApi';
import { formatDuration } from '../core/format/duration';
import { EmptyState } from '../core/ui/EmptyState';
import { cn } from '../core/ui/cn';

interface VoicemailMessage {
  id: string | number;
  caller_number?: string;
  caller_name?: string;
  received_at?: string;
  duration?: number;
  is_read?: boolean;
}

function dateTimeText(iso: string): string {
  const at = new Date(iso);
  return Number.isNaN(at.getTime())
    ? ''
    : at.toLocaleString('pt-BR', { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit' });
}

export function VoicemailPage() {
  const [messages, setMessages] = useState<VoicemailMessage[] | null>(null);

  useEffect(() => {
    let live = true;
    portalApi.voicemailMessages().then(
      (answer) => {
        if (live) setMessages(Array.isArray(answer?.data) ? (answer.data as VoicemailMessage[]) : []);
      },
      () => live && setMessages([]),
    );
    return () => {
      live = false;
    };
  }, []);

  if (messages === null) return <div className="flex-1" data-voicemail-list />;
  if (messages.length === 0) {
    return <EmptyState icon={Voicemail} title="Nenhuma mensagem de voz" className="flex-1" />;
  }
  return (
    <ul className="min-h-0 flex-1 overflow-y-auto px-3 py-2" data-voicemail-list>
      {messages.map((m) => (
        <li key={String(m.id)} className="flex items-center gap-3 rounded-lg px-3 py-2.5 hover:bg-hover">
          <Voicemail
            size={16}
            className={cn(m.is_read ? 'text-fg-3' : 'text-primary-500')}
            aria-hidden="true"
          />
          <span className="min-w-0 flex-1">
            <span className={cn('block truncate text-[13px] text-fg', !m.is_read && 'font-semibold')}>
              {m.caller_name || m.caller_number || 'Desconhecido'}
            </span>
            <span className="block truncate text-[11.5px] text-fg-3">
              {m.received_at ? dateTimeText(m.received_at) : ''}
              {typeof m.duration === 'number' ? ` · ${formatDuration(m.duration)}` : ''}
            </span>
          </span>
        </li>
      ))}
    </ul>
  );
}
