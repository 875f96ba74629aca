import { memo } from 'react';
import { sameProps } from './sameProps';
import { LEGEND_FONT, fitLabel, legendLabelWidth } from './geometry';
import type { ChartSeries } from './types';

// The charts under the live feed draw at every frame; the legend changes only with the series.
/** The series from left to right along the top of the plot. */
function ChartLegendView({
  series,
  x0,
  marker,
  width = Infinity,
}: {
  series: readonly ChartSeries[];
  x0: number;
  marker: 'dot' | 'square';
  /** The chart's width: a legend longer than that starts further left, and then cuts its labels. */
  width?: number;
}) {
  const entry = (label: string) => 15 + legendLabelWidth(label) + 18;
  const natural = series.reduce((sum, s) => sum + entry(s.label), -18);
  const start = natural <= width - x0 ? x0 : Math.max(0, width - natural);
  const room = natural <= width - start ? Infinity : (width - start) / Math.max(1, series.length) - 33;
  let x = start;
  const entries = series.map((s) => {
    const at = x;
    const text = room === Infinity ? s.label : fitLabel(s.label, room, LEGEND_FONT);
    x += entry(text);
    return { ...s, at, text };
  });
  return (
    <g aria-hidden="true">
      {entries.map((s, i) => (
        <g key={i}>
          {marker === 'dot' ? (
            <circle cx={s.at + 5} cy={17} r={5} fill={s.color} />
          ) : (
            <rect x={s.at} y={12} width={10} height={10} rx={2} fill={s.color} />
          )}
          <text x={s.at + 15} y={21} fontSize={LEGEND_FONT} className="fill-fg-2">
            {s.text !== s.label && <title>{s.label}</title>}
            {s.text}
          </text>
        </g>
      ))}
    </g>
  );
}

export const ChartLegend = memo(ChartLegendView, sameProps);
