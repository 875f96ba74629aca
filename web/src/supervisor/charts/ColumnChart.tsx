import { useState, type PointerEvent } from 'react';
import { BarGradients, barFill } from './BarGradients';
import { ChartLegend } from './ChartLegend';
import { useChartTooltip } from './chartTooltipStore';
import { labelEvery, roundedBarPath, axisLabelRoom, axisLabelX, SMALL_CHART } from './geometry';
import { ChartGrid, countAxis } from './ChartGrid';
import type { ChartCategory, ChartFormat, ChartSeries } from './types';
import { useSvgId } from './useSvgId';

export interface ColumnChartProps {
  cats: readonly ChartCategory[];
  series: readonly ChartSeries[];
  width: number;
  height: number;
  fmt: ChartFormat;
  totalLabel?: string;
}

const LEFT = 40;
const TOP = 26;

const total = (c: ChartCategory) => c.values.reduce((sum, v) => (v > 0 ? sum + v : sum), 0);

/** Vertical stacked columns, one slot per category. */
export function ColumnChart({
  cats,
  series,
  width,
  height,
  fmt,
  totalLabel = 'Recebidas',
}: ColumnChartProps) {
  const id = useSvgId();
  const { show, hide } = useChartTooltip();
  const [hover, setHover] = useState(-1);
  // At the card's own size when the card is small: a chart drawn wider or taller than its box runs under
  // the next card or the table below it.
  const W = width >= 260 ? width : Math.max(SMALL_CHART, width);
  const H = height >= 170 ? height : Math.max(SMALL_CHART, height);
  const right = W - 8;
  const base = H - 28;
  const totals = cats.map(total);
  const { top, ticks } = countAxis(Math.max(0, ...totals));
  const slot = (right - LEFT) / Math.max(1, cats.length);
  const every = labelEvery(
    slot,
    axisLabelRoom(
      cats.map((c) => c.label),
      11,
    ),
  );
  const columnWidth = Math.min(24, slot * 0.62);
  const yAt = (v: number) => base - (v / top) * (base - TOP);
  const colors = series.map((s) => s.color);

  const enter = (e: PointerEvent, i: number) => {
    setHover(i);
    const c = cats[i];
    show(
      e,
      c.title,
      series.map((s, j) => ({ color: s.color, label: s.label, value: fmt(c.values[j] ?? 0) })),
      `${totalLabel} ${fmt(totals[i])}`,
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
      <BarGradients id={id} colors={colors} dir="up" />
      <ChartLegend series={series} x0={LEFT} marker="square" width={W} />
      <ChartGrid ticks={ticks} at={yAt} from={LEFT} to={right} labelAt={33} fmt={fmt} />
      {cats.map((c, i) => {
        const x = LEFT + slot * i + (slot - columnWidth) / 2;
        const positive = c.values.map((v, j) => ({ v, j })).filter((s) => s.v > 0);
        let y = base;
        return (
          <g
            key={i}
            data-slot={i}
            opacity={hover >= 0 && hover !== i ? 0.4 : 1}
            style={{ transition: 'opacity 0.12s' }}
            onPointerMove={(e) => enter(e, i)}
          >
            <rect x={LEFT + slot * i} y={TOP - 4} width={slot} height={base - TOP + 4} fill="transparent" />
            {positive.map(({ v, j }, k) => {
              const full = (v / top) * (base - TOP);
              const last = k === positive.length - 1;
              const length = last ? full : full - 2;
              const bottomY = y;
              y -= full;
              if (length <= 0.5) return null;
              const fill = barFill(id, colors, series[j]?.color ?? colors[0]);
              return last ? (
                <path
                  key={j}
                  d={roundedBarPath(x, bottomY - length, columnWidth, length, 'top')}
                  fill={fill}
                />
              ) : (
                <rect key={j} x={x} y={bottomY - length} width={columnWidth} height={length} fill={fill} />
              );
            })}
            {i % every === 0 && (
              <text
                x={axisLabelX(LEFT + slot * (i + 0.5), c.label, 11, W)}
                y={H - 10}
                textAnchor="middle"
                fontSize={11}
                className="fill-fg-3"
              >
                {c.label}
              </text>
            )}
          </g>
        );
      })}
    </svg>
  );
}
