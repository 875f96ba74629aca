import { memo } from 'react';
import { cn } from '../../core/ui/cn';
import { useChartTooltip } from './chartTooltipStore';
import { sameProps } from './sameProps';
import type { ShareSegment } from './types';

export interface ShareBarProps {
  segments: readonly ShareSegment[];
  title: string;
  className?: string;
}

// Callers build the segments afresh at every feed frame, and most bars' counts stay the same from one
// frame to the next: compared by what they show, those bars are not drawn again.
/** A bar split into the segments' shares of the total count. */
export const ShareBar = memo(function ShareBar({ segments, title, className }: ShareBarProps) {
  const { show, hide } = useChartTooltip();
  const shown = segments.filter((s) => s.count > 0);
  const totalCount = shown.reduce((sum, s) => sum + s.count, 0);
  return (
    <div
      role="img"
      aria-label={segments.map((s) => `${s.label} ${s.count}`).join(', ')}
      className={cn('flex h-[14px] w-full gap-[2px]', className)}
      onPointerLeave={hide}
    >
      {totalCount === 0 ? (
        <div className="h-full flex-1 rounded-[4px] bg-surface-3" />
      ) : (
        shown.map((s, i) => (
          <div
            key={s.key}
            data-segment={s.key}
            className={cn(
              'h-full min-w-[3px]',
              i === 0 && 'rounded-l-[4px]',
              i === shown.length - 1 && 'rounded-r-[4px]',
            )}
            style={{ flex: `${s.count} 1 0px`, background: s.color }}
            onPointerMove={(e) =>
              show(
                e,
                title,
                [{ color: s.color, label: s.label, value: String(s.count) }],
                `${Math.round((s.count / totalCount) * 100)}% dos agentes`,
              )
            }
          />
        ))
      )}
    </div>
  );
}, sameProps);
