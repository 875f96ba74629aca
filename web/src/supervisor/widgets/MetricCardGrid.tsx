import { cn } from '../../core/ui/cn';
import { evaluateAlerts } from '../alerts/alertRules';
import { alertBlinkClass, alertInk, alertStyle } from '../alerts/alertStyle';
import type { MetricDef } from '../catalogues/metrics';
import type { Widget } from '../model/dashboardModel';
import { estimateLines, textWidthEm } from './formats';
import { COMPACT_ROW_PX, tileGridLayout } from './shared';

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
  // Its cards have no single-line form: a low card takes more of them a row before it cuts a row.
  const layout = tileGridLayout(shown.length, width, height, 0, COMPACT_ROW_PX);
  // A row too low for three lines but at least 34 px draws each card as one line: its title and figure side
  // by side, the foot line in the tooltip, so the whole row stays in sight.
  const fitted = (height - 24 - 10 * (layout.rows - 1)) / layout.rows;
  const compact = fitted < 76 && fitted >= COMPACT_ROW_PX;
  const w = layout.tileWidth;
  const h = compact ? fitted : layout.tileHeight;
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
  const compactFont = (group: typeof cards) =>
    Math.floor(
      clamp(
        Math.min(h - 14, (0.5 * (w - 24)) / Math.max(1.8, ...group.map((c) => textWidthEm(c.text)))),
        13,
        40,
      ),
    );
  const fontOf = compact ? compactFont : groupFont;
  const durationFont = fontOf(cards.filter((c) => c.def.kind === 'duration'));
  const otherFont = fontOf(cards.filter((c) => c.def.kind !== 'duration'));
  return (
    <div
      className="grid gap-[10px] p-3"
      data-compact={compact || undefined}
      style={{
        gridTemplateColumns: `repeat(${layout.columns}, minmax(0, 1fr))`,
        gridAutoRows: Math.floor(h),
      }}
    >
      {cards.map((c) => {
        const ink = c.hit ? alertInk(c.hit) : undefined;
        const Icon = c.hit?.color.Icon;
        const valueFont = c.def.kind === 'duration' ? durationFont : otherFont;
        if (compact) {
          return (
            <div
              key={c.key}
              data-metric={c.key}
              data-compact
              title={c.hit?.title ?? (c.foot ? `${c.def.long} · ${c.foot}` : c.def.long)}
              className={cn(
                'flex min-w-0 flex-row items-center gap-2 rounded-lg border border-line bg-surface-2 px-3 py-1',
                alertBlinkClass(c.hit),
              )}
              style={c.hit ? alertStyle(c.hit, 2) : undefined}
            >
              {Icon && <Icon size={13} aria-hidden="true" style={{ flexShrink: 0, color: ink }} />}
              <div
                className="min-w-0 flex-1 truncate font-medium text-fg-2"
                style={{ fontSize: Math.min(13, Math.round(t)) }}
              >
                {c.def.long}
              </div>
              <div
                className="shrink-0 whitespace-nowrap font-semibold tabular-nums text-fg"
                data-clip-check
                style={{ fontSize: valueFont, color: ink, lineHeight: 1 }}
              >
                {c.text}
              </div>
            </div>
          );
        }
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
              style={{ fontSize: valueFont, color: ink, lineHeight: 1 }}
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
