/** The live transcript over the call panel, for users without the agent workspace. */
import { Captions, ChevronDown } from 'lucide-react';
import { useShallow } from 'zustand/react/shallow';
import { IconButton } from '../../core/ui/IconButton';
import { useMediaQuery } from '../../core/ui/useMediaQuery';
import { usePhoneStore } from '../../phone/engine/phoneStore';
import { useGenerateSummary } from './callSummary';
import { CallSummaryPanel } from './CallSummaryPanel';
import { TranscriptCopyButton } from './TranscriptCopyButton';
import { DrawerTranscriptView } from './TranscriptLists';
import { useTranscriptStore } from './transcriptStore';
import { drawerLabels, transcriptEndText } from './transcriptTexts';

export function TranscriptDrawer({ onClose }: { onClose: () => void }) {
  const session = useTranscriptStore((s) => s.session);
  const phone = usePhoneStore(
    useShallow((s) => ({ direction: s.direction, remoteName: s.remoteName, remoteNumber: s.remoteNumber })),
  );
  const wide = useMediaQuery('(min-width: 640px)');
  const { patch, toggleItem } = useTranscriptStore.getState();
  const generate = useGenerateSummary(session, patch);
  const labels = drawerLabels(session, phone);
  const status = !session
    ? 'Aguardando a transcrição…'
    : session.unavailable
      ? 'Indisponível'
      : session.ended
        ? transcriptEndText(session.endReason)
        : 'Transcrevendo…';

  return (
    <section
      className="border-b border-line bg-surface-2"
      aria-label="Tandu em Tempo Real"
      data-transcript-drawer
    >
      <header className="flex items-center gap-1.5 px-3 py-1.5 text-[12.5px]">
        <Captions size={15} className="text-primary-500" aria-hidden="true" />
        <span className="font-semibold text-fg">Tandu em Tempo Real</span>
        <span className="text-fg-3" data-transcript-status>
          · {status}
        </span>
        <span className="flex-1" />
        <TranscriptCopyButton session={session} labels={labels} />
        <IconButton
          size={26}
          title="Ocultar a transcrição"
          aria-label="Ocultar a transcrição"
          onClick={onClose}
        >
          <ChevronDown size={14} aria-hidden="true" />
        </IconButton>
      </header>
      <div className="flex border-t border-line">
        <DrawerTranscriptView session={session} labels={labels} className="h-[168px] min-w-0 flex-1" />
        {session && !session.unavailable && wide ? (
          <CallSummaryPanel
            session={session}
            onGenerate={generate}
            onToggleItem={toggleItem}
            className="h-[168px] w-[340px] shrink-0 border-l border-line"
          />
        ) : null}
      </div>
    </section>
  );
}
