import { useEffect, useRef, useState } from 'react';
import { LoaderCircle, Pause, Play, SendHorizontal, Square, Trash2 } from 'lucide-react';
import { formatDuration } from '../../../core/format/duration';
import { IconButton } from '../../../core/ui/IconButton';
import { stopStream } from '../../../phone/engine/audio';
import { useMicWarning } from '../../../phone/call-ui/micGuard';
import {
  VOICE_BITS_PER_SECOND,
  VOICE_CHUNK_MS,
  VOICE_MAX_SECONDS,
  VOICE_TICK_MS,
  microphoneErrorText,
  openVoiceInput,
  pickVoiceMimeType,
  voiceFileName,
} from './voiceFormat';

export type VoicePhase = 'starting' | 'recording' | 'preview' | 'sending' | 'error';

export interface VoiceRecorderProps {
  /** True when the upload was accepted. */
  onSend(file: File): Promise<boolean>;
  onClose(): void;
}

export const VOICE_SEND_FAILED = 'Não foi possível enviar o áudio. Tente de novo.';

export function VoiceRecorder(props: VoiceRecorderProps) {
  const [phase, setPhase] = useState<VoicePhase>('starting');
  const [error, setError] = useState('');
  const [elapsed, setElapsed] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [started, setStarted] = useState(false);
  const [position, setPosition] = useState(0);
  const [previewUrl, setPreviewUrl] = useState('');
  const [mutedWhileOpen, setMutedWhileOpen] = useState(false);

  // A send started from the stop event uses the props of that moment, not those of the recording's start.
  const latest = useRef(props);
  latest.current = props;
  const stream = useRef<MediaStream | null>(null);
  const recorder = useRef<MediaRecorder | null>(null);
  const recording = useRef<Blob | null>(null);
  const container = useRef('');
  const startedAt = useRef(0);
  const sendAfterStop = useRef(false);
  const tick = useRef<ReturnType<typeof setInterval> | null>(null);
  const audio = useRef<HTMLAudioElement>(null);
  const previewRef = useRef('');

  const warning = useMicWarning();
  useEffect(() => {
    if (warning) setMutedWhileOpen(true);
  }, [warning]);

  const release = () => {
    if (tick.current) clearInterval(tick.current);
    tick.current = null;
    stopStream(stream.current);
    stream.current = null;
  };

  const send = async () => {
    const blob = recording.current;
    if (!blob) return;
    audio.current?.pause();
    setPhase('sending');
    setError('');
    const type = container.current;
    const file = new File([blob], voiceFileName(type), { type });
    let ok = false;
    try {
      ok = await latest.current.onSend(file);
    } catch {
      ok = false;
    }
    if (ok) latest.current.onClose();
    else {
      setError(VOICE_SEND_FAILED);
      setPhase('preview');
    }
  };
  const sendRef = useRef(send);
  sendRef.current = send;

  useEffect(() => {
    let closed = false;
    const fail = (e: unknown) => {
      release();
      setError(microphoneErrorText(e));
      setPhase('error');
    };
    const onStop = () => {
      release();
      const blob = new Blob(recorderChunks, { type: container.current });
      recording.current = blob;
      setElapsed((Date.now() - startedAt.current) / 1000);
      const url = URL.createObjectURL(blob);
      if (previewRef.current) URL.revokeObjectURL(previewRef.current);
      previewRef.current = url;
      setPreviewUrl(url);
      if (sendAfterStop.current) void sendRef.current();
      else setPhase('preview');
    };
    let recorderChunks: Blob[] = [];
    const mime = pickVoiceMimeType();
    if (!mime) {
      setError('Este navegador não grava áudio.');
      setPhase('error');
    } else {
      openVoiceInput().then(
        (opened) => {
          if (closed) {
            stopStream(opened);
            return;
          }
          stream.current = opened;
          try {
            const rec = new MediaRecorder(opened, {
              mimeType: mime,
              audioBitsPerSecond: VOICE_BITS_PER_SECOND,
            });
            container.current = mime.split(';')[0];
            recorderChunks = [];
            rec.ondataavailable = (e: BlobEvent) => {
              if (e.data && e.data.size > 0) recorderChunks.push(e.data);
            };
            rec.onstop = onStop;
            recorder.current = rec;
            rec.start(VOICE_CHUNK_MS);
            startedAt.current = Date.now();
            setPhase('recording');
            tick.current = setInterval(() => {
              const seconds = (Date.now() - startedAt.current) / 1000;
              setElapsed(seconds);
              if (seconds >= VOICE_MAX_SECONDS && rec.state === 'recording') rec.stop();
            }, VOICE_TICK_MS);
          } catch (e) {
            fail(e);
          }
        },
        (e: unknown) => {
          if (!closed) fail(e);
        },
      );
    }
    return () => {
      closed = true;
      // Detached first: a stop that lands after closing must build nothing and send nothing.
      const rec = recorder.current;
      if (rec) {
        rec.onstop = null;
        rec.ondataavailable = null;
        if (rec.state !== 'inactive') {
          try {
            rec.stop();
          } catch {
            // already stopped
          }
        }
      }
      recorder.current = null;
      release();
      if (previewRef.current) URL.revokeObjectURL(previewRef.current);
      previewRef.current = '';
    };
  }, []);

  const stop = () => {
    sendAfterStop.current = false;
    if (recorder.current?.state === 'recording') recorder.current.stop();
  };
  const onSendClick = () => {
    if (phase === 'recording') {
      sendAfterStop.current = true;
      recorder.current?.stop();
    } else if (phase === 'preview') void send();
  };
  const togglePlay = () => {
    const el = audio.current;
    if (!el) return;
    if (el.paused) {
      setStarted(true);
      void el.play().catch(() => undefined);
    } else el.pause();
  };

  const percent = elapsed > 0 ? Math.min(100, (position / elapsed) * 100) : 0;
  const sending = phase === 'sending';
  return (
    <div className="flex flex-1 items-center gap-1.5" data-testid="voice-recorder">
      <IconButton
        title={phase === 'recording' ? 'Cancelar gravação' : 'Excluir áudio'}
        aria-label={phase === 'recording' ? 'Cancelar gravação' : 'Excluir áudio'}
        disabled={sending}
        onClick={() => props.onClose()}
      >
        <Trash2 size={17} aria-hidden="true" />
      </IconButton>
      <div className="flex min-h-[36px] min-w-0 flex-1 items-center gap-2 rounded-xl border border-line bg-surface-2 px-3 text-[12.5px]">
        {phase === 'error' ? (
          <span className="text-danger">{error}</span>
        ) : phase === 'starting' || phase === 'recording' ? (
          <>
            <span
              className={
                phase === 'recording'
                  ? 'h-2.5 w-2.5 shrink-0 animate-pulse rounded-full bg-danger'
                  : 'h-2.5 w-2.5 shrink-0 rounded-full bg-fg-3'
              }
              aria-hidden="true"
            />
            <span className="shrink-0 tabular-nums text-fg" data-testid="voice-elapsed">
              {formatDuration(elapsed)}
            </span>
            {warning ? (
              <span
                className="min-w-0 truncate text-warn"
                title="O microfone está mudo nas configurações de som do computador (Configurações › Som › Entrada) ou no botão do próprio headset. Nada está sendo gravado."
              >
                O microfone está mudo no sistema ou no headset: nada está sendo gravado
              </span>
            ) : (
              <span className="min-w-0 truncate text-fg-3">
                {phase === 'recording'
                  ? 'Gravando… clique em ■ para ouvir antes de enviar'
                  : 'Abrindo o microfone…'}
              </span>
            )}
          </>
        ) : (
          <>
            <button
              type="button"
              disabled={sending}
              title={playing ? 'Pausar' : 'Ouvir'}
              aria-label={playing ? 'Pausar' : 'Ouvir'}
              onClick={togglePlay}
              className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-primary-500 text-white disabled:opacity-50"
            >
              {playing ? <Pause size={13} aria-hidden="true" /> : <Play size={13} aria-hidden="true" />}
            </button>
            <div className="h-1.5 min-w-[40px] flex-1 rounded-full bg-surface-3">
              <div className="h-full rounded-full bg-primary-500" style={{ width: `${percent}%` }} />
            </div>
            <span className="shrink-0 tabular-nums text-fg" data-testid="voice-elapsed">
              {formatDuration(playing || started ? position : elapsed)}
            </span>
            {error ? (
              <span className="min-w-0 truncate text-danger">{error}</span>
            ) : (
              mutedWhileOpen && (
                <span
                  className="min-w-0 truncate text-warn"
                  title="O microfone ficou mudo no sistema (ou no headset) durante a gravação. Ouça antes de enviar."
                >
                  O microfone ficou mudo durante a gravação: ouça antes de enviar
                </span>
              )
            )}
          </>
        )}
        {previewUrl && (
          <audio
            ref={audio}
            src={previewUrl}
            preload="auto"
            className="hidden"
            onPlay={() => setPlaying(true)}
            onPause={() => setPlaying(false)}
            onTimeUpdate={() => setPosition(audio.current?.currentTime ?? 0)}
            onEnded={() => {
              setPlaying(false);
              setPosition(0);
            }}
          />
        )}
      </div>
      {phase === 'recording' && (
        <IconButton title="Parar e ouvir" aria-label="Parar e ouvir" onClick={stop}>
          <Square size={15} fill="currentColor" aria-hidden="true" />
        </IconButton>
      )}
      <IconButton
        title="Enviar áudio"
        aria-label="Enviar áudio"
        tone="primary"
        disabled={phase !== 'recording' && phase !== 'preview'}
        onClick={onSendClick}
      >
        {sending ? (
          <LoaderCircle size={17} className="animate-spin" aria-hidden="true" />
        ) : (
          <SendHorizontal size={17} aria-hidden="true" />
        )}
      </IconButton>
    </div>
  );
}
