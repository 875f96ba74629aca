import { X } from 'lucide-react';
import { Button } from '../../core/ui/Button';
import { IconButton } from '../../core/ui/IconButton';
import { cn } from '../../core/ui/cn';
import {
  openSoundSettings,
  unmuteSystemMic,
  useMicGuardStore,
  type MicProblem,
  type MicWarning,
} from './micGuard';

export interface MicWarningCardProps {
  block: MicWarning;
  inCall: boolean;
  onClose?: () => void;
  className?: string;
}

type WarningProblem = MicProblem | 'missing';

const HEADINGS: Record<WarningProblem, string> = {
  muted: 'Microfone mudo no Windows',
  volume_zero: 'Volume do microfone em zero',
  missing: 'Nenhum microfone',
};

const MIDDLES: Record<WarningProblem, string> = {
  muted: ' está mudo no Windows (ou no botão do headset). ',
  volume_zero: ' está com o volume em zero no Windows. ',
  missing: ' não foi encontrado: nenhum microfone está conectado. ',
};

export function micWarningHeading(block: MicWarning): string {
  return HEADINGS[block.problem];
}

export function micWarningText(block: MicWarning, inCall: boolean): string {
  const subject = block.name ? `O microfone ${block.name}` : 'O microfone';
  const consequence = inCall
    ? 'Quem está do outro lado não ouve você.'
    : 'Nas ligações, ninguém vai ouvir você.';
  return subject + MIDDLES[block.problem] + consequence;
}

/** Explains a muted or silent system microphone and offers the two ways out. */
export function MicWarningCard({ block, inCall, onClose, className }: MicWarningCardProps) {
  const turningOn = useMicGuardStore((s) => s.turningOn);
  return (
    <div role="alert" className={cn('flex w-[320px] max-w-full flex-col gap-2 p-3', className)}>
      <div className="flex items-center gap-2">
        <span className="inline-flex h-5 w-5 shrink-0 items-center justify-center rounded-full bg-warn text-[11px] font-bold text-white">
          !
        </span>
        <span className="min-w-0 flex-1 text-[13px] font-semibold text-fg">{micWarningHeading(block)}</span>
        {onClose && (
          <IconButton size={24} aria-label="Fechar" title="Fechar" onClick={onClose}>
            <X size={14} />
          </IconButton>
        )}
      </div>
      <p className="text-[12.5px] text-fg-2">{micWarningText(block, inCall)}</p>
      <div className="flex justify-end gap-2">
        <Button size="sm" variant="ghost" onClick={openSoundSettings}>
          Abrir configurações de som
        </Button>
        {/* With no microphone there is nothing to switch on. */}
        {block.problem !== 'missing' && (
          <Button size="sm" variant="primary" loading={turningOn} onClick={() => void unmuteSystemMic()}>
            Ativar
          </Button>
        )}
      </div>
    </div>
  );
}
