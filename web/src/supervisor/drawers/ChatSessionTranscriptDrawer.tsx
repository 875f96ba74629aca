import { useEffect, useState } from 'react';
import { MessageSquareWarning } from 'lucide-react';
import { Chip } from '../../core/ui/Chip';
import { EmptyState } from '../../core/ui/EmptyState';
import { formatCount } from '../data/formatters';
import {
  BOT_END_REASON_LABELS,
  BOT_OUTCOME_BADGES,
  badgeOf,
  CHANNEL_LABELS,
  CHAT_OUTCOME_BADGES,
  CLOSED_BY_LABELS,
  labelOf,
} from '../data/labels';
import { supervisorApi } from '../data/supervisorApi';
import { DrawerFrame, FactTile } from './DrawerFrame';
import { formatDateTimeBr, TRANSCRIPT_LOAD_FAILED, transcriptErrorText } from './drawerTexts';
import { PostServiceSection, type PostService } from './PostServiceSection';
import { TranscriptMessage, type SessionMessage } from './TranscriptMessage';

export interface TranscriptSession {
  customer?: string;
  channel?: string;
  bot?: string;
  queue?: string;
  started_at?: string;
  agent?: string;
  status?: string;
  bot_end_reason?: string;
  closed_by?: string;
  closed_at?: string;
}

export interface SessionTranscript {
  session?: TranscriptSession;
  messages?: SessionMessage[];
  post_service?: PostService;
}

export interface ChatSessionTranscriptDrawerProps {
  sessionId: number;
  /** The caller's summary of the session, shown until the transcript arrives. */
  row?: Record<string, unknown> | null;
  type?: string;
  onClose(): void;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** One chat session or bot conversation as it happened, with what came after the service. */
export function ChatSessionTranscriptDrawer({
  sessionId,
  row,
  type,
  onClose,
}: ChatSessionTranscriptDrawerProps) {
  const [loaded, setLoaded] = useState<{ id: number; transcript: SessionTranscript } | null>(null);
  const [failed, setFailed] = useState<{ id: number; text: string } | null>(null);
  useEffect(() => {
    let current = true;
    supervisorApi.sessionTranscript(sessionId).then(
      (answer) => {
        if (!current) return;
        if (answer?.success && answer.data)
          setLoaded({ id: sessionId, transcript: answer.data as SessionTranscript });
        else setFailed({ id: sessionId, text: TRANSCRIPT_LOAD_FAILED });
      },
      (e) => {
        if (current) setFailed({ id: sessionId, text: transcriptErrorText(e) });
      },
    );
    return () => {
      current = false;
    };
  }, [sessionId]);

  const transcript = loaded?.id === sessionId ? loaded.transcript : null;
  const error = failed?.id === sessionId ? failed.text : '';
  const s = transcript?.session;
  const r = row ?? {};
  const bots = type === 'bots';
  const badge = badgeOf(bots ? BOT_OUTCOME_BADGES : CHAT_OUTCOME_BADGES, r.outcome);
  const title = str(s?.customer) || str(r.customer) || 'Cliente';
  const route = (s ? [str(s.bot), str(s.queue)] : [str(r.bot), str(r.queue)]).filter(Boolean).join(' → ');
  const subtitle = [
    labelOf(CHANNEL_LABELS, s?.channel || r.channel) ?? '',
    route,
    formatDateTimeBr(str(s?.started_at) || str(r.started_at) || str(r.queued_at)),
  ]
    .filter(Boolean)
    .join(' · ');

  let exit = '—';
  if (s) {
    if (bots) {
      exit =
        labelOf(BOT_END_REASON_LABELS, s.bot_end_reason) ??
        (s.status === 'bot' ? 'Ainda no bot' : str(s.bot_end_reason) || '—');
    } else {
      exit =
        labelOf(CLOSED_BY_LABELS, s.closed_by) ?? (s.closed_at ? str(s.closed_by) || '—' : 'Em andamento');
    }
  }
  const messages = transcript?.messages ?? [];

  return (
    <DrawerFrame
      title={title}
      chip={badge && <Chip tone={badge.tone}>{badge.label}</Chip>}
      subtitle={subtitle}
      onClose={onClose}
    >
      <div className="grid grid-cols-3 gap-2 px-5 pt-3">
        <FactTile label="Mensagens" value={transcript ? formatCount(messages.length) : '—'} />
        <FactTile label={s?.agent ? 'Agente depois' : 'Agente'} value={str(s?.agent) || '—'} />
        <FactTile label={bots ? 'Saída do bot' : 'Encerrado por'} value={exit} />
      </div>
      <div className="min-h-0 flex-1 overflow-auto px-5 py-4">
        {error ? (
          <EmptyState icon={MessageSquareWarning} title={error} />
        ) : transcript ? (
          <>
            {messages.length ? (
              <ol className="flex flex-col gap-2.5" data-testid="transcript">
                {messages.map((m, i) => (
                  <TranscriptMessage key={m.id ?? i} m={m} />
                ))}
              </ol>
            ) : (
              <EmptyState compact={!!transcript.post_service} title="Nenhuma mensagem neste atendimento" />
            )}
            {transcript.post_service && (
              <PostServiceSection
                ps={transcript.post_service}
                className="mt-4 border-t border-dashed border-line pt-4"
              />
            )}
          </>
        ) : (
          <div role="status" aria-label="Carregando" className="flex justify-center py-10">
            <span className="h-6 w-6 animate-spin rounded-full border-2 border-line border-t-primary-500" />
          </div>
        )}
      </div>
    </DrawerFrame>
  );
}
