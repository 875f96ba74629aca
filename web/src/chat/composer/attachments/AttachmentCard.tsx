import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { Download, FileText, Pause, Play, X } from 'lucide-react';
import { useDialogFocus } from '../../../core/ui/useDialogFocus';
import { cn } from '../../../core/ui/cn';
import { formatDuration } from '../../../core/format/duration';
import type { ChatAttachment } from '../../../session/records/chat';
import { formatFileSize } from '../../model/dates';
import { isAudioMime, isGeneratedMediaName, isImageMime, isVideoMime } from '../../model/previews';
import { saveAttachment } from './attachmentFiles';
import { useAttachmentUrl, useInView } from './useAttachmentUrl';

/** What a document card shows: the name, or for names made by machines "Documento" and the extension. */
export function documentDisplayName(fileName: string): string {
  if (!isGeneratedMediaName(fileName)) return fileName;
  const dot = fileName.lastIndexOf('.');
  return dot >= 0 ? `Documento ${fileName.slice(dot + 1).toUpperCase()}` : 'Documento';
}

export interface AttachmentCardProps {
  att: ChatAttachment;
  conversationId: number;
  mine: boolean;
}

export function AttachmentCard({ att, conversationId, mine }: AttachmentCardProps) {
  const save = () => void saveAttachment(conversationId, att.id, att.file_name);
  if (isImageMime(att.mime_type))
    return (
      <AttachmentImage conversationId={conversationId} attachmentId={att.id} alt="Foto" onDownload={save} />
    );
  if (isAudioMime(att.mime_type))
    return <AudioPlayer conversationId={conversationId} attachmentId={att.id} mine={mine} />;
  if (isVideoMime(att.mime_type))
    return <AttachmentVideo conversationId={conversationId} attachmentId={att.id} mimeType={att.mime_type} />;
  return (
    <button
      type="button"
      title="Salvar como…"
      onClick={save}
      className={cn(
        'my-1 flex w-full min-w-[200px] items-center gap-2 rounded-lg border px-2.5 py-2 text-left',
        mine
          ? 'border-white/25 bg-white/10 text-white hover:bg-white/20'
          : 'border-line bg-surface-2 text-fg hover:bg-surface-3',
      )}
    >
      <FileText size={20} className="shrink-0" aria-hidden="true" />
      <span className="min-w-0 flex-1">
        <span className="block truncate text-[12.5px] font-medium" data-testid="attachment-name">
          {documentDisplayName(att.file_name)}
        </span>
        <span className={cn('block text-[11px]', mine ? 'text-white/75' : 'text-fg-3')}>
          {formatFileSize(att.file_size)}
        </span>
      </span>
      <Download size={16} className="shrink-0" aria-hidden="true" />
    </button>
  );
}

export function AttachmentImage(props: {
  conversationId: number;
  attachmentId: number;
  alt: string;
  onDownload: () => void;
}) {
  const [ref, inView] = useInView();
  const url = useAttachmentUrl(props.conversationId, props.attachmentId, inView);
  const [open, setOpen] = useState(false);
  if (!url)
    return (
      <div
        ref={ref}
        data-testid="attachment-image-placeholder"
        className="my-1 h-[160px] w-[240px] max-w-full animate-pulse rounded-lg bg-surface-3"
      />
    );
  return (
    <>
      <button
        type="button"
        title="Abrir"
        onClick={() => setOpen(true)}
        className="my-1 block cursor-zoom-in rounded-lg outline-none focus-visible:ring-2 focus-visible:ring-primary-400"
      >
        <img
          src={url}
          alt={props.alt}
          className="block max-h-[300px] max-w-[260px] rounded-lg object-contain"
        />
      </button>
      {open && (
        <ImageLightbox
          src={url}
          alt={props.alt}
          onDownload={props.onDownload}
          onClose={() => setOpen(false)}
        />
      )}
    </>
  );
}

export function ImageLightbox(props: {
  src: string;
  alt: string;
  onDownload: () => void;
  onClose: () => void;
}) {
  const { onClose } = props;
  const panelRef = useRef<HTMLDivElement>(null);
  useDialogFocus(panelRef, true);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);
  const onLayer = (e: MouseEvent<HTMLDivElement>) => {
    if (e.target === e.currentTarget) onClose();
  };
  const round =
    'flex h-10 w-10 items-center justify-center rounded-full bg-white/15 text-white hover:bg-white/25';
  return createPortal(
    // The dark layer around the picture closes it at a click; Escape does from the keyboard.
    // eslint-disable-next-line jsx-a11y/no-noninteractive-element-interactions, jsx-a11y/click-events-have-key-events
    <div
      ref={panelRef}
      role="dialog"
      aria-modal="true"
      aria-label={props.alt}
      className="fixed inset-0 z-[100] flex items-center justify-center bg-black/85"
      onClick={onLayer}
    >
      <img src={props.src} alt={props.alt} className="max-h-[86vh] max-w-[92vw] object-contain" />
      <div className="absolute right-4 top-4 flex gap-2">
        <button type="button" className={round} title="Baixar" aria-label="Baixar" onClick={props.onDownload}>
          <Download size={18} aria-hidden="true" />
        </button>
        <button
          type="button"
          className={round}
          title="Fechar (Esc)"
          aria-label="Fechar (Esc)"
          data-dialog-close
          onClick={onClose}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </div>
    </div>,
    document.body,
  );
}

export function AttachmentVideo(props: { conversationId: number; attachmentId: number; mimeType: string }) {
  const [ref, inView] = useInView();
  const url = useAttachmentUrl(props.conversationId, props.attachmentId, inView);
  if (!url)
    return (
      <div ref={ref} className="my-1 h-[140px] w-[240px] max-w-full animate-pulse rounded-lg bg-surface-3" />
    );
  return (
    <video controls preload="metadata" className="my-1 max-h-[300px] max-w-[280px] rounded-lg bg-black">
      <source src={url} type={props.mimeType} />
    </video>
  );
}

/** Where a click on the bar seeks to: nowhere while the length is unknown. */
export function seekTarget(fraction: number, duration: number): number | null {
  if (!Number.isFinite(duration) || duration <= 0) return null;
  return Math.min(1, Math.max(0, fraction)) * duration;
}

export function AudioPlayer(props: { conversationId: number; attachmentId: number; mine: boolean }) {
  const [ref, inView] = useInView();
  const url = useAttachmentUrl(props.conversationId, props.attachmentId, inView);
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [started, setStarted] = useState(false);
  const [position, setPosition] = useState(0);
  const [duration, setDuration] = useState(0);
  const takeDuration = () => {
    const d = audio.current?.duration ?? 0;
    if (Number.isFinite(d) && d > 0) setDuration(d);
  };
  const toggle = () => {
    const el = audio.current;
    if (!el) return;
    if (el.paused) {
      setStarted(true);
      void el.play().catch(() => undefined);
    } else el.pause();
  };
  const seek = (e: MouseEvent<HTMLDivElement>) => {
    const el = audio.current;
    const box = e.currentTarget.getBoundingClientRect();
    const to = seekTarget(box.width > 0 ? (e.clientX - box.left) / box.width : 0, duration);
    if (!el || to === null) return;
    el.currentTime = to;
    setPosition(to);
    setStarted(true);
  };
  const percent = duration > 0 ? Math.min(100, (position / duration) * 100) : 0;
  const { mine } = props;
  return (
    <div ref={ref} className="my-1 flex w-[230px] max-w-full items-center gap-2" data-testid="audio-player">
      <button
        type="button"
        disabled={!url}
        title={playing ? 'Pausar' : 'Ouvir'}
        aria-label={playing ? 'Pausar' : 'Ouvir'}
        onClick={toggle}
        className={cn(
          'flex h-8 w-8 shrink-0 items-center justify-center rounded-full disabled:opacity-50',
          mine ? 'bg-white/20 text-white' : 'bg-primary-500 text-white',
        )}
      >
        {playing ? <Pause size={14} aria-hidden="true" /> : <Play size={14} aria-hidden="true" />}
      </button>
      <div
        className={cn('h-1.5 flex-1 cursor-pointer rounded-full', mine ? 'bg-white/25' : 'bg-surface-3')}
        onClick={seek}
        role="presentation"
      >
        <div
          className={cn('h-full rounded-full', mine ? 'bg-white' : 'bg-primary-500')}
          style={{ width: `${percent}%` }}
        />
      </div>
      <span
        className={cn('shrink-0 text-[11px] tabular-nums', mine ? 'text-white/80' : 'text-fg-3')}
        data-testid="audio-time"
      >
        {formatDuration(playing || started ? position : duration)}
      </span>
      {url && (
        <audio
          ref={audio}
          src={url}
          preload="metadata"
          className="hidden"
          onLoadedMetadata={takeDuration}
          onDurationChange={takeDuration}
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
  );
}
