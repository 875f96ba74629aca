import { Captions, X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { CallSummaryPanel } from '../../agent/transcript/CallSummaryPanel';
import { useGenerateSummary } from '../../agent/transcript/callSummary';
import { LiveTranscriptView } from '../../agent/transcript/TranscriptLists';
import {
  reduceTranscript,
  toggleSummaryItem,
  type TranscriptSession,
} from '../../agent/transcript/transcriptModel';
import { transcriptEndText } from '../../agent/transcript/transcriptTexts';
import { watchTranscript } from '../../agent/transcript/watchRegistry';
import { Avatar } from '../../core/ui/Avatar';
import { IconButton } from '../../core/ui/IconButton';
import { useCoordination } from '../../realtime/CoordinationProvider';
import type { HubEventPayload } from '../../realtime/coordinationClient';
import { hubEventShape } from '../../realtime/hubEventShapes';
import { checkShape, isRecord } from '../../core/guard/shape';
import { serverText } from '../../core/format/serverText';
import { useTopmostEscape } from '../../core/ui/useTopmostEscape';
import { useDialogFocus } from '../../core/ui/useDialogFocus';

export const WATCH_FAILED = 'Não foi possível abrir a transcrição';

export interface WatchState {
  session: TranscriptSession | null;
  error: string;
  opening: boolean;
}

/** One hub event as the watch of `agentNumber` takes it (or leaves it). */
export function applyWatchEvent(
  session: TranscriptSession | null,
  agentNumber: string,
  event: string,
  raw: unknown,
): TranscriptSession | null {
  const data = isRecord(raw) ? raw : {};
  if (event === 'transcript.started' || event === 'transcript.unavailable') {
    if (String(data.agent_number ?? '') !== String(agentNumber)) return session;
  } else if (!session || String(data.linked_id ?? '') !== session.linkedId) {
    return session;
  }
  return reduceTranscript(session, event, data);
}

/** The session a watch reply leaves: a snapshot replaces whatever was held, no snapshot keeps it. */
export function applyWatchReply(session: TranscriptSession | null, data: unknown): TranscriptSession | null {
  const snapshot = isRecord(data) ? data.snapshot : undefined;
  if (!isRecord(snapshot)) return session;
  // A command's reply is no event, so the hub client has not checked it: it is read as the event it
  // stands for, its texts cut alike.
  const checked = checkShape(hubEventShape('transcript.snapshot')!, snapshot);
  return checked.ok ? reduceTranscript(null, 'transcript.snapshot', checked.value) : session;
}

export function watchStatusText(state: WatchState): string {
  if (state.error) return state.error;
  if (state.opening) return 'Abrindo…';
  const s = state.session;
  if (!s) return 'Sem chamada em andamento: a transcrição aparece aqui quando o agente atender.';
  if (s.unavailable) return 'Indisponível';
  if (s.ended) return transcriptEndText(s.endReason);
  return `Transcrevendo${s.remoteNumber ? ` · ${s.remoteNumber}` : ''}…`;
}

export interface LiveTranscriptPanelProps {
  agentNumber: string;
  agentName: string;
  onClose: () => void;
}

export function LiveTranscriptPanel({ agentNumber, agentName, onClose }: LiveTranscriptPanelProps) {
  const { connected, sendCommand, on, off } = useCoordination();
  const [state, setState] = useState<WatchState>({ session: null, error: '', opening: true });
  // Events of one hub frame arrive before React draws again: each is applied to what the one before left.
  const sessionRef = useRef<TranscriptSession | null>(null);
  const setSession = useCallback((next: TranscriptSession | null) => {
    if (next === sessionRef.current) return;
    sessionRef.current = next;
    setState((s) => ({ ...s, session: next }));
  }, []);

  // A different agent is a different call: what the first agent said must not stay under the new name.
  const [shownFor, setShownFor] = useState(agentNumber);
  if (shownFor !== agentNumber) {
    setShownFor(agentNumber);
    sessionRef.current = null;
    setState({ session: null, error: '', opening: true });
  }

  useEffect(() => watchTranscript({ agentNumber }), [agentNumber]);
  const linkedId = state.session?.linkedId ?? '';
  useEffect(() => watchTranscript({ linkedId }), [linkedId]);

  useEffect(() => {
    if (!connected) return undefined;
    let current = true;
    setState((s) => ({ ...s, error: '', opening: true }));
    const listener = (payload: HubEventPayload) => {
      if (!current) return;
      setSession(applyWatchEvent(sessionRef.current, agentNumber, payload.event, payload.data));
    };
    on('transcript.*', listener);
    sendCommand('transcript.watch', { agent_number: agentNumber }).then(
      (reply) => {
        if (!current) return;
        if (reply?.success === false) {
          const error = serverText(reply.error, 'transcript_watch') || WATCH_FAILED;
          setState((s) => ({ ...s, opening: false, error }));
          return;
        }
        const next = applyWatchReply(sessionRef.current, reply?.data);
        sessionRef.current = next;
        setState((s) => ({ ...s, opening: false, session: next }));
      },
      () => {
        // The hub client's own failures ("Command timeout", "Connection closed") are not the user's words.
        if (!current) return;
        setState((s) => ({ ...s, opening: false, error: WATCH_FAILED }));
      },
    );
    return () => {
      current = false;
      off('transcript.*', listener);
      sendCommand('transcript.unwatch', { agent_number: agentNumber }).catch(() => undefined);
    };
  }, [connected, agentNumber, on, off, sendCommand, setSession]);

  useTopmostEscape(onClose);
  // The page stays usable beside the panel (another agent can be picked): Tab may leave it.
  const panelRef = useRef<HTMLElement>(null);
  useDialogFocus(panelRef, true, { trap: false });

  const merge = useCallback(
    (fields: Partial<TranscriptSession>, id: string) => {
      const held = sessionRef.current;
      if (!held || held.linkedId !== id) return;
      setSession({ ...held, ...fields });
    },
    [setSession],
  );
  const generate = useGenerateSummary(state.session, merge);
  const toggle = (index: number) => {
    const held = sessionRef.current;
    if (held) setSession(toggleSummaryItem(held, index));
  };

  const first = agentName.split(/\s+/)[0];
  const labels = { agent: first || agentName, customer: state.session?.remoteNumber || 'Cliente' };
  const session = state.session;

  return (
    <aside
      ref={panelRef}
      role="dialog"
      aria-label={`Transcrição ao vivo de ${agentName}`}
      className="fixed inset-y-0 right-0 flex w-[440px] max-w-[96vw] flex-col border-l border-line bg-surface shadow-xl"
      style={{ zIndex: 65 }}
    >
      <header className="flex shrink-0 items-center gap-3 border-b border-line px-4 py-3">
        <Avatar name={agentName} size={36} />
        <div className="min-w-0 flex-1">
          <div className="truncate text-[14px] font-semibold text-fg">{agentName}</div>
          <div className="flex items-center gap-1 text-[12px] text-fg-3" data-testid="watch-status">
            <Captions size={13} aria-hidden="true" className="shrink-0" />
            <span className="min-w-0 truncate">Tandu em Tempo Real · {watchStatusText(state)}</span>
          </div>
        </div>
        <IconButton size={30} title="Fechar" aria-label="Fechar" data-dialog-close onClick={onClose}>
          <X size={16} />
        </IconButton>
      </header>
      <LiveTranscriptView
        session={session}
        labels={labels}
        className="min-h-0 flex-1"
        emptyText={state.opening ? 'Abrindo a transcrição…' : 'Aguardando a primeira fala…'}
      />
      {session && !session.unavailable && (
        <div className="max-h-[45%] shrink-0 overflow-y-auto border-t border-line">
          <CallSummaryPanel session={session} onGenerate={generate} onToggleItem={toggle} variant="compact" />
        </div>
      )}
    </aside>
  );
}
