/**
 * Stand-in for the current call's panel until the phone subsystem's own lands: the call state and a
 * hang-up button, in the shell's dock.
 */
import { PhoneOff } from 'lucide-react';
import { Button } from '../core/ui/Button';
import type { SipControls } from './engine/sipControls';

const CALL_STATE_TEXTS: Record<string, string> = {
  calling: 'Chamando...',
  connecting: 'Conectando...',
  ringing: 'Chamada recebida',
  connected: 'Em chamada',
};

export function ActiveCallPanel({ sip }: { sip: SipControls }) {
  return (
    <div
      className="flex items-center justify-between gap-3 border-t border-line bg-surface px-4 py-2"
      style={{ gridArea: 'dock' }}
      data-testid="active-call-panel"
    >
      <span className="text-[13px] font-medium text-fg">{CALL_STATE_TEXTS[sip.callState] ?? ''}</span>
      <Button
        variant="danger"
        size="sm"
        icon={<PhoneOff size={14} aria-hidden="true" />}
        onClick={() => void sip.hangup()}
      >
        Desligar
      </Button>
    </div>
  );
}
