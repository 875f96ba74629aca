import { cn } from '../../core/ui/cn';
import { evaluateAlerts } from '../alerts/alertRules';
import { alertBlinkClass, alertInk, alertStyle } from '../alerts/alertStyle';
import type { MetricDef } from '../catalogues/metrics';
import type { Widget } from '../model/dashboardModel';
import { estimateLines, textWidthEm } from './formats';
import { tileGridLayout } from './shared';

export interface MetricCardGridProps {
  widget: Widget;
  values: Record<string, number>;
  keys: readonly string[];
  defs: Record<string, MetricDef>;
  fmt: (key: string, value: number) => string;
  width: number;
  height: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The cards of the AI analysis, chat, bot and survey widgets, sized like the call KPI tiles. */
export function MetricCardGrid({ widget, values, keys, defs, fmt, width, height }: MetricCardGridProps) {
  const shown = keys.filter((k) => defs[k]);
  const layout = tileGridLayout(shown.length, width, height);
  const { tileWidth: w, tileHeight: h } = layout;
  const cards = shown.map((key) => {
    const def = defs[key];
    const value = values[key];
    const hit = evaluateAlerts(widget, key, value);
    const foot = [def.foot ?? '', hit?.phrase ?? ''].filter(Boolean).join(' · ');
    return { key, def, value, text: fmt(key, value), hit, foot };
  });
  const t = clamp(Math.min(w / 11, h / 8), 12, 17);
  const l1 = Math.max(1, ...cards.map((c) => estimateLines(c.def.long, t, w - 24)));
  const l2 = Math.max(1, ...cards.map((c) => estimateLines(c.foot, 11.5, w - 24 - (c.hit ? 18 : 0))));
  const room = h - 20 - l1 * t * 1.25 - l2 * 11.5 * 1.35 - 12;
  const groupFont = (group: typeof cards) =>
    Math.floor(
      clamp(Math.min(room, (w - 26) / Math.max(1.8, ...group.map((c) => textWidthEm(c.text)))), 18, 88),
    );
  const durationFont = groupFont(cards.filter((c) => c.def.kind === 'duration'));
  const otherFont = groupFont(cards.filter((c) => c.def.kind !== 'duration'));
  return (
    <div
      className="grid gap-[10px] p-3"
      style={{
        gridTemplateColumns: `repeat(${layout.columns}, minmax(0, 1fr))`,
        gridAutoRows: Math.floor(h),
      }}
    >
      {cards.map((c) => {
        const ink = c.hit ? alertInk(c.hit) : undefined;
        const Icon = c.hit?.color.Icon;
        return (
          <div
            key={c.key}
            data-metric={c.key}
            title={c.hit?.title}
            className={cn(
              'flex min-w-0 flex-col rounded-lg border border-line bg-surface-2 px-3 py-2.5',
              alertBlinkClass(c.hit),
            )}
            style={c.hit ? alertStyle(c.hit, 2) : undefined}
          >
            <div className="font-medium text-fg-2" style={{ fontSize: Math.round(t), lineHeight: 1.25 }}>
              {c.def.long}
            </div>
            <div
              className="flex flex-1 items-center whitespace-nowrap font-semibold tabular-nums text-fg"
              data-clip-check
              style={{
                fontSize: c.def.kind === 'duration' ? durationFont : otherFont,
                color: ink,
                lineHeight: 1,
              }}
            >
              {c.text}
            </div>
            <div className="flex items-center gap-1 text-fg-3" style={{ fontSize: 11.5, color: ink }}>
              {Icon && <Icon size={13} aria-hidden="true" style={{ flexShrink: 0 }} />}
              <span className="truncate" title={c.foot}>
                {c.foot}
              </span>
            </div>
          </div>
        );
      })}
    </div>
  );
}
