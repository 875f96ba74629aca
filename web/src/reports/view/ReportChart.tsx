import { useCallback, useEffect, useRef, useState, type PointerEvent } from 'react';
import { AreaLine } from '../../supervisor/charts/AreaLine';
import { BarGradients, barFill } from '../../supervisor/charts/BarGradients';
import { useChartTooltipStore } from '../../supervisor/charts/chartTooltipStore';
import { useSvgId } from '../../supervisor/charts/useSvgId';
import { formatCount } from '../../supervisor/data/formatters';
import { chartScale, formatChartValue, type ChartModel } from './chartModel';

const n1 = (n: number) => Number(n.toFixed(1));

export interface ChartHover {
  hover: number;
  move: (index: number, event: { clientX: number; clientY: number }) => void;
  leave: () => void;
}

export function useChartHover(model: ChartModel): ChartHover {
  const [hover, setHover] = useState(-1);
  const move = useCallback(
    (index: number, event: { clientX: number; clientY: number }) => {
      setHover((h) => (h === index ? h : index));
      const store = useChartTooltipStore.getState();
      if (index < 0) {
        store.hide();
        return;
      }
      const rows = model.series.map((s) => ({
        color: s.color,
        label: s.label,
        value: formatChartValue(s.values[index], model.unit),
      }));
      const total = model.series.reduce(
        (a, s) => a + (Number.isFinite(s.values[index]) ? s.values[index] : 0),
        0,
      );
      store.show(
        event,
        model.categories[index] ?? '',
        rows,
        model.total ? `Total ${formatCount(total)}` : undefined,
      );
    },
    [model],
  );
  const leave = useCallback(() => {
    setHover(-1);
    useChartTooltipStore.getState().hide();
  }, []);
  return { hover, move, leave };
}

function largestOf(model: ChartModel): number {
  let m = 0;
  for (const s of model.series) for (const v of s.values) if (Number.isFinite(v) && v > m) m = v;
  return m;
}

/** A bar with a straight edge on the zero line and a rounded far end (two quarter arcs). */
function barPath(
  x: number,
  y: number,
  w: number,
  h: number,
  r: number,
  end: 'right' | 'left' | 'top' | 'bottom',
): string {
  const p = (n: number) => n1(n);
  switch (end) {
    case 'right':
      return `M${p(x)},${p(y)}H${p(x + w - r)}A${p(r)},${p(r)} 0 0 1 ${p(x + w)},${p(y + r)}V${p(y + h - r)}A${p(r)},${p(r)} 0 0 1 ${p(x + w - r)},${p(y + h)}H${p(x)}Z`;
    case 'left':
      return `M${p(x + w)},${p(y)}H${p(x + r)}A${p(r)},${p(r)} 0 0 0 ${p(x)},${p(y + r)}V${p(y + h - r)}A${p(r)},${p(r)} 0 0 0 ${p(x + r)},${p(y + h)}H${p(x + w)}Z`;
    case 'top':
      return `M${p(x)},${p(y + h)}V${p(y + r)}A${p(r)},${p(r)} 0 0 1 ${p(x + r)},${p(y)}H${p(x + w - r)}A${p(r)},${p(r)} 0 0 1 ${p(x + w)},${p(y + r)}V${p(y + h)}Z`;
    default:
      return `M${p(x)},${p(y)}V${p(y + h - r)}A${p(r)},${p(r)} 0 0 0 ${p(x + r)},${p(y + h)}H${p(x + w - r)}A${p(r)},${p(r)} 0 0 0 ${p(x + w)},${p(y + h - r)}V${p(y)}Z`;
  }
}

const cut = (text: string) => (text.length > 26 ? `${text.slice(0, 25)}…` : text);

export function HorizontalBarChart({ model, W }: { model: ChartModel; W: number }) {
  const id = useSvgId();
  const { hover, move, leave } = useChartHover(model);
  const n = model.categories.length;
  const k = model.series.length;
  const scale = chartScale(largestOf(model), model.unit);
  const L = Math.min(170, Math.max(90, 0.24 * W));
  const V = model.unit === 'dur' ? 70 : 46;
  const R = Math.max(24, Math.min(40, 12 + 12 * k));
  const H = 4 + R * n + 24;
  const X0 = L + 8;
  const P = Math.max(60, W - X0 - V);
  const clampV = (v: number) => Math.min(scale.top, Math.max(scale.bottom, v));
  const x = (v: number) => X0 + ((clampV(v) - scale.bottom) / (scale.top - scale.bottom)) * P;
  const Z = x(0);
  const T = Math.min(14, (R - 8 - 2 * (k - 1)) / k);
  const B = T * k + 2 * (k - 1);
  const colors = model.series.map((s) => s.color);
  const onMove = (e: PointerEvent<SVGSVGElement>) => {
    const top = e.currentTarget.getBoundingClientRect().top;
    const i = Math.floor((e.clientY - top - 4) / R);
    move(i >= 0 && i < n ? i : -1, e);
  };
  return (
    <svg
      width={W}
      height={H}
      viewBox={`0 0 ${W} ${H}`}
      className="block"
      role="img"
      aria-label={model.title}
      onPointerMove={onMove}
      onPointerLeave={leave}
    >
      <BarGradients id={id} colors={colors} dir="right" />
      {scale.bottom < 0 && <BarGradients id={`${id}n`} colors={colors} dir="left" />}
      {model.categories.map((_, i) => (
        <rect
          key={`h${i}`}
          x={0}
          y={4 + R * i}
          width={W}
          height={R}
          className="fill-hover"
          opacity={hover === i ? 1 : 0}
        />
      ))}
      {scale.ticks.map((t) => (
        <g key={`t${t}`}>
          <line
            x1={n1(x(t))}
            x2={n1(x(t))}
            y1={4}
            y2={4 + R * n}
            className={t === 0 ? 'stroke-line-strong' : 'stroke-line'}
            strokeWidth={1}
            shapeRendering="crispEdges"
          />
          <text x={n1(x(t))} y={H - 6} textAnchor="middle" className="fill-fg-3 tabular-nums" fontSize={11}>
            {formatChartValue(t, model.unit)}
          </text>
        </g>
      ))}
      {model.categories.map((label, i) => {
        const Y = 4 + R * i;
        return (
          <g key={`c${i}`}>
            <text x={L} y={n1(Y + R / 2 + 4)} textAnchor="end" className="fill-fg-2" fontSize={12}>
              {cut(label)}
            </text>
            {model.series.map((s, j) => {
              const raw = s.values[i];
              const v = Number.isFinite(raw) ? raw : 0;
              const E = x(v);
              const D = Math.abs(E - Z);
              const top = Y + (R - B) / 2 + j * (T + 2);
              const r = Math.min(5, T / 2, D);
              return (
                <g key={`s${j}`}>
                  {D > 0.5 && v > 0 && (
                    <path d={barPath(Z, top, D, T, r, 'right')} fill={barFill(id, colors, s.color)} />
                  )}
                  {D > 0.5 && v < 0 && (
                    <path d={barPath(E, top, D, T, r, 'left')} fill={barFill(`${id}n`, colors, s.color)} />
                  )}
                  {k === 1 && (
                    <text
                      x={n1(Math.max(E, Z) + 6)}
                      y={n1(top + T / 2 + 4)}
                      className="fill-fg tabular-nums"
                      fontSize={11.5}
                      fontWeight={600}
                    >
                      {formatChartValue(raw, model.unit)}
                    </text>
                  )}
                </g>
              );
            })}
          </g>
        );
      })}
    </svg>
  );
}

export function ColumnLineChart({ model, W }: { model: ChartModel; W: number }) {
  const id = useSvgId();
  const { hover, move, leave } = useChartHover(model);
  const n = model.categories.length;
  const k = model.series.length;
  const H = 260;
  const scale = chartScale(largestOf(model), model.unit);
  const A = model.unit === 'dur' ? 66 : 44;
  const S = Math.max(60, W - A - 12) / Math.max(1, n);
  const clampV = (v: number) => Math.min(scale.top, Math.max(scale.bottom, v));
  const y = (v: number) => 230 - ((clampV(v) - scale.bottom) / (scale.top - scale.bottom)) * 222;
  const Z = y(0);
  const cx = (i: number) => A + S * i + S / 2;
  const C = model.categories.reduce((m, c) => Math.max(m, c.length), 0);
  const every = Math.max(1, Math.ceil((C * 6.4 + 10) / S));
  const colors = model.series.map((s) => s.color);
  const columns = model.kind === 'columns';
  const onMove = (e: PointerEvent<SVGSVGElement>) => {
    const left = e.currentTarget.getBoundingClientRect().left;
    const i = Math.floor((e.clientX - left - A) / S);
    move(i >= 0 && i < n ? i : -1, e);
  };
  const G = Math.min(0.7 * S, 16 * k + 2 * (k - 1));
  const K = (G - 2 * (k - 1)) / k;
  return (
    <svg
      width={W}
      height={H}
      viewBox={`0 0 ${W} ${H}`}
      className="block"
      role="img"
      aria-label={model.title}
      onPointerMove={onMove}
      onPointerLeave={leave}
    >
      {columns && <BarGradients id={id} colors={colors} dir="up" />}
      {columns && scale.bottom < 0 && <BarGradients id={`${id}n`} colors={colors} dir="down" />}
      {model.categories.map((_, i) => (
        <rect
          key={`h${i}`}
          x={n1(A + S * i)}
          y={8}
          width={n1(S)}
          height={222}
          className="fill-hover"
          opacity={hover === i && columns ? 1 : 0}
        />
      ))}
      {scale.ticks.map((t) => (
        <g key={`t${t}`}>
          <line
            x1={A}
            x2={W - 12}
            y1={n1(y(t))}
            y2={n1(y(t))}
            className={t === 0 ? 'stroke-line-strong' : 'stroke-line'}
            strokeWidth={1}
            shapeRendering="crispEdges"
          />
          <text x={A - 8} y={n1(y(t) + 4)} textAnchor="end" className="fill-fg-3 tabular-nums" fontSize={11}>
            {formatChartValue(t, model.unit)}
          </text>
        </g>
      ))}
      {model.categories.map((label, i) =>
        i % every === 0 ? (
          <text key={`c${i}`} x={n1(cx(i))} y={250} textAnchor="middle" className="fill-fg-3" fontSize={11}>
            {label}
          </text>
        ) : null,
      )}
      {!columns && (
        <g>
          {hover >= 0 && (
            <line
              x1={n1(cx(hover))}
              x2={n1(cx(hover))}
              y1={8}
              y2={230}
              className="stroke-line-strong"
              strokeWidth={1}
            />
          )}
          {model.series.map((s, j) => (
            <AreaLine
              key={`a${j}`}
              values={s.values}
              color={s.color}
              x={cx}
              y={y}
              baseY={Z}
              gradientId={`${id}-${j}`}
              hover={hover}
              dots={n <= 40}
              layer="area"
            />
          ))}
          {model.series.map((s, j) => (
            <AreaLine
              key={`l${j}`}
              values={s.values}
              color={s.color}
              x={cx}
              y={y}
              baseY={Z}
              gradientId={`${id}-${j}`}
              hover={hover}
              dots={n <= 40}
              layer="line"
            />
          ))}
        </g>
      )}
      {columns &&
        K > 0 &&
        model.categories.map((_, i) => {
          const start = A + S * i + (S - G) / 2;
          return (
            <g key={`g${i}`}>
              {model.series.map((s, j) => {
                const v = s.values[i];
                if (!Number.isFinite(v) || v === 0 || (v < 0 && scale.bottom === 0)) return null;
                const left = start + j * (K + 2);
                const Y = y(v);
                const h = Math.abs(Y - Z);
                const r = Math.min(5, K / 2, h);
                return v > 0 ? (
                  <path key={j} d={barPath(left, Y, K, h, r, 'top')} fill={barFill(id, colors, s.color)} />
                ) : (
                  <path
                    key={j}
                    d={barPath(left, Z, K, h, r, 'bottom')}
                    fill={barFill(`${id}n`, colors, s.color)}
                  />
                );
              })}
            </g>
          );
        })}
    </svg>
  );
}

export function ReportChart({ model, W }: { model: ChartModel; W: number }) {
  return model.kind === 'bars' ? (
    <HorizontalBarChart model={model} W={W} />
  ) : (
    <ColumnLineChart model={model} W={W} />
  );
}

export function ReportChartCard({ model }: { model: ChartModel }) {
  const area = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = area.current;
    if (!el) return;
    const measure = () => setWidth(Math.floor(el.clientWidth));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return (
    <div
      className="min-w-0 overflow-hidden rounded-xl border border-line bg-surface shadow-sm"
      data-testid="report-chart"
    >
      <div className="flex flex-wrap items-center gap-x-5 gap-y-1.5 px-5 pb-1 pt-3.5">
        <div className="flex-1 text-[13.5px] font-semibold">{model.title}</div>
        {model.series.length > 1 && (
          <div className="flex flex-wrap gap-x-4 gap-y-1 text-[12px] text-fg-2">
            {model.series.map((s) => (
              <span key={s.label} className="inline-flex items-center gap-1.5">
                <span
                  className={model.kind === 'lines' ? 'h-2.5 w-2.5 rounded-full' : 'h-2.5 w-2.5 rounded-sm'}
                  style={{ background: s.color }}
                />
                {s.label}
              </span>
            ))}
          </div>
        )}
      </div>
      <div ref={area} className="px-4 pb-3 pt-1">
        {width > 0 && <ReportChart model={model} W={width} />}
      </div>
    </div>
  );
}
