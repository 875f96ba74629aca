import { memo, useState, type PointerEvent } from 'react';
import { AreaLine } from './AreaLine';
import { ChartLegend } from './ChartLegend';
import { useChartTooltip } from './chartTooltipStore';
import { labelEvery, axisLabelRoom, axisLabelX, SMALL_CHART } from './geometry';
import { ChartGrid, countAxis } from './ChartGrid';
import type { ChartCategory, ChartFormat, ChartSeries } from './types';
import { sameProps } from './sameProps';
import { useSvgId } from './useSvgId';

export interface LineChartProps {
  cats: readonly ChartCategory[];
  series: readonly ChartSeries[];
  width: number;
  height: number;
  fmt: ChartFormat;
}

const LEFT = 40;
const TOP = 34;

// The hourly chart is drawn at every feed frame (the hour in progress is read from the clock), its
// categories built afresh with the same content for most of the hour.
/** Lines over categories, one slot per category, the scale from 0. */
function LineChartView({ cats, series, width, height, fmt }: LineChartProps) {
  const id = useSvgId();
  const { show, hide } = useChartTooltip();
  const [hover, setHover] = useState(-1);
  // At the card's own size when the card is small: a chart drawn wider or taller than its box runs under
  // the next card or the table below it.
  const W = width >= 260 ? Math.floor(width) : Math.max(SMALL_CHART, Math.floor(width));
  const H = height >= 170 ? height : Math.max(SMALL_CHART, height);
  const right = W - 12;
  const base = H - 22;
  let largest = 0;
  for (const c of cats) for (const v of c.values) if (Number.isFinite(v) && v > largest) largest = v;
  const { top, ticks } = countAxis(largest);
  const slot = (right - LEFT) / Math.max(1, cats.length);
  const every = labelEvery(
    slot,
    axisLabelRoom(
      cats.map((c) => c.label),
      11,
    ),
  );
  const xAt = (i: number) => LEFT + slot * (i + 0.5);
  const yAt = (v: number) => base - (v / top) * (base - TOP);
  const dots = cats.length <= 40;

  const enter = (e: PointerEvent, i: number) => {
    setHover(i);
    const c = cats[i];
    show(
      e,
      c.title,
      series.map((s, j) => {
        const v = c.values[j];
        return { color: s.color, label: s.label, value: fmt(Number.isFinite(v) ? v : 0) };
      }),
      c.foot,
    );
  };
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
      <ChartLegend series={series} x0={LEFT} marker="dot" width={W} />
      <ChartGrid ticks={ticks} at={yAt} from={LEFT} to={right} labelAt={33} fmt={fmt} />
      {cats.map((c, i) =>
        i % every === 0 ? (
          <text
            key={i}
            x={axisLabelX(xAt(i), c.label, 11, W)}
            y={H - 6}
            textAnchor="middle"
            fontSize={11}
            className="fill-fg-3"
          >
            {c.label}
          </text>
        ) : null,
      )}
      {hover >= 0 && (
        <line
          x1={xAt(hover)}
          x2={xAt(hover)}
          y1={TOP}
          y2={base}
          className="stroke-line-strong"
          strokeWidth={1}
        />
      )}
      {series.map((s, j) => (
        <AreaLine
          key={`a${j}`}
          layer="area"
          values={cats.map((c) => c.values[j])}
          color={s.color}
          x={xAt}
          y={yAt}
          baseY={base}
          gradientId={`${id}-${j}`}
        />
      ))}
      {series.map((s, j) => (
        <AreaLine
          key={`l${j}`}
          layer="line"
          values={cats.map((c) => c.values[j])}
          color={s.color}
          x={xAt}
          y={yAt}
          baseY={base}
          gradientId={`${id}-${j}`}
          hover={hover}
          dots={dots}
        />
      ))}
      {cats.map((_, i) => (
        <rect
          key={`h${i}`}
          data-slot={i}
          x={LEFT + slot * i}
          y={TOP}
          width={slot}
          height={base - TOP}
          fill="transparent"
          onPointerMove={(e) => enter(e, i)}
        />
      ))}
    </svg>
  );
}

export const LineChart = memo(LineChartView, sameProps);
