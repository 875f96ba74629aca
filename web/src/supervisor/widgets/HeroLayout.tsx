import { memo, type ReactNode } from 'react';
import { cn } from '../../core/ui/cn';
import { useSessionStore } from '../../session/sessionStore';
import { evaluateAlerts } from '../alerts/alertRules';
import { alertBlinkClass, alertInk, alertStyle } from '../alerts/alertStyle';
import { HERO_METRIC_BY_KEY } from '../catalogues/metrics';
import type { Widget } from '../model/dashboardModel';
import { sameNode } from '../charts/sameProps';
import { textWidthEm } from './formats';
import { sameHit } from './shared';

/** What a hero value builder gives: the number the rules test, its text and a context line. */
export interface HeroValue {
  /** NaN when missing. */
  value: number;
  text: string;
  ctx: string;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The number's and the label's font sizes for a card body: as large as the text fits. */
export function heroFontSizes(width: number, height: number, text: string): { value: number; label: number } {
  const f = clamp(Math.min(height * 0.38, (width - 44) / Math.max(1.8, textWidthEm(text))), 40, 132);
  return { value: Math.round(f), label: Math.round(clamp(f * 0.18, 13, 18)) };
}

export interface HeroLayoutProps {
  widget: Widget;
  /** The hero metric's key. */
  metric: string;
  hero: HeroValue;
  width: number;
  height: number;
  sparkline?: ReactNode;
  /** Drawn in place of the plain context line when the line carries more than text. */
  context?: ReactNode;
}

function HeroLayoutView({ widget, metric, hero, width, height, sparkline, context }: HeroLayoutProps) {
  // An alerted number takes its colours from the theme when drawn.
  useSessionStore((s) => s.theme);
  const hit = evaluateAlerts(widget, metric, hero.value);
  const sizes = heroFontSizes(width, height, hero.text);
  const label = HERO_METRIC_BY_KEY[metric]?.label ?? metric;
  const ink = hit ? alertInk(hit) : undefined;
  const Icon = hit?.color.Icon;
  return (
    <div
      data-testid="hero"
      title={hit?.title}
      className={cn(
        'm-1.5 flex h-[calc(100%-12px)] min-h-[130px] flex-col items-center justify-center gap-1.5 rounded-xl px-3.5 py-3 text-center',
        alertBlinkClass(hit),
      )}
      style={hit ? alertStyle(hit) : undefined}
    >
      <div className="font-medium leading-tight text-fg-2" style={{ fontSize: sizes.label }}>
        {label}
      </div>
      <div
        className="whitespace-nowrap font-semibold leading-none tabular-nums text-fg"
        data-clip-check
        style={{ fontSize: sizes.value, color: ink }}
      >
        {hero.text}
      </div>
      {hit && Icon && (
        <div className="flex items-center gap-1 text-[12.5px] font-medium" style={{ color: ink }}>
          <Icon size={14} aria-hidden="true" />
          {hit.phrase}
        </div>
      )}
      {context ?? (hero.ctx && <div className="text-[12.5px] text-fg-3">{hero.ctx}</div>)}
      {sparkline}
    </div>
  );
}

// The card's view draws at every feed frame; most frames leave the hero's number, context and curve as they
// read.
/** One very large number filling the card, as every hero view draws it. */
export const HeroLayout = memo(
  HeroLayoutView,
  (a, b) =>
    a.widget === b.widget &&
    a.metric === b.metric &&
    a.width === b.width &&
    a.height === b.height &&
    a.hero.text === b.hero.text &&
    a.hero.ctx === b.hero.ctx &&
    sameHit(
      evaluateAlerts(a.widget, a.metric, a.hero.value),
      evaluateAlerts(b.widget, b.metric, b.hero.value),
    ) &&
    sameNode(a.sparkline, b.sparkline) &&
    sameNode(a.context, b.context),
);
