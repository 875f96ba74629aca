import { memo } from 'react';
import { sameProps } from './sameProps';
import { LEGEND_FONT, legendLabelWidth } from './geometry';
import type { ChartSeries } from './types';

// The charts under the live feed draw at every frame; the legend changes only with the series.
/** The series from left to right along the top of the plot. */
function ChartLegendView({
  series,
  x0,
  marker,
}: {
  series: readonly ChartSeries[];
  x0: number;
  marker: 'dot' | 'square';
}) {
  let x = x0;
  const entries = series.map((s) => {
    const at = x;
    x += 15 + legendLabelWidth(s.label) + 18;
    return { ...s, at };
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
            {s.label}
          </text>
        </g>
      ))}
    </g>
  );
}

export const ChartLegend = memo(ChartLegendView, sameProps);
