import { useState, type PointerEvent } from 'react';
import { BarGradients, barFill } from './BarGradients';
import { ChartGrid } from './ChartGrid';
import { useChartTooltip } from './chartTooltipStore';
import { clamp, fitLabel, roundedBarPath } from './geometry';
import { barLayout } from './HBarChart';
import type { ChartFormat, DivergingRow } from './types';
import { useSvgId } from './useSvgId';

export interface DivergingBarChartProps {
  rows: readonly DivergingRow[];
  label: string;
  width: number;
  height: number;
  fmt: ChartFormat;
  min?: number;
  max?: number;
}

const TOP = 6;
const GOOD = 'var(--viz-good)';
const CRITICAL = 'var(--viz-critical)';

/** Scores from `min` to `max` as bars to either side of zero. */
export function DivergingBarChart({
  rows,
  label,
  width,
  height,
  fmt,
  min = -100,
  max = 100,
}: DivergingBarChartProps) {
  const id = useSvgId();
  const { show, hide } = useChartTooltip();
  const [hover, setHover] = useState(-1);
  const { W, labelWidth, start, area, rowH, thickness, H } = barLayout(width, height, rows.length, TOP, 46);
  const span = max - min || 1;
  const xAt = (v: number) => start + ((clamp(v, min, max) - min) / span) * area;
  const axis = xAt(0);
  const bottom = TOP + rowH * rows.length;
  const colors = [GOOD, CRITICAL];
  for (const row of rows) if (row.color && !colors.includes(row.color)) colors.push(row.color);
  const grid = [min, min / 2, 0, max / 2, max];

  const enter = (e: PointerEvent, i: number) => {
    setHover(i);
    const row = rows[i];
    const value = row.value ?? NaN;
    const color = row.color ?? (value < 0 ? CRITICAL : GOOD);
    show(e, row.label, [{ color, label, value: fmt(value) }], row.note);
  };
  const leave = () => {
    setHover(-1);
    hide();
  };

  return (
    <svg
      role="img"
      aria-label={label}
      width={W}
      height={H}
      viewBox={`0 0 ${W} ${H}`}
      className="block overflow-visible"
      onPointerLeave={leave}
    >
      <BarGradients id={id} colors={colors} dir="right" />
      <BarGradients id={`${id}n`} colors={colors} dir="left" />
      <ChartGrid vertical ticks={grid} at={xAt} from={TOP} to={bottom} labelAt={bottom + 16} fmt={fmt} />
      {rows.map((row, i) => {
        const y = TOP + rowH * i;
        const barY = y + (rowH - thickness) / 2;
        const raw = row.value ?? NaN;
        const v = Number.isFinite(raw) ? raw : 0;
        const end = xAt(v);
        const length = Math.abs(end - axis);
        const color = row.color ?? (v < 0 ? CRITICAL : GOOD);
        let bar = null;
        if (length > 0.5 && v > 0) {
          bar = (
            <path
              d={roundedBarPath(axis, barY, length, thickness, 'right')}
              fill={barFill(id, colors, color)}
            />
          );
        } else if (length > 0.5 && v < 0) {
          bar = (
            <path
              d={roundedBarPath(end, barY, length, thickness, 'left')}
              fill={barFill(`${id}n`, colors, color)}
            />
          );
        }
        return (
          <g
            key={i}
            data-row={i}
            opacity={hover >= 0 && hover !== i ? 0.4 : 1}
            style={{ transition: 'opacity 0.12s' }}
            onPointerMove={(e) => enter(e, i)}
          >
            <rect x={0} y={y} width={W} height={rowH} fill="transparent" />
            <text x={labelWidth} y={y + rowH / 2 + 4} textAnchor="end" fontSize={12} className="fill-fg-2">
              {fitLabel(row.label, labelWidth, 12)}
            </text>
            {bar}
            <text
              x={(v > 0 ? end : axis) + 6}
              y={y + rowH / 2 + 4}
              fontSize={11.5}
              fontWeight={700}
              className="fill-fg tabular-nums"
            >
              {fmt(raw)}
            </text>
          </g>
        );
      })}
    </svg>
  );
}
