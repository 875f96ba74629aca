import { memo } from 'react';
import { AreaLine } from './AreaLine';
import { sameProps } from './sameProps';
import { useSvgId } from './useSvgId';

export interface SparklineProps {
  values: readonly number[];
  width: number;
  height: number;
  color: string;
}

// The heroes draw at every feed frame; their trend changes only when a sample is taken.
/** A small trend line without axes; its last point is marked. */
function SparklineView({ values, width, height, color }: SparklineProps) {
  const id = useSvgId();
  const W = Math.max(60, width);
  const H = Math.max(24, height);
  const box = {
    width: W,
    height: H,
    viewBox: `0 0 ${W} ${H}`,
    'aria-hidden': true,
    className: 'block overflow-visible',
  };
  if (values.length < 2) return <svg {...box} />;
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of values) {
    if (!Number.isFinite(v)) continue;
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
  }
  const spread = hi - lo || 1;
  const xAt = (i: number) => 4 + (i * (W - 10)) / (values.length - 1);
  const yAt = (v: number) => H - 4 - ((v - lo) / spread) * (H - 8);
  return (
    <svg {...box}>
      <AreaLine
        values={values}
        color={color}
        x={xAt}
        y={yAt}
        baseY={H}
        gradientId={`${id}-0`}
        dots={false}
        hover={values.length - 1}
      />
    </svg>
  );
}

export const Sparkline = memo(SparklineView, sameProps);
