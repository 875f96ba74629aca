/** The live transcript of the current call over the call panel, with its copy and hide buttons. */
import { Copy, X } from 'lucide-react';
import { IconButton } from '../core/ui/IconButton';
import { useTranscriptStore } from './transcriptStore';

export function TranscriptDrawer({ onClose }: { onClose: () => void }) {
  const session = useTranscriptStore((s) => s.session);
  const lines = session?.lines ?? [];
  const copy = () => {
    const textOf = lines.map((l) => `${l.speaker}: ${l.text}`).join('\n');
    void navigator.clipboard?.writeText(textOf).catch(() => undefined);
  };
  return (
    <section
      className="border-b border-line bg-surface-2 px-4 py-2"
      aria-label="Transcrição ao vivo"
      data-transcript-drawer
    >
      <header className="flex items-center justify-between">
        <span className="text-[11px] font-semibold uppercase tracking-wide text-fg-3">
          Transcrição ao vivo
        </span>
        <span className="flex gap-1">
          <IconButton size={26} title="Copiar transcrição" aria-label="Copiar transcrição" onClick={copy}>
            <Copy size={14} aria-hidden="true" />
          </IconButton>
          <IconButton size={26} title="Ocultar" aria-label="Ocultar" onClick={onClose}>
            <X size={14} aria-hidden="true" />
          </IconButton>
        </span>
      </header>
      <ol className="max-h-40 overflow-y-auto text-[13px] text-fg">
        {lines.map((l, i) => (
          <li key={i}>
            <span className="font-semibold">{l.speaker}: </span>
            {l.text}
          </li>
        ))}
      </ol>
      {session?.summary ? <p className="mt-1 text-[12px] text-fg-2">{session.summary}</p> : null}
    </section>
  );
}
