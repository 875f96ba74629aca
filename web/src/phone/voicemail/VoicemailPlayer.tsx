/** The player card over the voicemail list; the page owns the audio element and hands its state down. */
import {
  useEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
} from 'react';
import {
  LoaderCircle,
  Pause,
  Play,
  SkipBack,
  SkipForward,
  Voicemail,
  Volume2,
  VolumeX,
  X,
} from 'lucide-react';
import { IconButton } from '../../core/ui/IconButton';
import { useDialogFocus } from '../../core/ui/useDialogFocus';
import { formatCallDuration } from '../../core/format/duration';
import { formatVoicemailTime, voicemailDisplayName, type VoicemailMessage } from './voicemailModel';

export interface VoicemailPlayerProps {
  message: VoicemailMessage;
  loading: boolean;
  playing: boolean;
  elapsed: number;
  duration: number;
  muted: boolean;
  canSeek: boolean;
  onClose(): void;
  onTogglePlay(): void;
  onSkip(deltaSeconds: number): void;
  onSeek(seconds: number): void;
  onToggleMute(): void;
}

export function seekFraction(pointerX: number, left: number, width: number): number {
  if (!(width > 0)) return 0;
  return Math.min(1, Math.max(0, (pointerX - left) / width));
}

export function VoicemailPlayer({
  message,
  loading,
  playing,
  elapsed,
  duration,
  muted,
  canSeek,
  onClose,
  onTogglePlay,
  onSkip,
  onSeek,
  onToggleMute,
}: VoicemailPlayerProps) {
  const barRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);
  const [dragging, setDragging] = useState(false);
  const progress = duration > 0 ? Math.min(100, (elapsed / duration) * 100) : 0;

  const seekAt = (clientX: number) => {
    const bar = barRef.current;
    if (!bar) return;
    const box = bar.getBoundingClientRect();
    onSeek(seekFraction(clientX, box.left, box.width) * duration);
  };

  // While the button stays down the whole window drags, so the knob follows a pointer that left the bar.
  const seekRef = useRef(seekAt);
  seekRef.current = seekAt;
  useEffect(() => {
    if (!dragging) return undefined;
    const move = (event: MouseEvent) => seekRef.current(event.clientX);
    const up = () => setDragging(false);
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    return () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
  }, [dragging]);

  // The arrows move the message 5 seconds, Home and End to its ends, as the bar does under the pointer.
  const onBarKey = (event: ReactKeyboardEvent) => {
    if (!canSeek || duration <= 0) return;
    const to =
      event.key === 'ArrowRight' || event.key === 'ArrowUp'
        ? elapsed + 5
        : event.key === 'ArrowLeft' || event.key === 'ArrowDown'
          ? elapsed - 5
          : event.key === 'Home'
            ? 0
            : event.key === 'End'
              ? duration
              : null;
    if (to === null) return;
    event.preventDefault();
    onSeek(Math.min(duration, Math.max(0, to)));
  };

  const press = (event: ReactMouseEvent) => {
    if (event.button !== 0 || !canSeek) return;
    event.preventDefault();
    seekAt(event.clientX);
    setDragging(true);
  };

  return (
    <div
      role="presentation"
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/40 p-4"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
      data-voicemail-player-backdrop
    >
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-label="Player de correio de voz"
        className="relative w-full max-w-[360px] rounded-xl bg-surface p-6 shadow-pop"
        data-voicemail-player
      >
        <IconButton
          className="absolute right-2 top-2"
          title="Fechar"
          aria-label="Fechar"
          data-dialog-close
          onClick={onClose}
        >
          <X size={16} aria-hidden="true" />
        </IconButton>
        <div className="flex flex-col items-center gap-1 text-center">
          <span className="mb-2 flex h-14 w-14 items-center justify-center rounded-full bg-selected text-primary-600 dark:text-primary-300">
            <Voicemail size={26} aria-hidden="true" />
          </span>
          <div className="max-w-full truncate text-[15px] font-semibold text-fg">
            {voicemailDisplayName(message)}
          </div>
          <div className="text-[12px] text-fg-3">{formatVoicemailTime(message.received_at)}</div>
        </div>
        {loading ? (
          <div className="flex justify-center py-8" aria-label="Carregando áudio">
            <LoaderCircle size={24} className="animate-spin text-fg-3" aria-hidden="true" />
          </div>
        ) : (
          <>
            <div
              ref={barRef}
              className="group relative mt-6 h-4 cursor-pointer rounded-full outline-none focus-visible:ring-2 focus-visible:ring-primary-400"
              onMouseDown={press}
              onKeyDown={onBarKey}
              role="slider"
              tabIndex={canSeek ? 0 : -1}
              aria-disabled={!canSeek || undefined}
              aria-valuetext={`${formatCallDuration(elapsed)} de ${formatCallDuration(duration)}`}
              aria-label="Progresso"
              aria-valuemin={0}
              aria-valuemax={Math.floor(duration)}
              aria-valuenow={Math.floor(elapsed)}
              data-voicemail-progress={progress.toFixed(1)}
            >
              <div className="absolute inset-x-0 top-1/2 h-1.5 -translate-y-1/2 rounded-full bg-surface-2">
                <div className="h-full rounded-full bg-primary-500" style={{ width: `${progress}%` }} />
              </div>
              <span
                className="absolute top-1/2 h-3.5 w-3.5 -translate-x-1/2 -translate-y-1/2 rounded-full bg-primary-500 opacity-0 shadow-card transition-opacity group-hover:opacity-100"
                style={{ left: `${progress}%` }}
                aria-hidden="true"
              />
            </div>
            <div className="mt-1 flex justify-between font-mono text-[11.5px] text-fg-3">
              <span data-voicemail-elapsed>{formatCallDuration(elapsed)}</span>
              <span data-voicemail-duration>{formatCallDuration(duration)}</span>
            </div>
            <div className="mt-4 flex items-center justify-center gap-3">
              <IconButton
                title={muted ? 'Ativar som' : 'Silenciar'}
                aria-label={muted ? 'Ativar som' : 'Silenciar'}
                active={muted}
                onClick={onToggleMute}
              >
                {muted ? <VolumeX size={16} aria-hidden="true" /> : <Volume2 size={16} aria-hidden="true" />}
              </IconButton>
              <IconButton title="Voltar 10s" aria-label="Voltar 10s" onClick={() => onSkip(-10)}>
                <SkipBack size={16} aria-hidden="true" />
              </IconButton>
              <IconButton
                size={52}
                className="rounded-full bg-primary-500 text-white hover:bg-primary-600"
                title={playing ? 'Pausar' : 'Reproduzir'}
                aria-label={playing ? 'Pausar' : 'Reproduzir'}
                onClick={onTogglePlay}
              >
                {playing ? <Pause size={22} aria-hidden="true" /> : <Play size={22} aria-hidden="true" />}
              </IconButton>
              <IconButton title="Avançar 10s" aria-label="Avançar 10s" onClick={() => onSkip(10)}>
                <SkipForward size={16} aria-hidden="true" />
              </IconButton>
              <span className="h-8 w-8 shrink-0" aria-hidden="true" />
            </div>
          </>
        )}
      </div>
    </div>
  );
}
