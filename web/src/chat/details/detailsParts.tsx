import { useState, type ReactNode } from 'react';
import { FileText, Image, Music } from 'lucide-react';
import type { ChatAttachment } from '../../session/records/chat';
import { isAudioMime, isImageMime } from '../model/previews';
import { parseTime } from '../model/time';

export const DETAILS_LIST_INITIAL = 5;
export const DETAILS_LIST_STEP = 10;

/** Whole seconds from start to end, never below 0; 0 when either is missing or unreadable. */
export function secondsBetween(start: string | null | undefined, end: string | null | undefined): number {
  const a = parseTime(start ?? null);
  const b = parseTime(end ?? null);
  if (a === null || b === null) return 0;
  return Math.max(0, Math.floor((b - a) / 1000));
}

/** A shown-rows counter that starts over for every conversation. */
export function useShownCount(conversationId: number): [number, (count: number) => void] {
  const [state, setState] = useState({ id: conversationId, count: DETAILS_LIST_INITIAL });
  const count = state.id === conversationId ? state.count : DETAILS_LIST_INITIAL;
  return [count, (next: number) => setState({ id: conversationId, count: next })];
}

/** Rows of the sessions list: the counter, stretched so that the viewed (or current) session is shown. */
export function shownSessionRows(
  counter: number,
  sessions: readonly { id: number }[],
  viewedOrCurrentId: number | null | undefined,
): number {
  const index = viewedOrCurrentId == null ? -1 : sessions.findIndex((s) => s.id === viewedOrCurrentId);
  return Math.min(sessions.length, Math.max(counter, index + 1));
}

export function ShowMoreBar({
  shown,
  opened,
  total,
  onChange,
}: {
  shown: number;
  opened: number;
  total: number;
  onChange(count: number): void;
}) {
  const remaining = total - shown;
  if (remaining <= 0 && opened <= DETAILS_LIST_INITIAL) return null;
  return (
    <div className="mt-1 flex items-center gap-2 text-[11.5px]">
      {remaining > 0 && (
        <>
          <button
            type="button"
            className="font-medium text-primary-600 hover:underline dark:text-primary-300"
            onClick={() => onChange(shown + DETAILS_LIST_STEP)}
          >
            Mostrar mais {Math.min(DETAILS_LIST_STEP, remaining)}
          </button>
          <span className="text-fg-3">{remaining === 1 ? 'falta 1' : `faltam ${remaining}`}</span>
        </>
      )}
      {opened > DETAILS_LIST_INITIAL && (
        <button
          type="button"
          className="ml-auto font-medium text-fg-2 hover:underline"
          onClick={() => onChange(DETAILS_LIST_INITIAL)}
        >
          Mostrar menos
        </button>
      )}
    </div>
  );
}

export function SectionTitle({ children }: { children: ReactNode }) {
  return <h3 className="mb-1.5 text-[10.5px] font-semibold uppercase tracking-wide text-fg-3">{children}</h3>;
}

export function InfoRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 py-1 text-[12.5px]">
      <span className="shrink-0 text-fg-3">{label}</span>
      <span className="min-w-0 truncate text-right text-fg">{children}</span>
    </div>
  );
}

export function attachmentIcon(attachment: Pick<ChatAttachment, 'mime_type'>, size = 15) {
  if (isImageMime(attachment.mime_type)) return <Image size={size} aria-hidden="true" />;
  if (isAudioMime(attachment.mime_type)) return <Music size={size} aria-hidden="true" />;
  return <FileText size={size} aria-hidden="true" />;
}
