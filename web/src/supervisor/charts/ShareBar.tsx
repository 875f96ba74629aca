import { memo, type ReactElement } from 'react';
import { cn } from '../../core/ui/cn';
import { useChartTooltip, type ChartTooltipState } from './chartTooltipStore';
import { sameProps } from './sameProps';
import type { ShareSegment } from './types';

export interface ShareBarProps {
  segments: readonly ShareSegment[];
  title: string;
  className?: string;
}

const SEGMENT_CLASSES = [0, 1, 2, 3].map((edges) =>
  cn('h-full min-w-[3px]', edges & 1 && 'rounded-l-[4px]', edges & 2 && 'rounded-r-[4px]'),
);

const barClasses = new Map<string | undefined, string>();
function barClass(className: string | undefined): string {
  let merged = barClasses.get(className);
  if (merged === undefined) {
    merged = cn('flex h-[14px] w-full gap-[2px]', className);
    barClasses.set(className, merged);
  }
  return merged;
}

interface ShareSegmentProps {
  id: string;
  label: string;
  color: string;
  count: number;
  total: number;
  title: string;
  /** 1 for the first segment, 2 for the last, 3 for one alone: their ends are rounded. */
  edges: number;
  show: ChartTooltipState['show'];
}

// A frame moves a state or two of a bar: the other segments keep their count, share and ends.
function ShareSegmentView({ id, label, color, count, total, title, edges, show }: ShareSegmentProps) {
  return (
    <div
      data-segment={id}
      className={SEGMENT_CLASSES[edges]}
      style={{ flex: `${count} 1 0px`, background: color }}
      onPointerMove={(e) =>
        show(
          e,
          title,
          [{ color, label, value: String(count) }],
          `${Math.round((count / total) * 100)}% dos agentes`,
        )
      }
    />
  );
}

const ShareSegment = memo(ShareSegmentView);

// Callers build the segments afresh at every feed frame, and most bars' counts stay the same from one
// frame to the next: compared by what they show, those bars are not drawn again.
/** A bar split into the segments' shares of the total count. */
function ShareBarView({ segments, title, className }: ShareBarProps) {
  const { show, hide } = useChartTooltip();
  let totalCount = 0;
  let first = -1;
  let last = -1;
  let label = '';
  for (let i = 0; i < segments.length; i += 1) {
    const s = segments[i];
    label += `${i ? ', ' : ''}${s.label} ${s.count}`;
    if (s.count > 0) {
      totalCount += s.count;
      if (first < 0) first = i;
      last = i;
    }
  }
  const parts: ReactElement[] = [];
  if (totalCount > 0) {
    for (let i = first; i <= last; i += 1) {
      const s = segments[i];
      if (s.count > 0) {
        parts.push(
          <ShareSegment
            key={s.key}
            id={s.key}
            label={s.label}
            color={s.color}
            count={s.count}
            total={totalCount}
            title={title}
            edges={(i === first ? 1 : 0) | (i === last ? 2 : 0)}
            show={show}
          />,
        );
      }
    }
  }
  return (
    <div role="img" aria-label={label} className={barClass(className)} onPointerLeave={hide}>
      {totalCount === 0 ? <div className="h-full flex-1 rounded-[4px] bg-surface-3" /> : parts}
    </div>
  );
}

export const ShareBar = memo(ShareBarView, sameProps);
