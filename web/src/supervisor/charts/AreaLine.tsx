import { finiteRuns, monotonePath, type Point } from './monotonePath';

export interface AreaLineProps {
  values: readonly number[];
  color: string;
  x: (index: number) => number;
  y: (value: number) => number;
  baseY: number;
  gradientId: string;
  hover?: number;
  dots?: boolean;
  layer?: 'area' | 'line' | 'all';
}

const n1 = (n: number) => n.toFixed(1);

/** One series of a line chart: a soft area under a monotone curve, broken wherever a value is missing. */
export function AreaLine({
  values,
  color,
  x,
  y,
  baseY,
  gradientId,
  hover = -1,
  dots = true,
  layer = 'all',
}: AreaLineProps) {
  const runs = finiteRuns(values).map((run) => run.map((i): Point => [x(i), y(values[i])]));
  const showArea = layer !== 'line';
  const showLine = layer !== 'area';
  return (
    <g>
      {showArea && (
        <>
          <defs>
            <linearGradient id={gradientId} x1={0} y1={0} x2={0} y2={1}>
              <stop offset="0%" stopColor={color} stopOpacity={0.16} />
              <stop offset="100%" stopColor={color} stopOpacity={0} />
            </linearGradient>
          </defs>
          {runs
            .filter((run) => run.length >= 2)
            .map((run, i) => (
              <path
                key={`a${i}`}
                d={`${monotonePath(run)}L${n1(run[run.length - 1][0])},${n1(baseY)}L${n1(run[0][0])},${n1(baseY)}Z`}
                fill={`url(#${gradientId})`}
                stroke="none"
              />
            ))}
        </>
      )}
      {showLine &&
        runs.map((run, i) => (
          <path
            key={`l${i}`}
            d={monotonePath(run)}
            fill="none"
            stroke={color}
            strokeWidth={2.25}
            strokeLinejoin="round"
            strokeLinecap="round"
          />
        ))}
      {showLine &&
        values.map((v, i) =>
          Number.isFinite(v) && (dots || i === hover) ? (
            <circle
              key={`d${i}`}
              cx={n1(x(i))}
              cy={n1(y(v))}
              r={i === hover ? 5.5 : 4}
              fill={color}
              className="stroke-surface"
              strokeWidth={1.5}
            />
          ) : null,
        )}
    </g>
  );
}
