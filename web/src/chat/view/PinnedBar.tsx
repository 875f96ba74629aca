import { useEffect, useState } from 'react';
import { Pin, PinOff } from 'lucide-react';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import { messagePreviewText, senderLabel, toReplyPreview } from '../model/previews';
import { nextPinIndex } from '../model/reactions';
import type { PinEntry } from './usePinnedMessages';

export interface PinnedBarProps {
  pins: PinEntry[];
  external: boolean;
  canUnpin: boolean;
  sipExtension: string;
  conversationName: string;
  onOpen(messageId: number): void;
  onUnpin(messageId: number): void;
}

export function PinnedBar({
  pins,
  external,
  canUnpin,
  sipExtension,
  conversationName,
  onOpen,
  onUnpin,
}: PinnedBarProps) {
  const [index, setIndex] = useState(0);
  const ids = pins.map((p) => p.message.id).join(',');
  useEffect(() => setIndex(0), [ids]);
  if (pins.length === 0) return null;
  const shown = Math.min(index, pins.length - 1);
  const message = pins[shown].message;
  const preview = toReplyPreview(message);
  const several = pins.length > 1;
  return (
    <section
      aria-label="Mensagens fixadas"
      className="flex shrink-0 items-center gap-2 border-b border-line bg-surface px-3 py-1.5"
    >
      {several && (
        <div className="flex h-8 flex-col gap-0.5" aria-hidden="true">
          {pins.map((p, i) => (
            <span
              key={p.message.id}
              className={cn('w-[3px] flex-1 rounded-full', i === shown ? 'bg-primary-500' : 'bg-line-strong')}
            />
          ))}
        </div>
      )}
      <button
        type="button"
        title={
          several ? 'Ir para a mensagem · o próximo clique mostra a próxima fixada' : 'Ir para a mensagem'
        }
        onClick={() => {
          onOpen(message.id);
          setIndex(nextPinIndex(pins.length, shown));
        }}
        className="flex min-w-0 flex-1 items-center gap-2 text-left"
      >
        <Pin size={14} className="shrink-0 text-primary-500" aria-hidden="true" />
        <span className="min-w-0">
          <span className="block truncate text-[12px] font-semibold text-fg">
            {several ? `Fixada ${shown + 1} de ${pins.length}` : 'Mensagem fixada'} ·{' '}
            {senderLabel(preview, sipExtension, conversationName)}
            {external && <span className="font-normal text-fg-3"> · só a equipe vê</span>}
          </span>
          <span className="block truncate text-[12px] text-fg-2">{messagePreviewText(preview)}</span>
        </span>
      </button>
      {canUnpin && (
        <IconButton size={28} title="Desafixar" aria-label="Desafixar" onClick={() => onUnpin(message.id)}>
          <PinOff size={14} aria-hidden="true" />
        </IconButton>
      )}
    </section>
  );
}
