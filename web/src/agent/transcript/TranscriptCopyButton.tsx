import { Check, Copy } from 'lucide-react';
import { IconButton } from '../../core/ui/IconButton';
import { useCopied } from '../../core/ui/useCopied';
import type { TranscriptSession } from './transcriptModel';
import { transcriptCopyText, type SpeakerLabels } from './transcriptTexts';

/** Copies the final lines with the given labels; "Copiada" for 1,500 ms after a successful write. */
export function TranscriptCopyButton({
  session,
  labels,
}: {
  session: TranscriptSession | null;
  labels: SpeakerLabels;
}) {
  const [copied, copy] = useCopied();
  const title = copied ? 'Copiada' : 'Copiar a transcrição';
  return (
    <IconButton
      size={26}
      tone={copied ? 'success' : 'default'}
      title={title}
      aria-label={title}
      disabled={!session || session.segments.length === 0}
      onClick={() => copy(transcriptCopyText(session, labels))}
    >
      {copied ? <Check size={14} aria-hidden="true" /> : <Copy size={14} aria-hidden="true" />}
    </IconButton>
  );
}
