import { Bot, Mic, Paperclip } from 'lucide-react';
import { isGeneratedMediaName, mediaLabel } from '../../chat/model/previews';
import { cn } from '../../core/ui/cn';
import { timePart } from '../data/formatters';

export interface SessionMessage {
  id?: string | number;
  kind?: string;
  at?: string;
  sender?: string;
  text?: string;
  type?: string;
  attachments?: { name?: string; mime?: string }[];
  voice?: boolean;
  transcript?: string;
  options?: string[];
  status?: string;
}

const SENDER_FALLBACK: Record<string, string> = { bot: 'Bot', agent: 'Agente', customer: 'Cliente' };

/** The media line of a message: its label and the names a person gave the files. */
export function mediaLine(m: SessionMessage): string {
  if (!m.type || m.type === 'text') return '';
  const files = m.attachments ?? [];
  const label = mediaLabel(m.type, files[0]?.mime ?? null);
  if (!label) return '';
  const names = files.map((f) => f.name ?? '').filter((n) => n && !isGeneratedMediaName(n));
  return names.length ? `${label} · ${names.join(', ')}` : label;
}

/** One message of a session as it happened. */
export function TranscriptMessage({ m }: { m: SessionMessage }) {
  const time = m.at ? timePart(m.at) : '';
  if (m.kind === 'system') {
    return (
      <li className="text-center text-[11.5px] text-fg-3">
        {m.text} <span className="font-mono">· {time}</span>
      </li>
    );
  }
  const ours = m.kind === 'bot' || m.kind === 'agent';
  const voice = m.voice === true || (m.type === 'audio' && !!m.transcript);
  const media = voice ? '' : mediaLine(m);
  return (
    <li className={cn('flex', ours ? 'justify-end' : 'justify-start')}>
      <div
        data-kind={m.kind}
        className={cn(
          'max-w-[82%] rounded-xl border border-line px-3 py-2 text-[12.5px]',
          ours ? 'bg-selected' : 'bg-surface',
        )}
      >
        <div className="mb-0.5 flex items-center gap-1 text-[11.5px] font-semibold text-fg-2">
          {m.kind === 'bot' && <Bot size={13} aria-hidden="true" />}
          {m.sender || SENDER_FALLBACK[m.kind ?? ''] || 'Cliente'}
        </div>
        {voice ? (
          <>
            <div className="flex items-center gap-1 text-fg-2">
              <Mic size={13} aria-hidden="true" />
              Mensagem de voz
            </div>
            {m.transcript ? (
              <p className="whitespace-pre-line italic">{m.transcript}</p>
            ) : (
              <p className="text-[11.5px] text-fg-3">sem transcrição</p>
            )}
            {ours && m.text && <p className="whitespace-pre-line">{m.text}</p>}
          </>
        ) : (
          <>
            {media && (
              <div className="flex items-center gap-1 text-fg-2">
                <Paperclip size={13} aria-hidden="true" />
                {media}
              </div>
            )}
            {m.text && <p className="whitespace-pre-line">{m.text}</p>}
          </>
        )}
        {m.options && m.options.length > 0 && (
          <div className="mt-1 flex flex-wrap gap-1">
            {m.options.map((o, i) => (
              <span key={i} className="rounded border border-line px-1.5 text-[11px] text-fg-2">
                {o}
              </span>
            ))}
          </div>
        )}
        <div className={cn('mt-0.5 text-[11px] text-fg-3', ours && 'text-right')}>
          {m.status === 'failed' && <span className="text-danger">não entregue · </span>}
          {time}
        </div>
      </div>
    </li>
  );
}
