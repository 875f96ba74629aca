import { memo, useCallback, useRef, useState, type PointerEvent } from 'react';
import { BarGradients, barFill } from './BarGradients';
import { ChartGrid } from './ChartGrid';
import { ChartLegend } from './ChartLegend';
import { useChartTooltip } from './chartTooltipStore';
import { clamp, fitLabel, roundedBarPath, SMALL_CHART } from './geometry';
import { niceTicks } from './scale';
import { sameProps } from './sameProps';
import type { BarRow, ChartFormat, ChartSeries } from './types';
import { useSvgId } from './useSvgId';

export interface HBarChartProps {
  rows: readonly BarRow[];
  series: readonly ChartSeries[];
  width: number;
  height: number;
  fmt: ChartFormat;
  integer?: boolean;
  target?: number;
  totalLabel?: string;
  max?: number;
}

/** The horizontal layout shared by the bar and the diverging charts. */
export function barLayout(
  width: number,
  height: number,
  rowCount: number,
  topMargin: number,
  rightSpace: number,
) {
  // Below 240 px the chart keeps to the width it is given: a narrower label column and figure space leave
  // the bars their share instead of running past the card.
  const small = width < 240;
  const W = small ? Math.max(SMALL_CHART, width) : width;
  const labelWidth = small ? Math.round(W * 0.32) : clamp(W * 0.26, 76, 150);
  const start = labelWidth + 10;
  const right = small ? Math.min(rightSpace, Math.max(34, Math.round(W * 0.2))) : rightSpace;
  const area = Math.max(small ? 24 : 60, W - right - start);
  const rowH = clamp(Math.max(60, height - topMargin - 26) / Math.max(1, rowCount), 26, 46);
  const thickness = Math.min(20, Math.round(rowH * 0.52));
  return { W, labelWidth, start, area, rowH, thickness, H: topMargin + rowH * rowCount + 26 };
}

const rowTotal = (row: BarRow) => row.values.reduce((sum, v) => (v > 0 ? sum + v : sum), 0);

const NO_COLORS: readonly string[] = [];

interface HBarRowProps {
  index: number;
  y: number;
  W: number;
  rowH: number;
  labelWidth: number;
  thickness: number;
  start: number;
  area: number;
  /** The scale's top value. */
  top: number;
  label: string;
  values: readonly number[];
  rowColors: readonly string[];
  seriesColors: readonly string[];
  /** Every colour with a gradient, in the gradients' order. */
  colors: readonly string[];
  gradientId: string;
  dimmed: boolean;
  total: number;
  totalText: string;
  onEnter: (e: PointerEvent, i: number) => void;
}

// Rows are built afresh at every feed frame, and most queues' bars stay the same from one frame to the next:
// compared by what they draw, those rows are not drawn again.
function HBarRowView({
  index,
  y,
  W,
  rowH,
  labelWidth,
  thickness,
  start,
  area,
  top,
  label,
  values,
  rowColors,
  seriesColors,
  colors,
  gradientId,
  dimmed,
  total,
  totalText,
  onEnter,
}: HBarRowProps) {
  const barY = y + (rowH - thickness) / 2;
  const positive = values.map((v, j) => ({ v, j })).filter((s) => s.v > 0);
  let x = start;
  return (
    <g
      data-row={index}
      opacity={dimmed ? 0.4 : 1}
      style={{ transition: 'opacity 0.12s' }}
      onPointerMove={(e) => onEnter(e, index)}
    >
      <rect x={0} y={y} width={W} height={rowH} fill="transparent" />
      <text x={labelWidth} y={y + rowH / 2 + 4} textAnchor="end" fontSize={12} className="fill-fg-2">
        {fitLabel(label, labelWidth, 12)}
      </text>
      {positive.map(({ v, j }, k) => {
        const full = (v / top) * area;
        const last = k === positive.length - 1;
        const length = last ? full : full - 2;
        const at = x;
        x += full;
        if (length <= 0.5) return null;
        const color = rowColors[j] ?? seriesColors[j] ?? colors[0];
        const fill = barFill(gradientId, colors, color);
        return last ? (
          <path key={j} d={roundedBarPath(at, barY, length, thickness, 'right')} fill={fill} />
        ) : (
          <rect key={j} x={at} y={barY} width={length} height={thickness} fill={fill} />
        );
      })}
      <text
        x={start + (total / top) * area + 6}
        y={y + rowH / 2 + 4}
        fontSize={11.5}
        fontWeight={700}
        className="fill-fg tabular-nums"
      >
        {totalText}
      </text>
    </g>
  );
}

const HBarRow = memo(HBarRowView, sameProps);

// Drawn at every feed frame by the queue cards; a frame that moves none of its bars draws nothing.
/** Horizontal stacked bars, one row per entry; many rows make the chart taller than asked. */
function HBarChartView({
  rows,
  series,
  width,
  height,
  fmt,
  integer = true,
  target,
  totalLabel = 'Total',
  max,
}: HBarChartProps) {
  const id = useSvgId();
  const { show, hide } = useChartTooltip();
  const [hover, setHover] = useState(-1);
  const hasTarget = target != null && Number.isFinite(target);
  const topMargin = series.length > 1 ? 26 : hasTarget ? 18 : 8;
  const { W, labelWidth, start, area, rowH, thickness, H } = barLayout(
    width,
    height,
    rows.length,
    topMargin,
    58,
  );
  const totals = rows.map(rowTotal);
  const scale =
    max != null && Number.isFinite(max)
      ? niceTicks(max, Math.min(5, max), integer)
      : niceTicks(Math.max(hasTarget ? (target as number) : 0, integer ? 1 : 0.0001, ...totals), 4, integer);
  const xAt = (v: number) => start + (v / scale.top) * area;
  const bottom = topMargin + rowH * rows.length;
  const colors: string[] = series.map((s) => s.color);
  for (const row of rows) for (const c of row.colors ?? []) if (!colors.includes(c)) colors.push(c);

  const enter = (e: PointerEvent, i: number) => {
    setHover(i);
    const row = rows[i];
    show(
      e,
      row.label,
      series.map((s, j) => ({
        color: row.colors?.[j] ?? s.color,
        label: s.label,
        value: fmt(row.values[j] ?? 0),
      })),
      series.length > 1 ? `${totalLabel} ${fmt(totals[i])}` : row.note,
    );
  };
  const enterRef = useRef(enter);
  enterRef.current = enter;
  const onEnter = useCallback((e: PointerEvent, i: number) => enterRef.current(e, i), []);
  const seriesColors = series.map((s) => s.color);
  const leave = () => {
    setHover(-1);
    hide();
  };

  return (
    <svg
      role="img"
      aria-label={series.map((s) => s.label).join(', ')}
      width={W}
      height={H}
      viewBox={`0 0 ${W} ${H}`}
      className="block overflow-visible"
      onPointerLeave={leave}
    >
      <BarGradients id={id} colors={colors} dir="right" />
      {series.length > 1 && <ChartLegend series={series} x0={start} marker="square" width={W} />}
      <ChartGrid
        vertical
        ticks={scale.ticks}
        at={xAt}
        from={topMargin}
        to={bottom}
        labelAt={bottom + 16}
        fmt={fmt}
      />
      {hasTarget && (
        <g>
          <line
            x1={xAt(target as number)}
            x2={xAt(target as number)}
            y1={topMargin - 2}
            y2={bottom}
            className="stroke-fg-2"
            strokeWidth={2}
          />
          <text
            x={xAt(target as number)}
            y={topMargin - 6}
            textAnchor="middle"
            fontSize={11}
            className="fill-fg-2"
          >
            {`meta ${fmt(target as number)}`}
          </text>
        </g>
      )}
      {rows.map((row, i) => (
        <HBarRow
          key={i}
          index={i}
          y={topMargin + rowH * i}
          W={W}
          rowH={rowH}
          labelWidth={labelWidth}
          thickness={thickness}
          start={start}
          area={area}
          top={scale.top}
          label={row.label}
          values={row.values}
          rowColors={row.colors ?? NO_COLORS}
          seriesColors={seriesColors}
          colors={colors}
          gradientId={id}
          dimmed={hover >= 0 && hover !== i}
          totalText={fmt(totals[i])}
          total={totals[i]}
          onEnter={onEnter}
        />
      ))}
    </svg>
  );
}

export const HBarChart = memo(HBarChartView, sameProps);
