import { useCallback, useEffect, useRef, type MouseEvent, type PointerEvent } from 'react';
import { Check, CheckCheck, CircleAlert } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import type { ChatMessage, ReplyPreview } from '../../session/records/chat';
import { formatClock } from '../model/dates';
import { messagePreviewText, senderLabel } from '../model/previews';

export const LONG_PRESS_MS = 500;
export const LONG_PRESS_SLOP_PX = 10;

export function DeliveryStatusIcon({ status, mine }: { status?: string | null; mine: boolean }) {
  if (status === 'failed')
    return <CircleAlert size={13} aria-label="Falhou" className={mine ? 'text-red-200' : 'text-danger'} />;
  if (status === 'read')
    return <CheckCheck size={14} aria-label="Lida" className={mine ? 'text-[#7DF5B2]' : 'text-ok'} />;
  if (status === 'delivered')
    return <CheckCheck size={14} aria-label="Entregue" className={mine ? 'text-white/80' : 'text-fg-3'} />;
  if (status === 'sent')
    return <Check size={14} aria-label="Enviada" className={mine ? 'text-white/60' : 'text-fg-3'} />;
  return null;
}

export function failureText(message: Pick<ChatMessage, 'error'>): { text: string; tooltip: string } {
  const error = message.error ?? {};
  const title = error.title || 'Não entregue';
  const code = error.code ? ` (${error.code})` : '';
  const tooltip = [error.message, error.details].filter((x) => x).join(' — ') || title;
  return { text: `Falhou · ${title}${code}`, tooltip };
}

const STATUS_LABELS: Record<string, string> = {
  sent: 'Enviada',
  delivered: 'Entregue',
  read: 'Lida',
  failed: 'Falhou',
};

export function statusTimeline(message: Pick<ChatMessage, 'status_at'>): string | null {
  if (!message.status_at) return null;
  return Object.entries(message.status_at)
    .map(([key, at]) => `${STATUS_LABELS[key] ?? key} ${formatClock(at)}`)
    .join(' · ');
}

export function DaySeparator({ label }: { label: string }) {
  return (
    <div className="flex justify-center py-2" role="separator" aria-label={label}>
      <span className="rounded-full bg-surface-2 px-3 py-0.5 text-[11px] font-medium text-fg-3 shadow-card">
        {label}
      </span>
    </div>
  );
}

export function SystemLine({ text }: { text: string }) {
  return <div className="mx-auto max-w-[80%] py-1 text-center text-[11.5px] italic text-fg-3">{text}</div>;
}

export function QuotedReply({
  preview,
  mine,
  sipExtension,
  conversationName,
  onClick,
}: {
  preview: ReplyPreview;
  mine: boolean;
  sipExtension: string;
  conversationName: string;
  onClick?: () => void;
}) {
  const label = senderLabel(preview, sipExtension, conversationName);
  const you = label === 'Você';
  return (
    <button
      type="button"
      disabled={!onClick}
      title={onClick ? 'Ver a mensagem citada' : undefined}
      onClick={onClick}
      className={cn(
        'mb-1 flex min-w-[160px] max-w-full overflow-hidden rounded-md text-left',
        mine ? 'bg-white/15 text-white' : 'bg-black/5 dark:bg-white/10',
      )}
    >
      <span
        className={cn('w-[3px] shrink-0', mine ? 'bg-white/70' : you ? 'bg-primary-500' : 'bg-green-500')}
      />
      <span className="min-w-0 px-2 py-1">
        <span
          className={cn(
            'block truncate text-[11.5px] font-bold',
            !mine && (you ? 'text-primary-500' : 'text-green-600'),
          )}
        >
          {label}
        </span>
        <span className={cn('line-clamp-2 text-[12px]', preview.deleted && 'italic')}>
          {messagePreviewText(preview)}
        </span>
      </span>
    </button>
  );
}

/** Touch long press: the callback gets the press point; the click that follows a fired press is swallowed. */
export function useLongPress(callback: (point: { x: number; y: number }) => void) {
  const press = useRef<{ x: number; y: number; timer: ReturnType<typeof setTimeout> } | null>(null);
  const fired = useRef(false);
  const latest = useRef(callback);
  latest.current = callback;
  const stop = useCallback(() => {
    if (press.current) clearTimeout(press.current.timer);
    press.current = null;
  }, []);
  useEffect(() => stop, [stop]);
  return {
    onPointerDown: (e: PointerEvent) => {
      fired.current = false;
      if (e.pointerType !== 'touch') return;
      stop();
      const point = { x: e.clientX, y: e.clientY };
      press.current = {
        ...point,
        timer: setTimeout(() => {
          press.current = null;
          fired.current = true;
          latest.current(point);
        }, LONG_PRESS_MS),
      };
    },
    onPointerMove: (e: PointerEvent) => {
      const p = press.current;
      if (p && Math.hypot(e.clientX - p.x, e.clientY - p.y) > LONG_PRESS_SLOP_PX) stop();
    },
    onPointerUp: stop,
    onPointerCancel: stop,
    onClickCapture: (e: MouseEvent) => {
      if (!fired.current) return;
      fired.current = false;
      e.preventDefault();
      e.stopPropagation();
    },
  };
}
