/** After the call, for users without the agent workspace: the ended transcript with its summary. */
import { Captions, X } from 'lucide-react';
import { useSessionStore } from '../../session/sessionStore';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { useMediaQuery } from '../../core/ui/useMediaQuery';
import { formatIsoClock, useGenerateSummary } from './callSummary';
import { CallSummaryPanel } from './CallSummaryPanel';
import { TranscriptCopyButton } from './TranscriptCopyButton';
import { DrawerTranscriptView } from './TranscriptLists';
import { useTranscriptStore } from './transcriptStore';
import { dockLabels, transcriptEndText } from './transcriptTexts';

export function PostCallTranscriptDock() {
  const session = useTranscriptStore((s) => s.session);
  const open = useTranscriptStore((s) => s.open);
  const ownExtension = useSessionStore((s) => s.sipExtension);
  const wide = useMediaQuery('(min-width: 768px)');
  const { patch, toggleItem, reset } = useTranscriptStore.getState();
  const generate = useGenerateSummary(session, patch);

  if (!session || !open || !session.ended || session.unavailable) return null;
  if (session.segments.length === 0 && !session.summary) return null;

  const { shown, copied } = dockLabels(session, ownExtension);
  const ended = formatIsoClock(session.endedAt);
  const heading = [transcriptEndText(session.endReason), session.remoteNumber, ended]
    .filter(Boolean)
    .join(' · ');

  return (
    <section
      className="border-t border-line bg-surface-2"
      aria-label="Transcrição da chamada"
      data-transcript-dock
    >
      <header className="flex items-center gap-1.5 px-3 py-1.5 text-[12.5px]">
        <Captions size={15} className="text-primary-500" aria-hidden="true" />
        <span className="font-semibold text-fg">Tandu em Tempo Real</span>
        <span className="text-fg-3" data-transcript-status>
          · {heading}
        </span>
        <span className="flex-1" />
        <TranscriptCopyButton session={session} labels={copied} />
        <IconButton size={26} title="Fechar a transcrição" aria-label="Fechar a transcrição" onClick={reset}>
          <X size={14} aria-hidden="true" />
        </IconButton>
      </header>
      <div className={cn('flex border-t border-line', !wide && 'flex-col')}>
        <DrawerTranscriptView session={session} labels={shown} className="h-[200px] min-w-0 flex-1" />
        <CallSummaryPanel
          session={session}
          onGenerate={generate}
          onToggleItem={toggleItem}
          className={cn(
            wide ? 'h-[200px] w-[340px] shrink-0 border-l border-line' : 'max-h-[200px] border-t border-line',
          )}
        />
      </div>
    </section>
  );
}
