/** The two transcript lists: the compact rows of the call UI and the conversation bubbles of live assist. */
import { useEffect, useLayoutEffect, useRef } from 'react';
import { Captions } from 'lucide-react';
import { cn } from '../../core/ui/cn';
import type { Speaker, TranscriptSession } from './transcriptModel';
import {
  lineOffsetClock,
  transcriptEndText,
  transcriptUnavailableText,
  type SpeakerLabels,
} from './transcriptTexts';

/** Less than this between the visible bottom and the end of the content counts as "at the bottom". */
export const STICK_PX = 24;

export interface TranscriptListProps {
  session: TranscriptSession | null;
  labels: SpeakerLabels;
  className?: string;
  emptyText?: string;
}

export interface TranscriptLineProps {
  speaker: Speaker;
  label: string;
  time: string;
  text: string;
  partial: boolean;
}

interface Row extends TranscriptLineProps {
  key: string;
}

function rowsOf(session: TranscriptSession, labels: SpeakerLabels, timeOf: (start: number) => string): Row[] {
  const rows: Row[] = session.segments.map((s, i) => ({
    key: `f-${s.seq}-${i}`,
    speaker: s.speaker,
    label: labels[s.speaker],
    time: timeOf(s.start),
    text: s.text,
    partial: false,
  }));
  for (const speaker of ['agent', 'customer'] as const) {
    const p = session.partial[speaker];
    if (p)
      rows.push({
        key: `p-${speaker}`,
        speaker,
        label: labels[speaker],
        time: '…',
        text: p.text,
        partial: true,
      });
  }
  return rows;
}

/** Keeps the list at its end while the reader is there; a reader who scrolled up stays put. */
function useStickToBottom(count: number, firstPartial: string) {
  const ref = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  useEffect(() => {
    const el = ref.current;
    if (!el) return undefined;
    const onScroll = () => {
      atBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight < STICK_PX;
    };
    el.addEventListener('scroll', onScroll);
    return () => el.removeEventListener('scroll', onScroll);
  }, []);
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && atBottom.current) el.scrollTop = el.scrollHeight;
  }, [count, firstPartial]);
  return ref;
}

function TranscriptList({
  session,
  labels,
  className,
  emptyText = 'Aguardando a primeira fala…',
  timeOf,
  renderLine,
  listClassName,
}: TranscriptListProps & {
  timeOf: (start: number) => string;
  renderLine: (row: Row) => React.ReactNode;
  listClassName: string;
}) {
  const rows = session && !session.unavailable ? rowsOf(session, labels, timeOf) : [];
  const firstPartial = session?.partial.agent?.text ?? session?.partial.customer?.text ?? '';
  const ref = useStickToBottom(rows.length, firstPartial);
  const centred = 'flex h-full items-center justify-center px-4 text-center text-[13px] text-fg-3';

  if (!session) {
    return (
      <div className={cn(centred, 'gap-2', className)}>
        <Captions size={16} aria-hidden="true" />
        {emptyText}
      </div>
    );
  }
  if (session.unavailable) {
    return (
      <div className={cn(centred, className)} data-transcript-unavailable>
        Transcrição indisponível: {transcriptUnavailableText(session.unavailable)}
      </div>
    );
  }
  const endText = transcriptEndText(session.endReason);
  return (
    <div ref={ref} className={cn('overflow-y-auto', className)} aria-live="polite" data-transcript-list>
      <div className={listClassName}>
        {rows.length === 0 ? (
          <p className="py-4 text-center text-[13px] text-fg-3">{session.ended ? endText : emptyText}</p>
        ) : (
          rows.map((row) => <div key={row.key}>{renderLine(row)}</div>)
        )}
        {session.ended && session.segments.length > 0 ? (
          <p className="py-2 text-center text-[12px] text-fg-3" data-transcript-end>
            {endText}
          </p>
        ) : null}
      </div>
    </div>
  );
}

export function DrawerTranscriptLine({ speaker, label, time, text, partial }: TranscriptLineProps) {
  return (
    <div
      className={cn('flex gap-2 py-0.5 text-[13px] leading-snug', partial && 'opacity-60')}
      data-line={speaker}
    >
      <span className="w-[52px] shrink-0 font-mono text-[11.5px] leading-[18px] text-fg-3">{time}</span>
      <span
        className={cn(
          'w-[88px] shrink-0 truncate font-semibold',
          speaker === 'agent' ? 'text-primary-600' : 'text-fg-2',
        )}
        title={label}
      >
        {label}
      </span>
      <span
        className={cn('min-w-0 flex-1 whitespace-pre-wrap break-words text-fg', partial && 'italic')}
        data-partial={partial || undefined}
      >
        {text}
      </span>
    </div>
  );
}

export function DrawerTranscriptView(props: TranscriptListProps) {
  return (
    <TranscriptList
      {...props}
      timeOf={lineOffsetClock}
      listClassName="px-3 py-1"
      renderLine={(row) => <DrawerTranscriptLine {...row} />}
    />
  );
}

export function TranscriptLine({ speaker, label, time, text, partial }: TranscriptLineProps) {
  const agent = speaker === 'agent';
  return (
    <div className={cn('flex', agent ? 'justify-end' : 'justify-start')} data-line={speaker}>
      <div
        className={cn(
          'max-w-[78%] rounded-xl px-3 py-2',
          agent ? 'bg-selected' : 'border border-line bg-surface',
        )}
      >
        <div className="text-[11.5px] text-fg-3">
          <span className={cn('font-semibold', agent ? 'text-primary-600' : 'text-fg-2')}>{label}</span> ·{' '}
          {time}
        </div>
        <div
          className={cn(
            'whitespace-pre-wrap break-words text-[13.5px] text-fg',
            partial && 'italic text-fg-2',
          )}
          data-partial={partial || undefined}
        >
          {text}
        </div>
      </div>
    </div>
  );
}

/** The time of day a line was said, when the start of the transcription is known; else its offset. */
export function liveLineTime(startedAt: string, start: number): string {
  const base = Date.parse(startedAt);
  if (!startedAt || !Number.isFinite(base)) return lineOffsetClock(start);
  return new Date(base + start * 1000).toLocaleTimeString('pt-BR', { hour12: false });
}

export function LiveTranscriptView(props: TranscriptListProps) {
  const startedAt = props.session?.startedAt ?? '';
  return (
    <TranscriptList
      {...props}
      timeOf={(start) => liveLineTime(startedAt, start)}
      listClassName="flex flex-col gap-2 p-3"
      renderLine={(row) => <TranscriptLine {...row} />}
    />
  );
}
