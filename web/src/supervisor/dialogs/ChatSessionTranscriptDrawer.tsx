import { useEffect, useState } from 'react';
import { HttpError } from '../../session/apiClient';
import { formatStampShort } from '../data/formatters';
import { BOT_OUTCOME_BADGES, CHANNEL_LABELS, CHAT_OUTCOME_BADGES, badgeOf, labelOf } from '../data/labels';
import { supervisorApi } from '../data/supervisorApi';
import { DetailDrawer } from './DetailDrawer';

interface TranscriptMessage {
  id?: number;
  from?: string;
  text?: string;
  at?: string;
}

const FAILED = 'Não foi possível carregar a conversa. Tente de novo.';
const FROM: Record<string, string> = { customer: 'Cliente', agent: 'Agente', bot: 'Bot', system: 'Sistema' };

function messageOf(error: unknown): string {
  return error instanceof HttpError && error.error?.message ? error.error.message : FAILED;
}

export function ChatSessionTranscriptDrawer({
  sessionId,
  row,
  type,
  onClose,
}: {
  sessionId: number;
  row: Record<string, unknown>;
  type: 'chats' | 'bots';
  onClose: () => void;
}) {
  const [messages, setMessages] = useState<TranscriptMessage[] | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    let live = true;
    supervisorApi.sessionTranscript(sessionId).then(
      (answer) => {
        if (!live) return;
        const data = answer?.data as { messages?: TranscriptMessage[] } | undefined;
        setMessages(Array.isArray(data?.messages) ? data.messages : []);
      },
      (e: unknown) => live && setError(messageOf(e)),
    );
    return () => {
      live = false;
    };
  }, [sessionId]);
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  const channel = text(row.channel);
  const outcome =
    badgeOf(type === 'bots' ? BOT_OUTCOME_BADGES : CHAT_OUTCOME_BADGES, row.outcome)?.label ?? '';
  const when = text(row.started_at) || text(row.queued_at);
  const subtitle = [
    labelOf(CHANNEL_LABELS, channel) ?? channel,
    text(type === 'bots' ? row.bot : row.queue),
    when && formatStampShort(when),
    outcome,
  ]
    .filter(Boolean)
    .join(' · ');
  return (
    <DetailDrawer title={text(row.customer) || 'Conversa'} subtitle={subtitle} onClose={onClose}>
      {error ? (
        <div className="text-[13px] text-danger">{error}</div>
      ) : messages === null ? (
        <div className="text-[13px] text-fg-3">Carregando…</div>
      ) : (
        <ul className="flex flex-col gap-2" data-testid="transcript">
          {messages.map((m, i) => (
            <li key={m.id ?? i} className="rounded-lg bg-surface-2 px-3 py-2 text-[13px]">
              <div className="text-[11px] text-fg-3">
                {FROM[m.from ?? ''] ?? m.from} {m.at ? `· ${formatStampShort(m.at)}` : ''}
              </div>
              {m.text}
            </li>
          ))}
        </ul>
      )}
    </DetailDrawer>
  );
}
