import { memo } from 'react';
import { sameData } from './sameProps';
import { niceTicks } from './scale';

export interface ChartGridProps {
  ticks: readonly number[];
  /** Where a tick value stands along the value axis, in pixels. */
  at: (value: number) => number;
  /** Where the lines start and end across the value axis. */
  from: number;
  to: number;
  /** Where the labels stand across the value axis: below the lines of a vertical grid, left of a horizontal one. */
  labelAt: number;
  fmt: (value: number) => string;
  /** Vertical lines over a horizontal value axis (the bar charts); otherwise horizontal lines. */
  vertical?: boolean;
}

// The position function is made afresh at every draw of its chart; what the grid draws depends only on
// where each tick stands.
function sameGrid(a: ChartGridProps, b: ChartGridProps): boolean {
  return (
    a.from === b.from &&
    a.to === b.to &&
    a.labelAt === b.labelAt &&
    a.fmt === b.fmt &&
    a.vertical === b.vertical &&
    sameData(a.ticks, b.ticks) &&
    a.ticks.every((t) => Object.is(a.at(t), b.at(t)))
  );
}

/** The value grid every chart of the kit draws: a line and a label per tick, the zero line stronger. */
function ChartGridView({ ticks, at, from, to, labelAt, fmt, vertical = false }: ChartGridProps) {
  return (
    <>
      {ticks.map((t, i) => {
        const p = at(t);
        return (
          <g key={`${t}-${i}`} data-tick={t}>
            <line
              x1={vertical ? p : from}
              x2={vertical ? p : to}
              y1={vertical ? from : p}
              y2={vertical ? to : p}
              className={t === 0 ? 'stroke-line-strong' : 'stroke-line'}
              strokeWidth={1}
              shapeRendering="crispEdges"
            />
            <text
              x={vertical ? p : labelAt}
              y={vertical ? labelAt : p + 4}
              textAnchor={vertical ? 'middle' : 'end'}
              fontSize={11}
              className="fill-fg-3 tabular-nums"
            >
              {fmt(t)}
            </text>
          </g>
        );
      })}
    </>
  );
}

export const ChartGrid = memo(ChartGridView, sameGrid);

/** The count axis of the line and column charts: from 0, whole steps, at least up to 1. */
export const countAxis = (largest: number) => niceTicks(Math.max(1, largest), 4, true);
