import { useChartTooltipStore } from './chartTooltipStore';

const OFFSET = 14;
const EDGE = 8;
export const TOOLTIP_WIDTH_ESTIMATE = 240;

/** Estimated height: the box is placed before it is drawn, so it is never measured. */
export function tooltipHeightEstimate(rows: number, hasFoot: boolean): number {
  return 40 + 20 * rows + (hasFoot ? 24 : 0);
}

/**
 * Where the box goes for a pointer at (x, y): below and to the right, flipped to the other side of the
 * pointer where the estimate would come within 8 px of the window's right or bottom edge, and never
 * closer than 8 px to the left or top edge.
 */
export function placeTooltip(
  x: number,
  y: number,
  rows: number,
  hasFoot: boolean,
  viewportWidth: number,
  viewportHeight: number,
): { left: number; top: number } {
  const height = tooltipHeightEstimate(rows, hasFoot);
  let left = x + OFFSET;
  let top = y + OFFSET;
  if (left + TOOLTIP_WIDTH_ESTIMATE > viewportWidth - EDGE) left = x - TOOLTIP_WIDTH_ESTIMATE - OFFSET;
  if (top + height > viewportHeight - EDGE) top = y - height - OFFSET;
  return { left: Math.max(EDGE, left), top: Math.max(EDGE, top) };
}

/** The page's single chart tooltip box; nothing while no chart shows a tip. */
export function ChartTooltip() {
  const tip = useChartTooltipStore((s) => s.tip);
  if (!tip) return null;
  const { left, top } = placeTooltip(
    tip.x,
    tip.y,
    tip.rows.length,
    !!tip.foot,
    window.innerWidth,
    window.innerHeight,
  );
  return (
    <div
      role="tooltip"
      className="pointer-events-none fixed z-[1000] min-w-[150px] max-w-[260px] rounded-lg border border-line bg-surface px-3 py-2 text-[12px] text-fg shadow-pop"
      style={{ left, top }}
    >
      <div className="mb-1 font-semibold">{tip.title}</div>
      {tip.rows.map((row, i) => (
        <div key={i} className="flex items-center gap-2 py-[1px]">
          <span
            aria-hidden="true"
            className="h-[2px] w-3 shrink-0 rounded-full"
            style={{ background: row.color }}
          />
          <span className="min-w-[30px] font-semibold tabular-nums">{row.value}</span>
          <span className="truncate text-fg-2">{row.label}</span>
        </div>
      ))}
      {tip.foot && <div className="mt-1.5 border-t border-line pt-1.5 text-fg-2">{tip.foot}</div>}
    </div>
  );
}
