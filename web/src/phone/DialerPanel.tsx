/**
 * Least form of the dial pad until the phone subsystem's own lands: a number field that takes a pending
 * dial from a call link, a keypad and the call button. It never places a call by itself.
 */
import { useEffect, useRef, useState } from 'react';
import { Delete, Phone } from 'lucide-react';
import { useSessionStore } from '../session/sessionStore';
import { Button } from '../core/ui/Button';
import { IconButton } from '../core/ui/IconButton';
import type { SipControls } from './engine/sipControls';

export const PENDING_DIAL_MAX_AGE_MS = 60_000;

const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'];

export interface DialerProps {
  sip: SipControls;
  onCall: (number: string) => void;
}

export function Dialer({ sip, onCall }: DialerProps) {
  const [number, setNumber] = useState('');
  const inputRef = useRef<HTMLInputElement>(null);
  const pendingDial = useSessionStore((s) => s.pendingDial);

  useEffect(() => {
    if (!pendingDial) return;
    useSessionStore.getState().setPendingDial(null);
    if (Date.now() - pendingDial.at > PENDING_DIAL_MAX_AGE_MS) return;
    setNumber(pendingDial.number);
    inputRef.current?.focus();
  }, [pendingDial]);

  const call = () => {
    const value = number.trim();
    if (value) onCall(value);
  };

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-1 rounded-lg border border-line bg-surface px-2">
        <input
          ref={inputRef}
          type="tel"
          aria-label="Número"
          placeholder="Digite um número"
          value={number}
          onChange={(event) => setNumber(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') call();
          }}
          className="h-11 min-w-0 flex-1 bg-transparent text-[18px] font-medium tracking-wide text-fg outline-none placeholder:text-[14px] placeholder:font-normal placeholder:text-fg-3"
        />
        {number && (
          <IconButton aria-label="Apagar" title="Apagar" onClick={() => setNumber((n) => n.slice(0, -1))}>
            <Delete size={16} />
          </IconButton>
        )}
      </div>
      <div className="grid grid-cols-3 gap-2">
        {KEYS.map((key) => (
          <button
            key={key}
            type="button"
            onClick={() => setNumber((n) => n + key)}
            className="h-12 rounded-xl bg-surface-2 text-[18px] font-medium text-fg hover:bg-hover"
          >
            {key}
          </button>
        ))}
      </div>
      <Button
        variant="success"
        size="lg"
        icon={<Phone size={18} />}
        disabled={!sip.isConnected || number.trim() === ''}
        onClick={call}
      >
        Ligar
      </Button>
    </div>
  );
}

export interface DialerPanelProps {
  sip: SipControls;
  onCall: (number: string) => void;
}

export function DialerPanel({ sip, onCall }: DialerPanelProps) {
  return (
    <aside
      aria-label="Teclado"
      data-dialer-panel
      className="flex w-[272px] shrink-0 flex-col gap-4 border-r border-line bg-surface p-4 min-[1280px]:w-[300px] max-[767.98px]:w-full max-[767.98px]:border-r-0"
    >
      <Dialer sip={sip} onCall={onCall} />
    </aside>
  );
}
