/** The in-call keypad: the twelve keys, clicked or typed, and the tones sent during this call. */
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { IconButton } from '../../core/ui/IconButton';
import { DTMF_KEYS } from './callPanelModel';
import { isTypingTarget } from './shortcuts';

const KEYS = new Set<string>(DTMF_KEYS);

export interface DtmfKeypadProps {
  sent: string;
  onDigit: (digit: string) => void;
  onClose: () => void;
}

export function DtmfKeypad({ sent, onDigit, onClose }: DtmfKeypadProps) {
  const ref = useRef<HTMLDivElement>(null);
  const latest = useRef({ onDigit, onClose });
  useEffect(() => {
    latest.current = { onDigit, onClose };
  });

  useEffect(() => {
    // Capture phase, so a typed key reaches the keypad before the panel's shortcuts look at it.
    const onKey = (event: KeyboardEvent) => {
      if (isTypingTarget(event) || !KEYS.has(event.key)) return;
      event.preventDefault();
      event.stopPropagation();
      latest.current.onDigit(event.key);
    };
    const onPress = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Node)) return;
      if (ref.current?.contains(target)) return;
      // The "Teclado" control toggles the keypad itself.
      if (target instanceof Element && target.closest('[data-control="keypad"]')) return;
      latest.current.onClose();
    };
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('mousedown', onPress, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      document.removeEventListener('mousedown', onPress, true);
    };
  }, []);

  // Above the controls, but above everything else of the call panel too: the participants area of a
  // consultation (merge, swap, complete) and the transcript drawer sit right over the controls, and a keypad
  // drawn on them took the click meant for "Mesclar em conferência" as the tone under it.
  const [lift, setLift] = useState(0);
  useLayoutEffect(() => {
    const anchor = ref.current?.parentElement;
    const panel = anchor?.closest('[data-testid="active-call-panel"]');
    if (!anchor || !panel) return undefined;
    const measure = () =>
      setLift(Math.max(0, anchor.getBoundingClientRect().top - panel.getBoundingClientRect().top));
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(panel);
    return () => observer?.disconnect();
  }, []);

  return (
    <div
      ref={ref}
      role="dialog"
      aria-label="Teclado DTMF"
      className="absolute left-1/2 z-40 w-[232px] -translate-x-1/2 rounded-xl border border-line bg-surface p-3 shadow-pop"
      style={{ bottom: `calc(100% + ${8 + lift}px)` }}
      data-dtmf-keypad
    >
      <div className="mb-2 flex items-center justify-between">
        <span className="text-[11px] font-semibold uppercase tracking-wide text-fg-3">Teclado DTMF</span>
        <IconButton size={24} title="Fechar (Esc)" aria-label="Fechar (Esc)" onClick={onClose}>
          <X size={14} aria-hidden="true" />
        </IconButton>
      </div>
      <p className="mb-2 truncate text-[12px] text-fg-2" data-dtmf-sent>
        Enviado: <span className="font-mono tracking-[0.2em] text-fg">{sent || '—'}</span>
      </p>
      <div className="grid grid-cols-3 gap-1.5">
        {DTMF_KEYS.map((key) => (
          <button
            key={key}
            type="button"
            onClick={() => onDigit(key)}
            className="h-12 rounded-lg bg-surface-2 text-[18px] font-medium text-fg hover:bg-hover"
          >
            {key}
          </button>
        ))}
      </div>
    </div>
  );
}
