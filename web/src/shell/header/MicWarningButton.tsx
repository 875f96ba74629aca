import { useEffect, useState } from 'react';
import { MicOff } from 'lucide-react';
import { FOCUS_RING } from '../../core/ui/Button';
import { cn } from '../../core/ui/cn';
import { Popover } from '../../core/ui/Popover';
import { MicWarningBadge } from '../../phone/call-ui/MicWarningBadge';
import { MicWarningCard } from '../../phone/call-ui/MicWarningCard';
import { micWarningKey, useMicWarning } from '../../phone/call-ui/micGuard';
import { usePhoneStore } from '../../phone/engine/phoneStore';

const TOOLTIPS = {
  muted: 'O microfone está mudo no Windows',
  volume_zero: 'O microfone está com o volume em zero no Windows',
  missing: 'Nenhum microfone conectado',
} as const;

/** The header's warning while the system microphone is muted or silent. */
export function MicWarningButton() {
  const warning = useMicWarning();
  const warningKey = micWarningKey(warning);
  const callState = usePhoneStore((s) => s.callState);
  const [open, setOpen] = useState(false);

  // A new finding opens the card by itself, but never over a running call.
  useEffect(() => {
    setOpen(warningKey !== '' && usePhoneStore.getState().callState === 'idle');
  }, [warningKey]);

  if (!warning) return null;
  return (
    <div className="relative shrink-0">
      <button
        type="button"
        aria-label="Aviso do microfone"
        title={TOOLTIPS[warning.problem]}
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
        className={cn(
          'relative inline-flex h-9 w-9 items-center justify-center rounded-full bg-warn-soft text-warn',
          'hover:brightness-95',
          FOCUS_RING,
        )}
      >
        <MicOff size={18} />
        <MicWarningBadge className="absolute -right-1 -top-1" />
      </button>
      <Popover open={open} onClose={() => setOpen(false)} align="right">
        <MicWarningCard block={warning} inCall={callState !== 'idle'} onClose={() => setOpen(false)} />
      </Popover>
    </div>
  );
}
